/*
 * Turns scenario text into a Scenario. Reader::Split cuts the text into ';'-ended entries while
 * respecting quotes and '#' comments, and hands each entry to the configuration parser. It keeps
 * the entries by label, together with the line each one starts on. ParseScenario then walks
 * kScenarioKeys in order and gives each key's parser its entry. Later parsers check against the
 * lists that earlier ones filled, including the bag slots in ScenarioParse. The first fault is
 * written to sError as "name:line: text", and kOut is assigned only when the whole scenario
 * passes.
 */
#include "Scenario.h"

#include "Utility/TUtConfig.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace platformserver
{
namespace
{
// A scenario is a few dozen lines; anything far larger is not one.
const size_t kMaxFileBytes = 1 << 20;
// Entry_ refuses the entry that would exceed this count, so the 4097th entry fails.
const size_t kMaxEntries = 4096;
// A name travels as a text of at most 1023 bytes.
const size_t kMaxPlayerName = 1023;
// So do account names and passwords.
const size_t kMaxText = 1023;
// The list's count travels in 8 bits.
const size_t kMaxGamebases = 255;
// The room states travel in one message of 8192 bytes: a 16-bit count and
// 48-bit pairs.
const size_t kMaxRoomStates = (8192 * 8 - 16) / 48;
// The server's entry answers: 0 admits, 1..21 refuse.
const int kMaxEnterResult = 21;

// One labelled entry: the line its text starts on and its values as plain strings.
struct Entry
{
    int iLine = 0;
    std::vector<std::string> kValues;
};

// Gathers the entries by label and reports faults into the caller's error string, which it holds
// by reference.
class Reader
{
public:
    Reader(const std::string& sName, std::string& sError) : m_sName(sName), m_sError(sError) {}

    // Cuts the text into entries (each up to its ';', quotes and comments
    // respected) and parses each with the configuration parser, so that a
    // fault is known by the line its entry starts on.
    bool Split(const std::string& sText)
    {
        // iStart is where the current entry's text begins, and iStartLine is the line of its first
        // character that is neither space nor comment. bBlank stays true until such a character
        // appears.
        size_t iStart = 0;
        int iLine = 1;
        int iStartLine = 1;
        bool bQuoted = false;
        bool bComment = false;
        bool bBlank = true;
        for (size_t i = 0; i < sText.size(); ++i)
        {
            const char c = sText[i];
            if (c == '\n')
            {
                ++iLine;
                bComment = false;
                // A quote may not span lines. iLine has already moved on, so iLine - 1 names the
                // line the quote is on.
                if (bQuoted)
                    return Fail(iLine - 1, "a quoted value runs past the end of its line");
                continue;
            }
            // Inside a comment, ';' and '"' are plain text up to the newline.
            if (bComment)
                continue;
            if (bQuoted)
            {
                // Inside quotes only the closing quote matters, so ';' and '#' there belong to the
                // value.
                bQuoted = c != '"';
                continue;
            }
            if (c == '#')
            {
                bComment = true;
                continue;
            }
            // Blank and comment-only lines before an entry do not count, so a fault is reported on
            // the line where the entry's own text begins.
            if (bBlank && !std::isspace(static_cast<unsigned char>(c)))
            {
                bBlank = false;
                iStartLine = iLine;
            }
            if (c == '"')
                bQuoted = true;
            else if (c == ';')
            {
                // The cut includes the ';'. For "A = 1; B = 2;" the first entry is "A = 1;"
                // (characters 0 to 5), and iStart moves to 6.
                if (!Entry_(sText.substr(iStart, i + 1 - iStart), iStartLine))
                    return false;
                iStart = i + 1;
                bBlank = true;
            }
        }
        // LastLine is the text's final line, where a missing required key is reported.
        m_iLastLine = iLine;
        if (bQuoted)
            return Fail(iLine, "a quoted value is not closed");
        // Text after the last ';' still counts as an entry. The added newline ends any trailing
        // '#' comment before the closing ';'.
        if (!bBlank)
            return Entry_(sText.substr(iStart) + "\n;", iStartLine);
        return true;
    }

    // Returns null when the scenario has no entry with this label.
    const Entry* Find(const char* pcLabel) const
    {
        auto it = m_kEntries.find(pcLabel);
        return it == m_kEntries.end() ? nullptr : &it->second;
    }
    int LastLine() const { return m_iLastLine; }

    // Groups of iWidth values of the entry, each handed to fnGroup.
    bool Groups(const Entry& kEntry, const char* pcLabel, size_t iWidth,
                const std::function<bool(const std::string*)>& fnGroup)
    {
        // A list key needs at least one full group. An empty "A = ;" fails here, and so does a
        // width-2 key given 5 values. fnGroup receives a pointer to the group's first value, and
        // the walk stops at the first group that fails.
        const std::vector<std::string>& kValues = kEntry.kValues;
        if (kValues.empty() || kValues.size() % iWidth != 0)
            return Fail(kEntry.iLine,
                        std::string(pcLabel) + " takes groups of " + std::to_string(iWidth) + " values");
        for (size_t i = 0; i < kValues.size(); i += iWidth)
            if (!fnGroup(&kValues[i]))
                return false;
        return true;
    }

    bool Number(const Entry& kEntry, const char* pcWhat, const std::string& sText, long lMin, long lMax,
                int& iOut)
    {
        // errno is cleared so that ERANGE can come only from this strtol call.
        errno = 0;
        char* pcEnd = nullptr;
        const long l = std::strtol(sText.c_str(), &pcEnd, 10);
        // The empty check is needed because strtol on "" leaves pcEnd on the terminator. The
        // *pcEnd test rejects trailing text such as "12x", and the bounds are checked on the long
        // before the cast to int.
        if (sText.empty() || *pcEnd != '\0' || errno != 0 || l < lMin || l > lMax)
            return Fail(kEntry.iLine, std::string(pcWhat) + ": '" + sText + "' is not a number in " +
                                          std::to_string(lMin) + ".." + std::to_string(lMax));
        iOut = int(l);
        return true;
    }

    bool Text(const Entry& kEntry, const char* pcWhat, const std::string& sText, std::string& sOut)
    {
        // Only emptiness is refused here. Callers that care about length check it themselves.
        if (sText.empty())
            return Fail(kEntry.iLine, std::string(pcWhat) + " is empty");
        sOut = sText;
        return true;
    }

    // Every label is one of the table's.
    template <class Known> bool NoneUnknown(const Known& kKnown)
    {
        // Entries are walked in label order, so the alphabetically first unknown label is the one
        // reported.
        for (const auto& kItem : m_kEntries)
        {
            bool bKnown = false;
            for (const auto& kKey : kKnown)
                bKnown = bKnown || kItem.first == kKey.pcLabel;
            if (!bKnown)
                return Fail(kItem.second.iLine, "unknown label " + kItem.first);
        }
        return true;
    }

    // Always returns false, so callers can end && chains with it. The message has the form
    // "name:line: what".
    bool Fail(int iLine, const std::string& sWhat)
    {
        m_sError = m_sName + ":" + std::to_string(iLine) + ": " + sWhat;
        return false;
    }

private:
    bool Entry_(const std::string& sText, int iLine)
    {
        // The cap is checked before parsing, so the entry that would exceed kMaxEntries fails on
        // its own line.
        if (m_kEntries.size() >= kMaxEntries)
            return Fail(iLine, "too many entries");
        TUtConfiguration kConfig(true);
        // The configuration parser must find exactly one label in the piece, which keeps one label
        // per ';'.
        if (!kConfig.ParseText(sText.c_str()) || kConfig.LabelCount() != 1)
            return Fail(iLine, "not an entry of the form LABEL = value, ...;");
        TUtString sLabel;
        const TUtConfiguration::Values* pValues = kConfig.FirstEntry(sLabel);
        const std::string sKey = sLabel.GetBuffer();
        auto it = m_kEntries.find(sKey);
        // A repeated label fails and names the line of its first use.
        if (it != m_kEntries.end())
            return Fail(iLine,
                        sKey + " is given twice (first on line " + std::to_string(it->second.iLine) + ")");
        Entry& kEntry = m_kEntries[sKey];
        kEntry.iLine = iLine;
        for (const TUtString& sValue : *pValues)
            kEntry.kValues.emplace_back(sValue.GetBuffer());
        // "A = ;" stands for no value at all here.
        if (kEntry.kValues.size() == 1 && kEntry.kValues[0].empty())
            kEntry.kValues.clear();
        return true;
    }

    std::string m_sName;
    std::string& m_sError;
    int m_iLastLine = 1;
    std::map<std::string, Entry> m_kEntries;
};

// Inserts the key and fails on a repeat. Streaming the key lets the same message serve both ints
// and strings.
template <class T, class Key>
bool Unique(Reader& kReader, const Entry& kEntry, std::set<T>& kSeen, Key kKey, const char* pcWhat)
{
    if (kSeen.insert(kKey).second)
        return true;
    std::ostringstream os;
    os << pcWhat << " " << kKey << " is given twice";
    return kReader.Fail(kEntry.iLine, os.str());
}

// What the key parsers share while one scenario is read.
struct ScenarioParse
{
    // Faults go through this reader, and values land in this scenario, which ParseScenario assigns
    // to kOut only on success.
    Reader& kReader;
    Scenario& kScenario;
    // Open slots by bag, per account: ITEMBAGS for ITEMS.
    std::map<int, std::vector<int>> kBags;
};

// A key's parser, handed its entry when the scenario has one.
using KeyParser = bool (*)(ScenarioParse& p, const char* pcLabel, const Entry& kEntry);

// Reads a single integer key within [Min, Max] straight into the scenario member. Any other count
// of values fails.
template <int Scenario::*Member, long Min, long Max>
bool ParseInt(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    if (kEntry.kValues.size() != 1)
        return p.kReader.Fail(kEntry.iLine, std::string(pcLabel) + " takes one value");
    return p.kReader.Number(kEntry, pcLabel, kEntry.kValues[0], Min, Max, p.kScenario.*Member);
}

// A value naming one of the scenario's accounts.
bool ParseAccountID(ScenarioParse& p, const Entry& kEntry, const char* pcWhat, const std::string& sValue,
                    int& iOut)
{
    // Ids must be at least 1 and must appear in kAccounts, so every key that calls this must come
    // after ACCOUNTS in kScenarioKeys.
    if (!p.kReader.Number(kEntry, pcWhat, sValue, 1, INT_MAX, iOut))
        return false;
    for (const Account& kAccount : p.kScenario.kAccounts)
        if (kAccount.iID == iOut)
            return true;
    return p.kReader.Fail(kEntry.iLine, std::string(pcWhat) + " " + sValue + " is no account");
}

bool ParseAccounts(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    std::set<std::string> kNames;
    // With the exchange an account has its password and state too.
    const bool bExchange = p.kScenario.iLoginMode != LOGIN_AT_ONCE;
    return kReader.Groups(
        kEntry, pcLabel, bExchange ? 4 : 2,
        [&](const std::string* pValues)
        {
            Account kAccount;
            // The chain stops at its first failing check. An account is pushed only after both of
            // its uniqueness checks pass, and names and ids are kept unique separately.
            return kReader.Text(kEntry, "account name", pValues[0], kAccount.sName) &&
                   (kAccount.sName.size() <= kMaxText ||
                    kReader.Fail(kEntry.iLine,
                                 "account name is longer than " + std::to_string(kMaxText) + " bytes")) &&
                   kReader.Number(kEntry, "account id", pValues[1], 1, INT_MAX, kAccount.iID) &&
                   (!bExchange ||
                    (kReader.Text(kEntry, "account password", pValues[2], kAccount.sPassword) &&
                     (kAccount.sPassword.size() <= kMaxText ||
                      kReader.Fail(kEntry.iLine, "account password is longer than " +
                                                     std::to_string(kMaxText) + " bytes")) &&
                     kReader.Number(kEntry, "account state", pValues[3], 0, 255, kAccount.iState))) &&
                   Unique(kReader, kEntry, kNames, kAccount.sName, "account") &&
                   Unique(kReader, kEntry, kIDs, kAccount.iID, "account id") &&
                   (p.kScenario.kAccounts.push_back(kAccount), true);
        });
}

bool ParseGamebases(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::vector<ListedGamebase>& kGamebases = p.kScenario.kGamebases;
    return kReader.Groups(
        kEntry, pcLabel, 2,
        [&](const std::string* pValues)
        {
            ListedGamebase kGamebase;
            // The count is checked before each group is parsed, so the 256th group fails.
            return (kGamebases.size() < kMaxGamebases ||
                    kReader.Fail(kEntry.iLine, "GAMEBASES lists more than " + std::to_string(kMaxGamebases) +
                                                   " gamebases")) &&
                   kReader.Number(kEntry, "gamebase id", pValues[0], 0, 0xFFFF, kGamebase.iID) &&
                   kReader.Number(kEntry, "gamebase value", pValues[1], INT_MIN, INT_MAX, kGamebase.iValue) &&
                   (kGamebases.push_back(kGamebase), true);
        });
}

bool ParseRegions(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 4,
        [&](const std::string* pValues)
        {
            Region kRegion;
            // Uniqueness is kept on the instance, not on the region id.
            return kReader.Number(kEntry, "region instance", pValues[0], 1, 0xFFFF, kRegion.iInstance) &&
                   kReader.Number(kEntry, "region id", pValues[1], 0, INT_MAX, kRegion.iID) &&
                   kReader.Text(kEntry, "region name", pValues[2], kRegion.sName) &&
                   kReader.Text(kEntry, "scene file", pValues[3], kRegion.sSceneFile) &&
                   Unique(kReader, kEntry, kIDs, kRegion.iInstance, "region instance") &&
                   (p.kScenario.kRegions.push_back(kRegion), true);
        });
}

bool ParseSceneObjects(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 3,
        [&](const std::string* pValues)
        {
            SceneObject kObject;
            // Entity ids lie in 1..0xFFFFFF and each appears once.
            return kReader.Number(kEntry, "scene object id", pValues[0], 1, 0xFFFFFF, kObject.iEntityID) &&
                   kReader.Number(kEntry, "scene object player", pValues[1], 0, INT_MAX, kObject.iPlayer) &&
                   kReader.Number(kEntry, "scene object value", pValues[2], INT_MIN, INT_MAX,
                                  kObject.iValue) &&
                   Unique(kReader, kEntry, kIDs, kObject.iEntityID, "scene object") &&
                   (p.kScenario.kSceneObjects.push_back(kObject), true);
        });
}

