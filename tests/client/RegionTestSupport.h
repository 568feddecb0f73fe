// Shared by the region-stage tests: recording doubles of the room systems
// that come with a later batch, a UI that keeps every box it was asked to
// show, an engine whose table centre really loads, and a table folder made
// from the sample tables with the tests' own rooms, match rows and texts.
#pragma once

#include "ClientRecorders.h"

#include "player/Player.h"
#include "tables/RegionTable.h"
#include "base/RoomSystems.h"
#include "tables/TableCenter.h"

#include "testkit/ScratchFolder.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtTable.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ClientTest
{
class RecordingMainMatch : public Nx::MainMatch
{
public:
    explicit RecordingMainMatch(Calls& rCalls) : m_rCalls(rCalls) {}
    void EnterScene() override { m_rCalls.push_back("match scene"); }
    bool TakePlayer(Nx::Player* pPlayer) override
    {
        m_rCalls.push_back("match takes " + std::to_string(pPlayer ? pPlayer->GetPlayerID() : 0));
        return bTakes;
    }
    void Refresh() override { m_rCalls.push_back("match refresh"); }
    bool bTakes = true;

private:
    Calls& m_rCalls;
};

class RecordingMatchSystem : public Nx::MatchSystem
{
public:
    explicit RecordingMatchSystem(Calls& rCalls) : m_rCalls(rCalls), m_kMain(rCalls) {}
    bool RegisterFactoryEntries() override { return true; }
    Nx::MainMatch* BuildMainMatch(int iRegionID, const Nx::RegionEntry* pEntry) override
    {
        m_rCalls.push_back("match build " + std::to_string(iRegionID) +
                           (pEntry ? " with row" : " without row"));
        m_bBuilt = true;
        return &m_kMain;
    }
    Nx::MainMatch* GetMainMatch() const override
    {
        return m_bBuilt ? const_cast<RecordingMainMatch*>(&m_kMain) : nullptr;
    }
    void KickPlayerRequest(int i) override { m_rCalls.push_back("kick " + std::to_string(i)); }
    void PlayerNoentryRequest(int i) override { m_rCalls.push_back("noentry " + std::to_string(i)); }
    void PlayerNospeakRequest(int i) override { m_rCalls.push_back("nospeak " + std::to_string(i)); }
    void PlayerPigRequest(int i) override { m_rCalls.push_back("pig " + std::to_string(i)); }
    void ActionRequest(int a, int i) override
    {
        m_rCalls.push_back("action " + std::to_string(a) + " " + std::to_string(i));
    }
    RecordingMainMatch& Main() { return m_kMain; }

private:
    Calls& m_rCalls;
    RecordingMainMatch m_kMain;
    bool m_bBuilt = false;
};

class RecordingPetitionSystem : public Nx::PetitionSystem
{
public:
    explicit RecordingPetitionSystem(Calls& rCalls) : m_rCalls(rCalls) {}
    void Update(int iTicks, float) override
    {
        m_rCalls.push_back("petition update " + std::to_string(iTicks));
    }

private:
    Calls& m_rCalls;
};

class RecordingMailSystem : public Nx::MailSystem
{
public:
    explicit RecordingMailSystem(Calls& rCalls) : m_rCalls(rCalls) {}
    bool RegisterFactoryEntries() override { return true; }
    void DropMails() override { m_rCalls.push_back("mail drop"); }
    bool RequestUnreadMailNum() override
    {
        m_rCalls.push_back("mail unread");
        return true;
    }

private:
    Calls& m_rCalls;
};

class RecordingChatSystem : public Nx::ChatSystem
{
public:
    explicit RecordingChatSystem(Calls& rCalls) : m_rCalls(rCalls) {}
    void OpenChat(int iPlayerID, const std::string& sName, int iKind, const std::string& sText) override
    {
        m_rCalls.push_back("chat " + std::to_string(iPlayerID) + " " + sName + " " + std::to_string(iKind) +
                           " [" + sText + "]");
    }
    bool PreProcessCmd(const std::string& sLine) override
    {
        m_rCalls.push_back("chat cmd " + sLine);
        return true;
    }

private:
    Calls& m_rCalls;
};

class EmptyMarket : public Nx::MarketSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
};

