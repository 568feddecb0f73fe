// Configuration entries kept in a table's cells, as game tables carry them:
// the bytes are a table text file, and each table's cells go through
// ParseCells. Entries that parse and hold no double quote are saved as a
// plain file and read back through the file-reading _Parse by their bare
// name (the .bcc, then .cfg lookup) to the same entries; reading the file
// again changes nothing, since the first definition of a label wins.
#include "Utility/TUtTable.h"
#include "config_same.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

bool HasQuote(TUtConfiguration& config)
{
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = config.FirstEntry(sLabel); p; p = config.NextEntry(sLabel))
        for (const TUtString& s : *p)
            if (s.FindChar('"') >= 0)
                return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    ConfigQuietReports();
    if (size == 0 || size > 65536)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), size, "r");
    if (!pIn)
        return 0;
    TUtTable table;
    table.ReadText(pIn);
    std::fclose(pIn);

    const std::string sFile = ConfigScratch("cfg");
    const std::string sBare = sFile.substr(0, sFile.size() - 4);
    for (TUtTableListData* pTable = table.GetFirstTable(); pTable; pTable = table.GetNextTable())
    {
        TUtConfiguration config;
        const bool bParsed = config.ParseCells(pTable);
        ConfigCheck(bParsed || pTable->GetCellCount() > 0 || config.LabelCount() == 0);
        if (!bParsed || HasQuote(config))
            continue;
        ConfigCheck(config.SaveAs(sFile.c_str(), TUtConfiguration::KIND_PLAIN));
        TUtConfiguration back;
        ConfigCheck(back._Parse(sBare.c_str()));
        ConfigCheck(back.GetKind() == TUtConfiguration::KIND_PLAIN && back.GetFileName() == sFile.c_str());
        ConfigCheckSame(config, back);
        ConfigCheck(back._Parse(sFile.c_str()));
        ConfigCheckSame(config, back);
    }
    std::remove(sFile.c_str());
    return 0;
}