bool ParsePlayers(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    std::set<int> kAccounts;
    return kReader.Groups(
        kEntry, pcLabel, 10,
        [&](const std::string* pValues)
        {
            ScenarioPlayer kPlayer;
            // Player ids lie in 1..0xFFFFFF and are unique. Account 0 is allowed and may repeat.
            const bool bOk =
                kReader.Number(kEntry, "player id", pValues[0], 1, 0xFFFFFF, kPlayer.iPlayerID) &&
                kReader.Number(kEntry, "player account", pValues[1], 0, INT_MAX, kPlayer.iAccountID) &&
                kReader.Text(kEntry, "player name", pValues[2], kPlayer.sName) &&
                (kPlayer.sName.size() <= kMaxPlayerName ||
                 kReader.Fail(kEntry.iLine,
                              "player name is longer than " + std::to_string(kMaxPlayerName) + " bytes")) &&
                kReader.Number(kEntry, "player level", pValues[3], 0, 0xFFFF, kPlayer.iLevel) &&
                kReader.Number(kEntry, "player gender", pValues[4], 0, 0xFFFF, kPlayer.iGender) &&
                kReader.Number(kEntry, "player job", pValues[5], INT_MIN, INT_MAX, kPlayer.iJob) &&
                kReader.Number(kEntry, "player GM right", pValues[6], INT_MIN, INT_MAX, kPlayer.iGMRight) &&
                kReader.Number(kEntry, "player money", pValues[7], INT_MIN, INT_MAX, kPlayer.iMoney) &&
                kReader.Number(kEntry, "player game money", pValues[8], INT_MIN, INT_MAX,
                               kPlayer.iGameMoney) &&
                kReader.Number(kEntry, "player match id", pValues[9], INT_MIN, INT_MAX, kPlayer.iMatchID) &&
                Unique(kReader, kEntry, kIDs, kPlayer.iPlayerID, "player");
            if (!bOk)
                return false;
            // Each nonzero account plays at most one player, which is what RoomService's lookup by
            // account depends on.
            if (kPlayer.iAccountID != 0 &&
                !Unique(kReader, kEntry, kAccounts, kPlayer.iAccountID, "player account"))
                return false;
            p.kScenario.kPlayers.push_back(kPlayer);
            return true;
        });
}

