// scriptscramble: scrambles a plain script file (".es" or ".lua") as the
// client reads it, or gives a scrambled one back as its plain text: one
// operation, since the scrambler undoes itself. A file that begins with the
// signature word is unscrambled; any other is scrambled. Scrambling hides a
// script from casual eyes; it does not protect it.
//
//   scriptscramble [--install FOLDER] INPUT OUTPUT
//
// The words come from FOLDER/config/keys.cfg (default: ./config/keys.cfg).
#include "script/ScriptFile.h"

#include "platform/KeyFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool ReadWhole(const std::string& sPath, std::string& sOut)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    sOut = text.str();
    return !in.bad();
}

bool WriteWhole(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(sBytes.data(), std::streamsize(sBytes.size()));
    out.close();
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (args.size() == 4 && args[0] == "--install")
    {
        plat::SetInstallFolder(args[1]);
        i = 2;
    }
    if (args.size() - i != 2)
    {
        std::fprintf(stderr, "usage: scriptscramble [--install FOLDER] INPUT OUTPUT\n");
        return 2;
    }
    Nx::ScriptKeys keys;
    std::string sError;
    if (!Nx::GetScriptKeys(keys, &sError))
    {
        std::fprintf(stderr, "scriptscramble: %s\n", sError.c_str());
        return 1;
    }
    std::string sInput;
    if (!ReadWhole(args[i], sInput))
    {
        std::fprintf(stderr, "scriptscramble: cannot read \"%s\"\n", args[i].c_str());
        return 1;
    }
    std::string sOutput;
    if (Nx::HasScriptSignature(sInput.data(), sInput.size(), keys))
    {
        if (sInput.size() < Nx::SCRIPT_HEADER_BYTES)
        {
            std::fprintf(stderr, "scriptscramble: \"%s\" carries the signature but not a whole header\n",
                         args[i].c_str());
            return 1;
        }
        sOutput = sInput.substr(Nx::SCRIPT_HEADER_BYTES);
        Nx::DescrambleScript(reinterpret_cast<uint8_t*>(&sOutput[0]), sOutput.size(), keys.uSignature, keys);
    }
    else
        sOutput = Nx::ScrambleScript(sInput, keys);
    if (!WriteWhole(args[i + 1], sOutput))
    {
        std::fprintf(stderr, "scriptscramble: cannot write \"%s\"\n", args[i + 1].c_str());
        return 1;
    }
    return 0;
}
