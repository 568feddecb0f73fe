// The patcher's command line: the mode token "zr/game" first, then the options
// -DEBUG <file>, -P <text>, -CHANNEL <n> and -ID <id>, matched without regard to
// letter case. An option's value is the next argument as written; an option in
// the last place takes nothing; other arguments are skipped; a repeated option
// overwrites the earlier value.
#pragma once

#include "Utility/TUtString.h"

#include <string>
#include <vector>

struct PatcherCommandLine
{
    // The arguments rejoined with the quoting join, so that splitting gives them back.
    TUtString sCmdLine;
    TUtString sFirst;
    TUtString sAppParam;
    TUtString sGameId = "0";
    TUtString sChannel = "0";
    // -DEBUG with a file: parsing stopped there (the program shows the report and ends).
    bool bDebug = false;
    TUtString sDebugFile;

    static const char* const kModeToken; // "zr/game"
    static const char* const kLobbyId;   // "1000"

    // Parses the arguments after the program's name (none: nothing to parse).
    static PatcherCommandLine Parse(const std::vector<std::string>& args);
    // A copy with a-z upper-cased; a byte with the high bit set and the byte
    // after it stay as they are.
    static std::string UpperOption(const std::string& sArgument);
    // Whether the arguments ask for lobby mode: what Parse would leave in sGameId
    // is "1000".
    static bool IsLobby(const std::vector<std::string>& args);
    // Whether an argument is "--help" or "-h" as it stands (not the value of
    // an option, as in "-P --help"): the program prints its usage and does
    // nothing else.
    static bool AsksForHelp(const std::vector<std::string>& args);

    bool IsFirstValid() const { return sFirst == kModeToken; }
    bool IsLobby() const { return sGameId == kLobbyId; }
    // The channel as a record index: false unless a whole number 0..9.
    bool ChannelIndex(int& riIndex) const;
};