// The relation lists name scenario accounts, each pair once.
template <std::vector<std::pair<int, int>> Scenario::*List>
bool ParseRelations(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    // Pairs are ordered, so "1,2" and "2,1" are both accepted, but the same pair given twice is
    // not.
    std::set<std::string> kPairs;
    return kReader.Groups(kEntry, pcLabel, 2,
                          [&](const std::string* pValues)
                          {
                              std::pair<int, int> kPair;
                              if (!ParseAccountID(p, kEntry, "relation account", pValues[0], kPair.first) ||
                                  !ParseAccountID(p, kEntry, "listed account", pValues[1], kPair.second) ||
                                  !Unique(kReader, kEntry, kPairs, pValues[0] + "," + pValues[1], "pair"))
                                  return false;
                              // An account may not list itself.
                              if (kPair.first == kPair.second)
                                  return kReader.Fail(kEntry.iLine, "an account does not list itself");
                              (p.kScenario.*List).push_back(kPair);
                              return true;
                          });
}

bool ParseFriendDetails(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 9,
        [&](const std::string* pValues)
        {
            FriendDetails kDetails;
            if (!ParseAccountID(p, kEntry, "detail account", pValues[0], kDetails.iAccount) ||
                !Unique(kReader, kEntry, kIDs, kDetails.iAccount, "detail account"))
                return false;
            // Eight values follow the account. Value 4 lies in -128..127, value 7 in 0..1, and the
            // rest may be any int.
            for (int i = 0; i < 8; ++i)
            {
                const long lMin = i == 4 ? -128 : i == 7 ? 0 : INT_MIN;
                const long lMax = i == 4 ? 127 : i == 7 ? 1 : INT_MAX;
                if (!kReader.Number(kEntry, "detail value", pValues[i + 1], lMin, lMax, kDetails.aiValues[i]))
                    return false;
            }
            p.kScenario.kFriendDetails.push_back(kDetails);
            return true;
        });
}

