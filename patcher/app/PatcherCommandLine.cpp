/*
 * Reads the patcher's arguments into a PatcherCommandLine. Parse upper-cases each candidate option
 * with UpperOption, pairs it with the argument after it, and stops at -DEBUG. AsksForHelp walks
 * the arguments with the same pairing, so an option's value is never taken for a help request.
 * IsLobby and ChannelIndex judge the fields that parsing leaves.
 */
#include "PatcherCommandLine.h"

#include "Utility/PatcherConfig.h"

#include "platform/Process.h"

const char* const PatcherCommandLine::kModeToken = "zr/game";
const char* const PatcherCommandLine::kLobbyId = "1000";

std::string PatcherCommandLine::UpperOption(const std::string& sArgument)
{
    std::string s = sArgument;
    // A byte with the high bit set makes the loop step over the byte after it too, so that second
    // byte is never changed even when it falls in a-z.
    for (size_t i = 0; i < s.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c & 0x80)
            ++i;
        else if (c >= 'a' && c <= 'z')
            s[i] = char(c - 'a' + 'A');
    }
    return s;
}

PatcherCommandLine PatcherCommandLine::Parse(const std::vector<std::string>& args)
{
    PatcherCommandLine out;
    if (args.empty())
        return out;
    out.sCmdLine = plat::JoinCommandLine(args);
    out.sFirst = args[0];
    // Starts at 1 because args[0] is the mode token, and stops one short of the end so each option
    // looked at has a value. For {"zr/game", "-id", "7"} it runs once with i = 1 and sets sGameId
    // to "7".
    for (size_t i = 1; i + 1 < args.size(); ++i)
    {
        const std::string sOption = UpperOption(args[i]);
        const std::string& sValue = args[i + 1];
        if (sOption == "-DEBUG")
        {
            out.bDebug = true;
            out.sDebugFile = sValue;
            // Options after -DEBUG are left unread.
            return out;
        }
        if (sOption == "-P")
            out.sAppParam = sValue;
        else if (sOption == "-CHANNEL")
            out.sChannel = sValue;
        else if (sOption == "-ID")
            out.sGameId = sValue;
        else
            continue;
        // Reached only for a matched option: it skips the value so the value is not read as an
        // option. With "-P -ID 5" last, sAppParam becomes "-ID" and the loop ends before "5".
        ++i;
    }
    return out;
}

bool PatcherCommandLine::IsLobby(const std::vector<std::string>& args)
{
    return Parse(args).IsLobby();
}

bool PatcherCommandLine::AsksForHelp(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--help" || args[i] == "-h")
            return true;
        // As Parse reads them: an option after the first argument takes the next.
        const std::string sOption = UpperOption(args[i]);
        if (i >= 1 && i + 1 < args.size() &&
            (sOption == "-DEBUG" || sOption == "-P" || sOption == "-CHANNEL" || sOption == "-ID"))
            ++i;
    }
    return false;
}

bool PatcherCommandLine::ChannelIndex(int& riIndex) const
{
    int32_t iValue = 0;
    // The whole text must be a number. "10" or "-1" give false and leave riIndex untouched.
    if (!ParseWholeNumber(sChannel.GetBuffer(), iValue) || iValue < 0 || iValue > 9)
        return false;
    riIndex = iValue;
    return true;
}