class EmptyReward : public Nx::RewardSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
};

// The UI's calls, and every box with its callback.
class BoxKeepingUI : public RecordingUI
{
public:
    explicit BoxKeepingUI(Calls& rCalls) : RecordingUI(rCalls), m_rCalls(rCalls) {}
    void OpenProgress(int iTextID, const char* pcLayout, int iFlag) override
    {
        RecordingUI::OpenProgress(iTextID, pcLayout, iFlag);
        sLayout = pcLayout ? pcLayout : "(none)";
    }
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        boxes.push_back(kBox);
        m_rCalls.push_back("ui box " + kBox.sContent + " | " + kBox.sTitle);
        return int(boxes.size()) - 1;
    }
    void ShowWriteMailWindow(const char* pcName, int iKind) override
    {
        m_rCalls.push_back(std::string("ui mail ") + pcName + " " + std::to_string(iKind));
    }
    // Closes the oldest box as OK does.
    bool CloseBox()
    {
        if (boxes.empty())
            return false;
        Nx::MsgBoxRequest kBox = boxes.front();
        boxes.erase(boxes.begin());
        if (kBox.fnCallback)
            kBox.fnCallback(kBox.iKey, Nx::MsgBoxRequest::BUTTON_OK);
        return true;
    }

    std::vector<Nx::MsgBoxRequest> boxes;
    std::string sLayout;

private:
    Calls& m_rCalls;
};

// Recording engine objects with a table centre that loads from the folder
// the client names (Pathes.table) and a UI that keeps its boxes.
class TableEngine : public RecordingEngine
{
public:
    explicit TableEngine(Calls& rCalls) : RecordingEngine(rCalls), m_rCalls(rCalls) {}
    std::unique_ptr<Nx::ClientUI> CreateUISystem() override
    {
        m_pBoxes = new BoxKeepingUI(m_rCalls);
        m_pUI = m_pBoxes;
        return std::unique_ptr<Nx::ClientUI>(m_pBoxes);
    }
    std::unique_ptr<Nx::CtTableCenter> CreateTableCenter() override
    {
        return std::unique_ptr<Nx::CtTableCenter>(new Nx::CtTableCenter());
    }
    BoxKeepingUI* m_pBoxes = nullptr;

private:
    Calls& m_rCalls;
};

// Bare table names (the world rows' match files) resolve in the folder while
// it lives, as the program sets them to its table folder.
class ScopedTableDirectory
{
public:
    explicit ScopedTableDirectory(const std::string& sFolder)
        : m_sOld(TUtTablePath.GetDirectoryPath().GetBuffer())
    {
        TUtTable::SetTableDirectory(sFolder.c_str());
    }
    ~ScopedTableDirectory() { TUtTable::SetTableDirectory(m_sOld.c_str()); }
    ScopedTableDirectory(const ScopedTableDirectory&) = delete;
    ScopedTableDirectory& operator=(const ScopedTableDirectory&) = delete;

private:
    std::string m_sOld;
};

// The cells of a table row, quotes kept out, commas inside quotes kept in.
inline std::vector<std::string> SplitRow(const std::string& sLine)
{
    std::vector<std::string> kCells;
    std::string sCell;
    bool bQuoted = false;
    for (char c : sLine)
    {
        if (c == '"')
            bQuoted = !bQuoted;
        else if (c == ',' && !bQuoted)
        {
            kCells.push_back(sCell);
            sCell.clear();
        }
        else if (c != '\r')
            sCell += c;
    }
    if (!sCell.empty())
        kCells.push_back(sCell);
    return kCells;
}