// The packages: bags per account in order, then the records in them.
bool ParseItemBags(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kAccounts;
    // Bag owners are checked against ACCOUNTS, which has already been parsed.
    for (const Account& kAccount : p.kScenario.kAccounts)
        kAccounts.insert(kAccount.iID);
    return kReader.Groups(
        kEntry, pcLabel, 3,
        [&](const std::string* pValues)
        {
            ItemBag kBag;
            if (!kReader.Number(kEntry, "bag account", pValues[0], 1, INT_MAX, kBag.iAccountID) ||
                !kReader.Number(kEntry, "bag", pValues[1], 0, 254, kBag.iBag) ||
                !kReader.Number(kEntry, "bag open slots", pValues[2], 0, 0xFFFF, kBag.iOpenSlots))
                return false;
            if (!kAccounts.count(kBag.iAccountID))
                return kReader.Fail(kEntry.iLine,
                                    "bag account " + std::to_string(kBag.iAccountID) + " is not in ACCOUNTS");
            std::vector<int>& kSlots = p.kBags[kBag.iAccountID];
            // Each account's bags must come in order 0, 1, 2 and so on. An account listing bag 0
            // and then bag 2 fails with "should be bag 1". Every account counts from 0 on its own.
            if (kBag.iBag != int(kSlots.size()))
                return kReader.Fail(kEntry.iLine, "bag " + std::to_string(kBag.iBag) + " of account " +
                                                      std::to_string(kBag.iAccountID) + " should be bag " +
                                                      std::to_string(kSlots.size()));
            // The open-slot count is stored by bag number, for ParseItems to check slots against.
            kSlots.push_back(kBag.iOpenSlots);
            p.kScenario.kItemBags.push_back(kBag);
            return true;
        });
}

