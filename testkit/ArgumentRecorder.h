// A program that records the arguments it was started with: a shell script in
// a folder that writes their count and then each on a line into a file (in
// one rename, so a reader never sees half of it). For tests of code that
// starts another program (the URL opener).
#pragma once

#include "testkit/ScratchFolder.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

namespace dvtest
{
class ArgumentRecorder
{
public:
    // Writes the program into the folder; Program() is empty when it could not.
    explicit ArgumentRecorder(const std::string& sFolder)
        : m_sProgram(sFolder + "/recorder.sh"), m_sOutput(sFolder + "/arguments")
    {
        const std::string sScript =
            "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + m_sOutput +
            ".part\"\nmv \"" + m_sOutput + ".part\" \"" + m_sOutput + "\"\n";
        if (!PutFile(m_sProgram, sScript) || ::chmod(m_sProgram.c_str(), 0755) != 0)
            m_sProgram.clear();
    }
    const std::string& Program() const { return m_sProgram; }
    // "<count>\n<argument>\n..." once the program has run; "" after about five
    // seconds without it.
    std::string Wait() const
    {
        std::string sArguments;
        for (int i = 0; i < 500 && (sArguments = GetFile(m_sOutput)).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sArguments;
    }

private:
    std::string m_sProgram;
    std::string m_sOutput;
};
} // namespace dvtest
