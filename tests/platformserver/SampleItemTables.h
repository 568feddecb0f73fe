// The sample tables in an install folder, with one change a test needs: for
// the item tests the cake (item 2002) for women alone (gender rule 2, cell
// 22 of "items"). No sample item asks for a gender, and the gender rule's
// refusal wants one that does.
#pragma once

#include "RoadStage.h"

#include <string>
#include <vector>

// An install folder for the server in sRoot: the sample key file and, in
// "table" (made here), the sample tables; text.tab as SampleTablesWithTexts
// makes it, or the sample's with no ids.
inline bool SampleInstall(const std::string& sRoot, const std::vector<int>& kTextIDs)
{
    const std::string sFolder = sRoot + "/table";
    if (::mkdir((sRoot + "/config").c_str(), 0700) != 0 ||
        !dvtest::PutFile(sRoot + "/config/keys.cfg",
                         dvtest::GetFile(DV_SOURCE_DIR "/data/config/keys.cfg")) ||
        !SampleTablesWithTexts(sFolder, kTextIDs))
        return false;
    return !kTextIDs.empty() ||
           dvtest::PutFile(sFolder + "/text.tab", dvtest::GetFile(DV_SOURCE_DIR "/data/table/text.tab"));
}

// The sample install with the text sFrom, found once in the table file,
// made sTo.
inline bool SampleInstallWithEdit(const std::string& sRoot, const char* pcFile, const std::string& sFrom,
                                  const std::string& sTo)
{
    const std::string sPath = sRoot + "/table/" + pcFile;
    if (!SampleInstall(sRoot, {}))
        return false;
    std::string sTable = dvtest::GetFile(sPath);
    const size_t uAt = sTable.find(sFrom);
    if (uAt == std::string::npos || sTable.find(sFrom, uAt + 1) != std::string::npos)
        return false;
    return dvtest::PutFile(sPath, sTable.replace(uAt, sFrom.size(), sTo));
}

// The same with that cake.
inline bool SampleInstallWithGenderedCake(const std::string& sRoot, const std::vector<int>& kTextIDs)
{
    const std::string sFolder = sRoot + "/table";
    if (!SampleInstall(sRoot, kTextIDs))
        return false;
    const std::string sItems = dvtest::GetFile(sFolder + "/items.tab");
    const size_t uRow = sItems.find("\n\"2002\",");
    if (uRow == std::string::npos)
        return false;
    // Past 22 commas of the row lies cell 22.
    size_t uCell = uRow + 1;
    for (int i = 0; i < 22; ++i)
    {
        const size_t uComma = sItems.find(',', uCell);
        if (uComma == std::string::npos)
            return false;
        uCell = uComma + 1;
    }
    if (sItems.compare(uCell, 3, "\"0\"") != 0)
        return false;
    std::string sChanged = sItems;
    sChanged.replace(uCell, 3, "\"2\"");
    return dvtest::PutFile(sFolder + "/items.tab", sChanged);
}