bool ParseItems(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<std::vector<int>> kTaken;
    return kReader.Groups(
        kEntry, pcLabel, 5,
        [&](const std::string* pValues)
        {
            ScenarioItem kItem;
            // The entry's line is kept so that faults found later can point back to the ITEMS
            // entry.
            kItem.iLine = kEntry.iLine;
            if (!kReader.Number(kEntry, "item account", pValues[0], 1, INT_MAX, kItem.iAccountID) ||
                !kReader.Number(kEntry, "item bag", pValues[1], 0, 254, kItem.iBag) ||
                !kReader.Number(kEntry, "item slot", pValues[2], 0, 0xFFFF, kItem.iSlot) ||
                !kReader.Number(kEntry, "item type", pValues[3], 1, INT_MAX, kItem.iTID) ||
                !kReader.Number(kEntry, "item count", pValues[4], 1, INT_MAX, kItem.iCount))
                return false;
            auto it = p.kBags.find(kItem.iAccountID);
            // The item's bag must already be in kBags, so ITEMBAGS must come before ITEMS.
            if (it == p.kBags.end() || kItem.iBag >= int(it->second.size()))
                return kReader.Fail(kEntry.iLine, "item bag " + std::to_string(kItem.iBag) + " of account " +
                                                      std::to_string(kItem.iAccountID) +
                                                      " is not in ITEMBAGS");
            // Slots count from 0, so a bag with 10 open slots takes slots 0 to 9.
            if (kItem.iSlot >= it->second[size_t(kItem.iBag)])
                return kReader.Fail(kEntry.iLine, "item slot " + std::to_string(kItem.iSlot) +
                                                      " is not below the bag's open slots");
            // Each account, bag and slot triple may hold only one item.
            if (!kTaken.insert({kItem.iAccountID, kItem.iBag, kItem.iSlot}).second)
                return kReader.Fail(kEntry.iLine, "item slot " + std::to_string(kItem.iSlot) + " of bag " +
                                                      std::to_string(kItem.iBag) + " is given twice");
            p.kScenario.kItems.push_back(kItem);
            return true;
        });
}

bool ParseBanks(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 4,
        [&](const std::string* pValues)
        {
            ScenarioBank kBank;
            // Each account has at most one bank, and both amounts must be non-negative.
            if (!ParseAccountID(p, kEntry, "bank account", pValues[0], kBank.iAccount) ||
                !kReader.Number(kEntry, "bank money", pValues[1], 0, INT_MAX, kBank.iMoney) ||
                !kReader.Number(kEntry, "bank game money", pValues[2], 0, INT_MAX, kBank.iGameMoney) ||
                !Unique(kReader, kEntry, kIDs, kBank.iAccount, "bank account"))
                return false;
            kBank.sDigest = pValues[3];
            // The digest must be exactly 32 characters from 0-9 and a-f. Uppercase letters fail.
            bool bHex = kBank.sDigest.size() == 32;
            for (char c : kBank.sDigest)
                bHex = bHex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
            if (!bHex)
                return kReader.Fail(kEntry.iLine, "bank digest: 32 lowercase hexadecimal digits");
            p.kScenario.kBanks.push_back(kBank);
            return true;
        });
}

// The rooms' states and entry answers; a room admitted by 0 is a region.
bool ParseRoomStates(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::vector<RoomValue>& kStates = p.kScenario.kRoomStates;
    std::set<int> kRooms;
    return kReader.Groups(
        kEntry, pcLabel, 2,
        [&](const std::string* pValues)
        {
            RoomValue kRoom;
            // kMaxRoomStates is (65536 - 16) / 48 = 1365, so the 1366th room fails. A state must
            // fit the 16 bits that SendRoomStates sends.
            return (kStates.size() < kMaxRoomStates ||
                    kReader.Fail(kEntry.iLine, "ROOMSTATES lists more than " +
                                                   std::to_string(kMaxRoomStates) + " rooms")) &&
                   kReader.Number(kEntry, "room", pValues[0], INT_MIN, INT_MAX, kRoom.iRegionID) &&
                   kReader.Number(kEntry, "room state", pValues[1], 0, 0xFFFF, kRoom.iValue) &&
                   Unique(kReader, kEntry, kRooms, kRoom.iRegionID, "room") &&
                   (kStates.push_back(kRoom), true);
        });
}

bool ParseEnterResults(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kRooms;
    return kReader.Groups(
        kEntry, pcLabel, 2,
        [&](const std::string* pValues)
        {
            RoomValue kRoom;
            // Results lie in 0..kMaxEnterResult, and each room is listed once.
            if (!kReader.Number(kEntry, "entry room", pValues[0], INT_MIN, INT_MAX, kRoom.iRegionID) ||
                !kReader.Number(kEntry, "entry result", pValues[1], 0, kMaxEnterResult, kRoom.iValue) ||
                !Unique(kReader, kEntry, kRooms, kRoom.iRegionID, "entry room"))
                return false;
            bool bRegion = false;
            for (const Region& kRegion : p.kScenario.kRegions)
                bRegion = bRegion || kRegion.iID == kRoom.iRegionID;
            // Only an admitting result needs the room among REGIONS' ids. A refused room may be
            // any id.
            if (kRoom.iValue == 0 && !bRegion)
                return kReader.Fail(kEntry.iLine,
                                    "entry room " + pValues[0] + " is admitted but not in REGIONS");
            p.kScenario.kEnterResults.push_back(kRoom);
            return true;
        });
}

bool ParseNoSpeak(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    std::set<int> kIDs;
    // Groups of a single value, so each value is one account, listed at most once.
    return p.kReader.Groups(kEntry, pcLabel, 1,
                            [&](const std::string* pValues)
                            {
                                int iAccount = 0;
                                return ParseAccountID(p, kEntry, "no-speak account", pValues[0], iAccount) &&
                                       Unique(p.kReader, kEntry, kIDs, iAccount, "no-speak account") &&
                                       (p.kScenario.kNoSpeak.push_back(iAccount), true);
                            });
}

