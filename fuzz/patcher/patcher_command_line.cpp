// The patcher's command line as outside input: the bytes split at NUL bytes into
// arguments (at most 64). The whole command line the dialog keeps must split
// back into the arguments, every option value must be one of them, a channel
// taken as a record index lies within the ten records, option upper-casing keeps
// double-byte characters and the length, and a text cut for the crash reporter
// is a head of the text within the limit that splits no character.
#include "app/PatcherCommandLine.h"
#include "Utility/PatcherConfig.h"

#include "platform/Process.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool IsArgument(const std::vector<std::string>& args, const TUtString& s)
{
    return std::find(args.begin(), args.end(), std::string(s.GetBuffer())) != args.end();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pcData, size_t nSize)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < nSize && args.size() <= 64; ++i)
    {
        if (pcData[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(pcData[i]));
    }
    const PatcherCommandLine cmd = PatcherCommandLine::Parse(args);
    if (plat::SplitCommandLine(cmd.sCmdLine.GetBuffer()) != args)
        std::abort();
    if (!(cmd.sFirst == args[0].c_str()))
        std::abort();
    if ((!cmd.sAppParam.IsEmpty() && !IsArgument(args, cmd.sAppParam)) ||
        (cmd.sGameId != "0" && !IsArgument(args, cmd.sGameId)) ||
        (cmd.sChannel != "0" && !IsArgument(args, cmd.sChannel)) ||
        (cmd.bDebug && !IsArgument(args, cmd.sDebugFile)))
        std::abort();
    int iChannel = -1;
    if (cmd.ChannelIndex(iChannel) && (iChannel < 0 || iChannel > 9))
        std::abort();
    if (PatcherCommandLine::IsLobby(args) != cmd.IsLobby())
        std::abort();

    for (const std::string& s : args)
    {
        const std::string sUpper = PatcherCommandLine::UpperOption(s);
        if (sUpper.size() != s.size())
            std::abort();
        for (size_t i = 0; i < s.size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c & 0x80)
            {
                // The lead byte and its trail stay as they are.
                if (sUpper.compare(i, 2, s, i, 2) != 0)
                    std::abort();
                ++i;
            }
            else if (sUpper[i] != ((c >= 'a' && c <= 'z') ? char(c - 32) : char(c)))
                std::abort();
        }
        const size_t nMax = s.size() % 7 + (s.empty() ? 0 : static_cast<unsigned char>(s[0]) % 200);
        const TUtString sCut = CutDoubleByteText(s.c_str(), nMax);
        const std::string sHead = sCut.GetBuffer();
        if (sHead.size() > nMax || s.compare(0, sHead.size(), sHead) != 0)
            std::abort();
        // The cut ends on a character boundary of the text.
        size_t i = 0;
        while (i < sHead.size())
            i += (static_cast<unsigned char>(s[i]) & 0x80) && i + 1 < s.size() ? 2 : 1;
        if (i != sHead.size())
            std::abort();
    }
    return 0;
}
