// Every file the sample tables name is in the assembled install: a table
// row that names a scene, a script, a sound, a model, an icon or a layout
// the install lacks gives a black room, a silent button or a failed entry.
// Names are resolved the way the client does, from the install's lobby
// folder it runs in; a bare image name (the item and goods icons) from its
// "ui/icon/" folder. The walk reads every cell of every table, so a new
// table or column is covered without a list to keep up.
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct NamedFile
{
    std::string sTable;
    int iRow = 0;
    std::string sName;
};

// A table's rows of cells, quotes taken off (cells are GBK bytes).
std::vector<std::vector<std::string>> SampleTableRows(const std::string& sText)
{
    std::vector<std::vector<std::string>> kRows;
    size_t uAt = sText.find("RawData:");
    if (uAt == std::string::npos)
        return kRows;
    uAt = sText.find('\n', uAt);
    while (uAt != std::string::npos && uAt + 1 < sText.size())
    {
        const size_t uEnd = sText.find('\n', uAt + 1);
        const std::string sLine =
            sText.substr(uAt + 1, uEnd == std::string::npos ? std::string::npos : uEnd - uAt - 1);
        uAt = uEnd;
        if (sLine.empty() || sLine[0] == '#')
            continue;
        std::vector<std::string> kCells(1);
        bool bQuoted = false;
        for (char c : sLine)
        {
            if (c == '"')
                bQuoted = !bQuoted;
            else if (c == ',' && !bQuoted)
                kCells.emplace_back();
            else if (c != '\r')
                kCells.back() += c;
        }
        kRows.push_back(kCells);
    }
    return kRows;
}

// A cell that names a file: plain ASCII path characters, not an address,
// with a folder or a file ending.
bool NamesAFile(const std::string& sCell)
{
    if (sCell.empty() || sCell.find("://") != std::string::npos)
        return false;
    for (char c : sCell)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/')
            return false;
    if (sCell.find('/') != std::string::npos)
        return true;
    static const char* const s_apEndings[] = {".png", ".jpg", ".gif", ".cs",  ".es",
                                              ".ui",  ".ogg", ".wav", ".nxm", ".tab"};
    for (const char* pcEnding : s_apEndings)
    {
        const std::string sEnding(pcEnding);
        if (sCell.size() > sEnding.size() &&
            sCell.compare(sCell.size() - sEnding.size(), sEnding.size(), sEnding) == 0)
            return true;
    }
    return false;
}

// Every file named by the tables of the folder.
std::vector<NamedFile> FilesNamedByTables(const std::string& sTableFolder)
{
    std::vector<NamedFile> kNamed;
    std::vector<std::string> kTables;
    if (DIR* pDir = ::opendir(sTableFolder.c_str()))
    {
        while (const dirent* p = ::readdir(pDir))
        {
            const std::string sName = p->d_name;
            if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".tab") == 0)
                kTables.push_back(sName);
        }
        ::closedir(pDir);
    }
    std::sort(kTables.begin(), kTables.end());
    for (const std::string& sTable : kTables)
    {
        const std::vector<std::vector<std::string>> kRows =
            SampleTableRows(dvtest::GetFile(sTableFolder + "/" + sTable));
        for (size_t uRow = 0; uRow < kRows.size(); ++uRow)
            for (size_t uCell = 1; uCell < kRows[uRow].size(); ++uCell)
                if (NamesAFile(kRows[uRow][uCell]))
                    kNamed.push_back({sTable, int(uRow) + 1, kRows[uRow][uCell]});
    }
    return kNamed;
}

// Where the client finds the name, or "" when the install lacks it.
std::string FindInLobby(const std::string& sLobby, const std::string& sName)
{
    std::vector<std::string> kTries = {sLobby + "/" + sName};
    if (sName.find('/') == std::string::npos)
        kTries.push_back(sLobby + "/ui/icon/" + sName);
    else if (sName.find('.', sName.rfind('/')) == std::string::npos)
        kTries.push_back(sLobby + "/" + sName + ".cs"); // a document named without its ending
    for (const std::string& sPath : kTries)
        if (dvtest::PathExists(sPath))
            return sPath;
    return "";
}

std::vector<std::string> MissingFromLobby(const std::string& sInstall)
{
    std::vector<std::string> kMissing;
    for (const NamedFile& f : FilesNamedByTables(sInstall + "/table"))
        if (FindInLobby(sInstall + "/lobby", f.sName).empty())
            kMissing.push_back(f.sTable + " row " + std::to_string(f.iRow) + ": " + f.sName);
    return kMissing;
}
} // namespace

TEST(SampleInstallFiles, EveryFileTheTablesNameIsInTheInstall)
{
    const std::vector<NamedFile> kNamed = FilesNamedByTables(DV_INSTALL_DIR "/table");
    // The walk sees the kinds of names the client follows.
    std::vector<std::string> kNames;
    for (const NamedFile& f : kNamed)
        kNames.push_back(f.sName);
    for (const char* pcName : {"script/doudizhu.es", "script/cards.es", "scene/lobby.cs", "flag/gold.png",
                               "laba.png", "logo/cards.png", "icon/reward1.png"})
        EXPECT_NE(std::find(kNames.begin(), kNames.end(), pcName), kNames.end()) << pcName;
    const std::vector<std::string> kMissing = MissingFromLobby(DV_INSTALL_DIR);
    std::string sList;
    for (const std::string& s : kMissing)
        sList += "\n  " + s;
    EXPECT_TRUE(kMissing.empty()) << "named by the sample tables, missing from the install:" << sList;
}

// The walk finds a missing name in any column, a bare icon under ui/icon,
// and takes neither addresses nor texts for files.
TEST(SampleInstallFiles, TheWalkFindsWhatIsMissing)
{
    dvtest::ScratchFolder kInstall("dv_tablewalk");
    for (const char* pcFolder : {"lobby/script", "lobby/ui/icon", "table"})
        std::filesystem::create_directories(kInstall / pcFolder);
    ASSERT_TRUE(dvtest::PutFile(kInstall / "lobby/script/here.es", "--\n"));
    ASSERT_TRUE(dvtest::PutFile(kInstall / "lobby/ui/icon/rose.png", "x"));
    ASSERT_TRUE(dvtest::PutFile(kInstall / "lobby/ui/desk.cs", "x"));
    ASSERT_TRUE(dvtest::PutFile(kInstall / "table/world.tab",
                                "# rows\nTable: 0\nDimension: 2,3,4\nRawData:\n"
                                "\"1\",\"script/here.es\",\"ui/desk\",\"http://www.example.com/a.png\",\n"
                                "\"2\",\"script/gone.es\",\"rose.png\",\"3;12\",\n"
                                "\"3\",\"1.0\",\"thorn.png\",\"2026-01-01 19:00\"\n"));
    EXPECT_EQ((std::vector<std::string>{"world.tab row 2: script/gone.es", "world.tab row 3: thorn.png"}),
              MissingFromLobby(kInstall.Path()));
}