bool ParseUnread(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    return kReader.Groups(
        kEntry, pcLabel, 5,
        [&](const std::string* pValues)
        {
            ScenarioUnread kUnread;
            // The id and the value may be any int. The two texts may be empty but must fit 1023
            // bytes.
            if (!ParseAccountID(p, kEntry, "unread account", pValues[0], kUnread.iAccount) ||
                !kReader.Number(kEntry, "unread id", pValues[1], INT_MIN, INT_MAX, kUnread.iID) ||
                !kReader.Number(kEntry, "unread value", pValues[4], INT_MIN, INT_MAX, kUnread.iValue))
                return false;
            kUnread.sFirst = pValues[2];
            kUnread.sSecond = pValues[3];
            if (kUnread.sFirst.size() > 1023 || kUnread.sSecond.size() > 1023)
                return kReader.Fail(kEntry.iLine, "unread texts: at most 1023 bytes");
            p.kScenario.kUnread.push_back(kUnread);
            return true;
        });
}

// Game-master commands the gamebase takes: index, word, least GM right.
bool ParseGMCommands(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kSeen;
    return kReader.Groups(
        kEntry, pcLabel, 3,
        [&](const std::string* pValues)
        {
            ScenarioGMCommand kCommand;
            // Indexes lie in 1..35 and are unique. The level may be any int.
            if (!kReader.Number(kEntry, "command index", pValues[0], 1, 35, kCommand.iIndex) ||
                !kReader.Number(kEntry, "command level", pValues[2], INT_MIN, INT_MAX, kCommand.iLevel))
                return false;
            kCommand.sWord = pValues[1];
            // The command word must be 1 to 63 bytes.
            if (kCommand.sWord.empty() || kCommand.sWord.size() > 63)
                return kReader.Fail(kEntry.iLine, "command word: 1 to 63 bytes");
            if (!kSeen.insert(kCommand.iIndex).second)
                return kReader.Fail(kEntry.iLine, "command index listed twice");
            p.kScenario.kGMCommands.push_back(kCommand);
            return true;
        });
}

// Score records of accounts that play a player, one per account and app.
bool ParseScores(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<std::string> kSeen;
    return kReader.Groups(
        kEntry, pcLabel, 8,
        [&](const std::string* pValues)
        {
            ScenarioScore kScore;
            // Each account and app pair is kept unique by the text of the two values.
            if (!kReader.Number(kEntry, "score account", pValues[0], 1, INT_MAX, kScore.iAccountID) ||
                !kReader.Number(kEntry, "score app", pValues[1], INT_MIN, INT_MAX, kScore.iAppID) ||
                !kReader.Number(kEntry, "score", pValues[2], INT_MIN, INT_MAX, kScore.iScore) ||
                !kReader.Number(kEntry, "score app money", pValues[3], INT_MIN, INT_MAX, kScore.iAppMoney) ||
                !kReader.Number(kEntry, "score rounds", pValues[4], 0, INT_MAX, kScore.iRounds) ||
                !kReader.Number(kEntry, "score rounds won", pValues[5], 0, INT_MAX, kScore.iWinRounds) ||
                !kReader.Number(kEntry, "score rounds lost", pValues[6], 0, INT_MAX, kScore.iLoseRounds) ||
                !kReader.Number(kEntry, "score status", pValues[7], 0, 255, kScore.iStatus) ||
                !Unique(kReader, kEntry, kSeen, pValues[0] + "," + pValues[1], "score of account and app"))
                return false;
            // The sum is taken in 64 bits. 2147483647 won plus 1 lost would overflow an int, but
            // here it is correctly found to exceed the rounds.
            if (int64_t(kScore.iWinRounds) + kScore.iLoseRounds > kScore.iRounds)
                return kReader.Fail(kEntry.iLine, "score rounds won and lost are more than its rounds");
            // The account must play someone in PLAYERS, which comes earlier in the table.
            bool bPlayer = false;
            for (const ScenarioPlayer& kPlayer : p.kScenario.kPlayers)
                bPlayer = bPlayer || kPlayer.iAccountID == kScore.iAccountID;
            if (!bPlayer)
                return kReader.Fail(kEntry.iLine,
                                    "score account " + pValues[0] + " plays no player of PLAYERS");
            p.kScenario.kScores.push_back(kScore);
            return true;
        });
}

// The card desk's seed; the desk plays a second player against the user.
bool ParseCardDesk(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    // The seed lies in 0..INT_MAX and is stored unsigned.
    int iSeed = 0;
    if (kEntry.kValues.size() != 1)
        return p.kReader.Fail(kEntry.iLine, std::string(pcLabel) + " takes one value");
    if (!p.kReader.Number(kEntry, "card desk seed", kEntry.kValues[0], 0, INT_MAX, iSeed))
        return false;
    // At least two players are needed, so PLAYERS must come first.
    if (p.kScenario.kPlayers.size() < 2)
        return p.kReader.Fail(kEntry.iLine, std::string(pcLabel) + " needs two players in PLAYERS");
    p.kScenario.bCardDesk = true;
    p.kScenario.uCardSeed = uint32_t(iSeed);
    return true;
}

// Goods on sale; what they deliver goes into bags.
bool ParseGoods(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    // GOODS needs a non-empty ITEMBAGS, checked before any group is parsed.
    if (p.kScenario.kItemBags.empty())
        return kReader.Fail(kEntry.iLine, std::string(pcLabel) + " needs ITEMBAGS");
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 3,
        [&](const std::string* pValues)
        {
            ScenarioGoods kGoods;
            kGoods.iLine = kEntry.iLine;
            // Each goods id appears once, flags fit 8 bits, and the stock is at least -1.
            return kReader.Number(kEntry, "goods id", pValues[0], 1, INT_MAX, kGoods.iGoodsID) &&
                   kReader.Number(kEntry, "goods flags", pValues[1], 0, 255, kGoods.iFlags) &&
                   kReader.Number(kEntry, "goods stock", pValues[2], -1, INT_MAX, kGoods.iStock) &&
                   Unique(kReader, kEntry, kIDs, kGoods.iGoodsID, "goods") &&
                   (p.kScenario.kGoods.push_back(kGoods), true);
        });
}

