// oafwrap: wraps an Ogg Vorbis file as a ".oaf" sound file, or unwraps a ".oaf"
// file back to its stream: one operation, since the scrambler undoes itself.
// A wrapped input is unwrapped; any other input is wrapped. The wrapping hides
// a stream from casual eyes; it does not protect it.
//
//   oafwrap [--install FOLDER] INPUT OUTPUT
//
// The words come from FOLDER/config/keys.cfg (default: ./config/keys.cfg).
#include "audio/NxSound.h"
#include "basic/NxByteBuffer.h"
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "platform/KeyFile.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    Nx::LogToStream(stderr);
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (args.size() == 4 && args[0] == "--install")
    {
        plat::SetInstallFolder(args[1]);
        i = 2;
    }
    if (args.size() - i != 2)
    {
        std::fprintf(stderr, "usage: oafwrap [--install FOLDER] INPUT OUTPUT\n");
        return 2;
    }
    uint32_t auWords[3], uSignature = 0;
    std::string sError;
    if (!Nx::GetRandomWords(auWords, &sError) || !Nx::GetSoundSignature(uSignature, &sError))
    {
        std::fprintf(stderr, "oafwrap: %s\n", sError.c_str());
        return 1;
    }
    Nx::ByteBuffer input, output;
    if (!Nx::LoadFileToBuffer(input, args[i].c_str()))
    {
        std::fprintf(stderr, "oafwrap: cannot read \"%s\"\n", args[i].c_str());
        return 1;
    }
    bool bOk;
    if (Nx::IsWrappedSound(input.Data(), input.Size()))
    {
        const uint8_t* pStream = nullptr;
        uint32_t uStream = 0;
        bOk = Nx::UnwrapSoundFile(input.Data(), input.Size(), pStream, uStream);
        if (bOk && uStream)
            output.WriteBytes(pStream, uStream);
    }
    else
        bOk = Nx::WrapSoundData(input.Data(), input.Size(), output);
    if (!bOk)
    {
        std::fprintf(stderr, "oafwrap: \"%s\" cannot be wrapped or unwrapped\n", args[i].c_str());
        return 1;
    }
    if (!Nx::SaveBufferToFile(output, args[i + 1].c_str()))
    {
        std::fprintf(stderr, "oafwrap: cannot write \"%s\"\n", args[i + 1].c_str());
        return 1;
    }
    return 0;
}