inline std::string JoinRow(const std::vector<std::string>& kCells)
{
    std::string s;
    for (const std::string& c : kCells)
        s += c.empty() ? std::string(",") : "\"" + c + "\",";
    return s;
}

// The rows of a sample table file.
inline std::vector<std::vector<std::string>> ReadRows(const std::string& sPath)
{
    std::vector<std::vector<std::string>> kRows;
    const std::string sText = dvtest::GetFile(sPath);
    size_t uStart = 0;
    while (uStart < sText.size())
    {
        size_t uEnd = sText.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        const std::string sLine = sText.substr(uStart, uEnd - uStart);
        if (!sLine.empty() && sLine[0] == '"')
            kRows.push_back(SplitRow(sLine));
        uStart = uEnd + 1;
    }
    return kRows;
}

inline bool WriteRows(const std::string& sPath, const std::vector<std::vector<std::string>>& kRows,
                      size_t uColumns)
{
    std::string s = "Table: 0\nDimension: 2," + std::to_string(kRows.size()) + "," +
                    std::to_string(uColumns) + "\nRawData:\n";
    // Cells are separated by commas across rows: the last row ends without one.
    for (const auto& kRow : kRows)
        s += JoinRow(kRow) + "\n";
    if (s.size() > 1 && s[s.size() - 2] == ',')
        s.erase(s.size() - 2, 1);
    return dvtest::PutFile(sPath, s);
}

// The sample tables copied into sFolder, with rooms (id, AI file) in the
// world table, each with a match row of its id and app (unless it has none),
// and extra texts.
struct RoomRow
{
    int iRegion;
    std::string sScript;
    int iApp = 1;
    bool bMatchRow = true;
};
inline bool MakeTableFolder(const std::string& sSample, const std::string& sFolder,
                            const std::vector<RoomRow>& kRooms,
                            const std::vector<std::pair<int, std::string>>& kTexts)
{
    if (!dvtest::CopyTables(sSample, sFolder))
        return false;
    bool bOk = true;
    auto kWorld = ReadRows(sSample + "/world.tab");
    auto kMatches = ReadRows(sSample + "/matchlist.tab");
    auto kTextRows = ReadRows(sSample + "/text.tab");
    if (kWorld.empty() || kMatches.empty() || kTextRows.empty())
        return false;
    const std::vector<std::string> kWorldModel = kWorld.front();
    const std::vector<std::string> kMatchModel = kMatches.front();
    for (const RoomRow& kRoom : kRooms)
    {
        std::vector<std::string> kRow = kWorldModel;
        kRow[0] = std::to_string(kRoom.iRegion);
        kRow[5] = kRoom.sScript;
        kWorld.push_back(kRow);
        if (!kRoom.bMatchRow)
            continue;
        std::vector<std::string> kMatch = kMatchModel;
        // The match row of a room carries the room's id, as the lobby looks it up.
        kMatch[0] = std::to_string(kRoom.iRegion);
        kMatch[1] = std::to_string(kRoom.iRegion);
        kMatch[5] = std::to_string(kRoom.iApp);
        kMatches.push_back(kMatch);
    }
    // A test's text replaces the sample's row of the same id (the first row
    // of an id is the one kept).
    for (const auto& kText : kTexts)
    {
        const std::string sID = std::to_string(kText.first);
        kTextRows.erase(std::remove_if(kTextRows.begin(), kTextRows.end(),
                                       [&](const std::vector<std::string>& r)
                                       { return !r.empty() && r[0] == sID; }),
                        kTextRows.end());
        kTextRows.push_back({sID, kText.second});
    }
    return bOk && WriteRows(sFolder + "/world.tab", kWorld, kWorldModel.size()) &&
           WriteRows(sFolder + "/matchlist.tab", kMatches, kMatchModel.size()) &&
           WriteRows(sFolder + "/text.tab", kTextRows, 2);
}
} // namespace ClientTest