bool ParseGoodsPrices(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(kEntry, pcLabel, 2,
                          [&](const std::string* pValues)
                          {
                              int iID = 0, iPrice = 0;
                              if (!kReader.Number(kEntry, "priced goods", pValues[0], 1, INT_MAX, iID) ||
                                  !kReader.Number(kEntry, "goods price", pValues[1], 0, INT_MAX, iPrice) ||
                                  !Unique(kReader, kEntry, kIDs, iID, "priced goods"))
                                  return false;
                              // The price and the line it came from are written onto the goods
                              // record with the matching id. Goods that are not in GOODS fail.
                              for (ScenarioGoods& kGoods : p.kScenario.kGoods)
                                  if (kGoods.iGoodsID == iID)
                                  {
                                      kGoods.iPrice = iPrice;
                                      kGoods.iPriceLine = kEntry.iLine;
                                      return true;
                                  }
                              return kReader.Fail(kEntry.iLine,
                                                  "priced goods " + pValues[0] + " is not in GOODS");
                          });
}

bool ParseVips(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 2,
        [&](const std::string* pValues)
        {
            ScenarioVip kVip;
            if (!kReader.Number(kEntry, "VIP account", pValues[0], 1, INT_MAX, kVip.iAccountID) ||
                !kReader.Number(kEntry, "VIP time left", pValues[1], 1, INT_MAX, kVip.iTimeLeft) ||
                !Unique(kReader, kEntry, kIDs, kVip.iAccountID, "VIP account"))
                return false;
            // Only an account that plays a player may hold a VIP record.
            for (const ScenarioPlayer& kPlayer : p.kScenario.kPlayers)
                if (kPlayer.iAccountID == kVip.iAccountID)
                {
                    p.kScenario.kVips.push_back(kVip);
                    return true;
                }
            return kReader.Fail(kEntry.iLine, "VIP account " + pValues[0] + " plays no player of PLAYERS");
        });
}

bool ParseRewards(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    return kReader.Groups(
        kEntry, pcLabel, 3,
        [&](const std::string* pValues)
        {
            ScenarioReward kReward;
            kReward.iLine = kEntry.iLine;
            if (!kReader.Number(kEntry, "reward account", pValues[0], 1, INT_MAX, kReward.iAccountID) ||
                !kReader.Number(kEntry, "reward id", pValues[1], 1, INT_MAX, kReward.iRewardID) ||
                !kReader.Number(kEntry, "reward value", pValues[2], 0, INT_MAX, kReward.iValue))
                return false;
            // A reward account must own at least one bag from ITEMBAGS.
            if (p.kBags.count(kReward.iAccountID) == 0)
                return kReader.Fail(kEntry.iLine,
                                    "reward account " + pValues[0] + " has no bags in ITEMBAGS");
            p.kScenario.kRewards.push_back(kReward);
            return true;
        });
}

// Mails in the accounts' boxes; each mail id once.
bool ParseMails(ScenarioParse& p, const char* pcLabel, const Entry& kEntry)
{
    Reader& kReader = p.kReader;
    std::set<int> kIDs;
    return kReader.Groups(
        kEntry, pcLabel, 12,
        [&](const std::string* pValues)
        {
            ScenarioMail kMail;
            int iRead = 0;
            // The twelve values are, in order: account, mail id, sender id, sender, subject, text,
            // send time, read flag 0/1, read time, item type, item count and money. Only the
            // numbers are parsed here.
            if (!ParseAccountID(p, kEntry, "mail account", pValues[0], kMail.iAccount) ||
                !kReader.Number(kEntry, "mail id", pValues[1], 1, INT_MAX, kMail.iMailID) ||
                !kReader.Number(kEntry, "mail sender id", pValues[2], INT_MIN, INT_MAX, kMail.iSenderID) ||
                !kReader.Number(kEntry, "mail read", pValues[7], 0, 1, iRead) ||
                !kReader.Number(kEntry, "mail item type", pValues[9], 0, INT_MAX, kMail.iItemID) ||
                !kReader.Number(kEntry, "mail item count", pValues[10], 0, INT_MAX, kMail.iItemCount) ||
                !kReader.Number(kEntry, "mail money", pValues[11], 0, INT_MAX, kMail.iMoney) ||
                !Unique(kReader, kEntry, kIDs, kMail.iMailID, "mail id"))
                return false;
            // The five text fields may be empty but must fit kMaxText bytes.
            for (int i : {3, 4, 5, 6, 8})
                if (pValues[i].size() > kMaxText)
                    return kReader.Fail(kEntry.iLine,
                                        "mail texts: at most " + std::to_string(kMaxText) + " bytes");
            // Items with a count above 0 need an item type other than 0.
            if (kMail.iItemCount > 0 && kMail.iItemID == 0)
                return kReader.Fail(kEntry.iLine, "mail items without an item type");
            kMail.sSender = pValues[3];
            kMail.sSubject = pValues[4];
            kMail.sText = pValues[5];
            kMail.sSendTime = pValues[6];
            kMail.bRead = iRead != 0;
            kMail.sReadTime = pValues[8];
            p.kScenario.kMails.push_back(kMail);
            return true;
        });
}

