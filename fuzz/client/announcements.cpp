// The announcement file of the install folder ("GongGao.txt"), any bytes,
// read as the petition system reads it at its start and every reload. Each
// record it keeps is a line's text (no blank, no '#', within the line
// limit) held once; a second reload of the same file keeps the same records
// with the same counts.
#include "features/CtPetitionSystem.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

const bool s_bQuiet = dvtest::SilenceReports();

struct Kept
{
    std::string sText;
    int iTimes, iInterval, iIssued;
    bool operator==(const Kept& k) const
    {
        return sText == k.sText && iTimes == k.iTimes && iInterval == k.iInterval && iIssued == k.iIssued;
    }
};

std::vector<Kept> Records(const Nx::gm::CtPetitionSystem& kSystem)
{
    std::vector<Kept> kOut;
    for (const Nx::gm::NoticeRecord& r : kSystem.GetNotices())
        kOut.push_back({r.sText, r.iTimes, r.iInterval, r.iIssued});
    return kOut;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static dvtest::ScratchFolder s_folder("dv_fuzz_notices");
    Check(s_bQuiet && !s_folder.Path().empty());
    const std::string sFile(reinterpret_cast<const char*>(pData), uSize);
    Check(dvtest::PutFile(s_folder / "GongGao.txt", sFile));

    // No chat system: nothing is issued, the file is only read.
    Nx::gm::CtPetitionSystem kSystem(nullptr, s_folder.Path());
    const std::vector<Kept> kFirst = Records(kSystem);
    size_t uLines = 1;
    for (char c : sFile)
        uLines += c == '\n';
    Check(kFirst.size() <= uLines);
    std::set<std::string> kTexts;
    for (const Kept& k : kFirst)
    {
        Check(!k.sText.empty() && k.sText.size() <= Nx::gm::CtPetitionSystem::MAX_NOTICE_LINE);
        Check(k.sText.find(' ') == std::string::npos && k.sText.find('#') == std::string::npos);
        Check(k.iIssued == 0);
        Check(kTexts.insert(k.sText).second);
        Check(sFile.find(k.sText) != std::string::npos);
    }

    kSystem.LoadAnnouncements();
    Check(Records(kSystem) == kFirst);
    return 0;
}
