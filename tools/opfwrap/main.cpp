// opfwrap: wraps an image file (JPEG, PNG or HDR) as a ".opf" file, or
// unwraps a ".opf" file back to its image: one operation, since the scrambler
// undoes itself. A wrapped input is unwrapped; any other input is wrapped.
//
//   opfwrap [--install FOLDER] [--variant 1|2|3] INPUT OUTPUT
//
// The words come from FOLDER/config/keys.cfg (default: ./config/keys.cfg).
#include "basic/NxByteBuffer.h"
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "image/NxImage.h"
#include "platform/KeyFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: opfwrap [--install FOLDER] [--variant 1|2|3] INPUT OUTPUT\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    Nx::LogToStream(stderr);
    std::vector<std::string> args(argv + 1, argv + argc);
    uint32_t uVariant = 3;
    size_t i = 0;
    while (i + 1 < args.size() && (args[i] == "--install" || args[i] == "--variant"))
    {
        if (args[i] == "--install")
            plat::SetInstallFolder(args[i + 1]);
        else if (args[i + 1] == "1" || args[i + 1] == "2" || args[i + 1] == "3")
            uVariant = uint32_t(args[i + 1][0] - '0');
        else
            return Usage();
        i += 2;
    }
    if (args.size() - i != 2)
        return Usage();
    uint32_t auWords[3];
    std::string sError;
    if (!Nx::GetRandomWords(auWords, &sError) || !Nx::GetImageSignatures(auWords, &sError))
    {
        std::fprintf(stderr, "opfwrap: %s\n", sError.c_str());
        return 1;
    }
    Nx::ByteBuffer input, output;
    if (!Nx::LoadFileToBuffer(input, args[i].c_str()))
    {
        std::fprintf(stderr, "opfwrap: cannot read \"%s\"\n", args[i].c_str());
        return 1;
    }
    bool bOk;
    if (uint32_t uWrapped = Nx::WrappedVariant(input.Data(), input.Size()))
    {
        uint32_t uHeader = Nx::WrappedHeaderLength(uWrapped);
        bOk = Nx::ToggleWrappedStretch(input.Data(), input.Size(), uWrapped);
        if (bOk)
            output.WriteBytes(input.Data() + uHeader, input.Size() - uHeader);
    }
    else
        bOk = Nx::WrapImageData(input.Data(), input.Size(), uVariant, output);
    if (!bOk)
    {
        std::fprintf(stderr, "opfwrap: \"%s\" is shorter than its header\n", args[i].c_str());
        return 1;
    }
    if (!Nx::SaveBufferToFile(output, args[i + 1].c_str()))
    {
        std::fprintf(stderr, "opfwrap: cannot write \"%s\"\n", args[i + 1].c_str());
        return 1;
    }
    return 0;
}