// One row of the key table: the label, whether its absence is a fault, and its parser.
struct ScenarioKey
{
    const char* pcLabel;
    bool bRequired;
    KeyParser fnParse;
};

// Every key, in the order they are read: a key may rest on those above it
// (ACCOUNTS on LOGINEXCHANGE, the lists naming accounts on ACCOUNTS, ITEMS,
// GOODS and REWARDS on ITEMBAGS, GOODSPRICES on GOODS, ENTERRESULTS on
// REGIONS, CARDDESK on PLAYERS), and the first fault in this order is the
// one reported.
const ScenarioKey kScenarioKeys[] = {
    {"MASTERLOGINPORT", false, ParseInt<&Scenario::iMasterLoginPort, 0, 65535>},
    {"SERVERMANAGERPORT", false, ParseInt<&Scenario::iServerManagerPort, 0, 65535>},
    // The client takes server-manager ids below 20 only.
    {"SERVERMANAGERID", true, ParseInt<&Scenario::iServerManagerID, 1, 19>},
    {"GAMEBASEID", true, ParseInt<&Scenario::iGamebaseID, 1, INT_MAX>},
    {"COMMUNITYID", true, ParseInt<&Scenario::iCommunityID, 1, INT_MAX>},
    {"WORLDTIME", false, ParseInt<&Scenario::iWorldTime, 0, INT_MAX>},
    {"LOGINEXCHANGE", false, ParseInt<&Scenario::iLoginMode, LOGIN_AT_ONCE, LOGIN_CLOSE>},
    {"MINIMUMVERSION", false, ParseInt<&Scenario::iMinimumVersion, 0, INT_MAX>},
    {"LOGINREFUSALREASON", false, ParseInt<&Scenario::iRefusalReason, 0, 15>},
    {"ACCOUNTS", true, ParseAccounts},
    {"GAMEBASES", false, ParseGamebases},
    {"REGIONS", true, ParseRegions},
    {"SCENEOBJECTS", false, ParseSceneObjects},
    {"PLAYERS", false, ParsePlayers},
    {"FRIENDS", false, ParseRelations<&Scenario::kFriends>},
    {"BLACKLIST", false, ParseRelations<&Scenario::kBlackList>},
    {"FRIENDDETAILS", false, ParseFriendDetails},
    {"ITEMBAGS", false, ParseItemBags},
    {"ITEMS", false, ParseItems},
    {"ITEMCHUNK", false, ParseInt<&Scenario::iItemChunk, 1, 255>},
    {"BANKS", false, ParseBanks},
    {"ROOMSTATES", false, ParseRoomStates},
    {"ENTERRESULTS", false, ParseEnterResults},
    {"NOSPEAK", false, ParseNoSpeak},
    {"ROBOTTALKLEVEL", false, ParseInt<&Scenario::iRobotTalkLevel, 0, INT_MAX>},
    {"UNREAD", false, ParseUnread},
    {"GMCOMMANDS", false, ParseGMCommands},
    {"SCORES", false, ParseScores},
    {"CARDDESK", false, ParseCardDesk},
    {"GOODS", false, ParseGoods},
    {"GOODSPRICES", false, ParseGoodsPrices},
    {"VIPS", false, ParseVips},
    {"REWARDS", false, ParseRewards},
    {"MAILS", false, ParseMails},
};
} // namespace

// Parses into a local Scenario, so kOut stays untouched on any failure. Split runs first, so a
// syntax fault is reported before any fault in a key's values.
bool ParseScenario(const std::string& sText, const std::string& sName, Scenario& kOut, std::string& sError)
{
    Reader kReader(sName, sError);
    Scenario kScenario;
    if (!kReader.Split(sText))
        return false;
    // kBags starts empty and is filled by ITEMBAGS for the keys after it.
    ScenarioParse kParse{kReader, kScenario, {}};
    for (const ScenarioKey& kKey : kScenarioKeys)
    {
        const Entry* pEntry = kReader.Find(kKey.pcLabel);
        if (!pEntry)
        {
            if (kKey.bRequired)
                return kReader.Fail(kReader.LastLine(), std::string(kKey.pcLabel) + " is missing");
            continue;
        }
        if (!kKey.fnParse(kParse, kKey.pcLabel, *pEntry))
            return false;
    }
    // Unknown labels are checked only after every known key has parsed.
    if (!kReader.NoneUnknown(kScenarioKeys))
        return false;
    kScenario.sFile = sName;
    kOut = std::move(kScenario);
    return true;
}

bool LoadScenario(const std::string& sPath, Scenario& kOut, std::string& sError)
{
    // Binary mode reads the bytes as they are.
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
    {
        sError = sPath + ":0: cannot be read";
        return false;
    }
    std::string sText;
    char acBuffer[4096];
    // gcount keeps the last, partial chunk that read reports as failed.
    while (in.read(acBuffer, sizeof(acBuffer)) || in.gcount() > 0)
    {
        sText.append(acBuffer, size_t(in.gcount()));
        // The size is checked after each chunk, so reading stops soon after the text exceeds
        // 1048576 bytes. A file of exactly that size is accepted.
        if (sText.size() > kMaxFileBytes)
        {
            sError = sPath + ":0: larger than " + std::to_string(kMaxFileBytes) + " bytes";
            return false;
        }
    }
    return ParseScenario(sText, sPath, kOut, sError);
}
} // namespace platformserver
