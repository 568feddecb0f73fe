#include "stages/CtUpdateManager.h"

#include "tables/ClientTables.h"
#include "base/Settings.h"
#include "basic/NxPlatform.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "platform/TerminalText.h"

#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Nx
{
namespace
{
const char* const kBlockName = "Mem_UpdateInfo";

// The label's first value of a plain configuration file; false when the file
// cannot be read.
bool ReadVersion(const std::string& sFile, const char* pcLabel, TUtString& sOut)
{
    TUtConfiguration config(false);
    if (!config._Parse(sFile.c_str(), TUtConfiguration::KIND_NAMED, nullptr))
        return false;
    sOut = "";
    config.GetValue(pcLabel, sOut);
    return true;
}

// The box's text when a game's update ends without its room: what became of
// it and where its cause is written (the patcher runs in the install folder
// and logs to its debug_out.log).
std::string UpdateFailureText(int iGameID, int iRegionID, int iPercent, const char* pcWhy)
{
    char acText[512];
    std::snprintf(
        acText, sizeof(acText),
        "更新失败！游戏 %d（房间 %d）的更新停在 %d%%：%s，原因见安装目录下更新程序的日志 debug_out.log。",
        iGameID, iRegionID, iPercent, pcWhy);
    return acText;
}
} // namespace

CtUpdateManager::CtUpdateManager(CtUpdateOwner* pOwner, std::function<uint32_t()> fnNow)
    : m_pOwner(pOwner), m_fnNow(std::move(fnNow))
{
}

CtUpdateManager::~CtUpdateManager()
{
    _ReapPatchers();
}

void CtUpdateManager::_ReapPatchers()
{
    // An ended patcher is collected, never waited for: one still running
    // when the client ends goes on by itself.
    for (Slot& slot : m_aSlots)
    {
        if (slot.pid && plat::WaitProcess(slot.pid, false, &slot.iStatus))
        {
            slot.pid = 0;
            slot.bEnded = true;
        }
    }
    std::vector<plat::ProcessId> vecRunning;
    for (plat::ProcessId pid : m_vecPatchers)
        if (!plat::WaitProcess(pid, false, nullptr))
            vecRunning.push_back(pid);
    m_vecPatchers.swap(vecRunning);
}

std::vector<plat::ProcessId> CtUpdateManager::GetRunningPatchers() const
{
    std::vector<plat::ProcessId> vecAll = m_vecPatchers;
    for (const Slot& slot : m_aSlots)
        if (slot.pid)
            vecAll.push_back(slot.pid);
    return vecAll;
}

uint32_t CtUpdateManager::_Now() const
{
    return m_fnNow ? m_fnNow() : GetCurTime();
}

bool CtUpdateManager::NeedUpdateGame(const CtWroldShowTableEntry& kEntry)
{
    if (!m_pOwner)
        return true;
    const std::string sGame = std::to_string(m_pOwner->GetGameID(kEntry));
    TUtString sExpected;
    if (!ReadVersion("../gameversion.log", ("games/" + sGame).c_str(), sExpected))
        return true;
    sExpected = sExpected.Mid(0, 32);
    TUtString sInstalled;
    if (!ReadVersion("../games/" + sGame + "/version.log", "DataVersion", sInstalled))
        return true;
    return !(sInstalled == sExpected);
}

bool CtUpdateManager::_CreateBlock()
{
    if (m_pRecords)
        return true;
    std::unique_ptr<plat::SharedMemory> pBlock(new plat::SharedMemory);
    pBlock->SetRemoveOnClose(true);
    plat::SharedMemory::Result eResult = pBlock->Create(kBlockName, BLOCK_SIZE);
    // A block left by an earlier client of this user is taken over; Map
    // refuses one of another user or one too small for the records.
    if (eResult == plat::SharedMemory::SHM_EXISTS)
        eResult = pBlock->Open(kBlockName);
    if (eResult == plat::SharedMemory::SHM_OK)
        eResult = pBlock->Map(BLOCK_SIZE);
    if (eResult != plat::SharedMemory::SHM_OK)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUpdateManager",
                  "Can not map the update block (result %d, error %d).", int(eResult), pBlock->GetError());
        return false;
    }
    m_pBlock = std::move(pBlock);
    m_pRecords = m_pBlock->GetData();
    return true;
}

bool CtUpdateManager::StartUpdate(const CtWroldShowTableEntry& kEntry)
{
    if (!m_pOwner)
        return false;
    if (!_CreateBlock())
        return false;
    const int iGameID = m_pOwner->GetGameID(kEntry);
    const int iRegionID = kEntry.GetRegionID();
    if (IsGameUpdateing(iGameID) || IsRegionUpdateing(iRegionID))
        return false;
    return _LaunchPatcher(iGameID, iRegionID);
}

bool CtUpdateManager::_LaunchPatcher(int iGameID, int iRegionID)
{
    const std::string& sPatcher = Pathes::Instance().update;
    if (sPatcher.empty() || !plat::PathExists(sPatcher.c_str()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "ERROR", "Can not find file patcher.exe !!!");
        return false;
    }
    int iSlot = -1;
    for (int i = 0; i < SLOT_COUNT && iSlot < 0; ++i)
        if (m_aSlots[i].iRegionID < 1 || m_aSlots[i].bIdle)
            iSlot = i;
    if (iSlot < 0)
        return false;
    Slot& slot = m_aSlots[iSlot];
    slot.iGameID = iGameID;
    slot.iRegionID = iRegionID;
    slot.iPercent = 0;
    slot.bIdle = false;
    slot.bFailed = false;
    slot.uTime = _Now();
    char acArgs[64];
    std::snprintf(acArgs, sizeof(acArgs), "zr/game -id %d -channel %d", iGameID, iSlot);
    // The patcher's own result does not matter: its record tells. Its end
    // is collected later, so that ended patchers do not pile up; one that
    // ends without a result in its record ends the update at once.
    _ReapPatchers();
    int iError = 0;
    slot.pid = plat::SpawnJoined(sPatcher, {sPatcher, acArgs}, "../", &iError);
    if (!slot.pid)
    {
        // The caller tells the player; the slot is not left waiting for a
        // record nobody will write.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUpdateManager",
                  "the patcher %s could not start for game %d (room %d): %s", sPatcher.c_str(), iGameID,
                  iRegionID, std::strerror(iError));
        _FreeSlot(iSlot);
        return false;
    }
    return true;
}

bool CtUpdateManager::IsRegionUpdateing(int iRegionID) const
{
    for (const Slot& slot : m_aSlots)
        if (!slot.bIdle && slot.iRegionID == iRegionID)
            return true;
    return false;
}

bool CtUpdateManager::IsGameUpdateing(int iGameID) const
{
    for (const Slot& slot : m_aSlots)
        if (!slot.bIdle && slot.iGameID == iGameID)
            return true;
    return false;
}

bool CtUpdateManager::IsUpdateing(const CtWroldShowTableEntry& kEntry)
{
    return IsRegionUpdateing(kEntry.GetRegionID()) ||
           (m_pOwner && IsGameUpdateing(m_pOwner->GetGameID(kEntry)));
}

bool CtUpdateManager::IsBusying() const
{
    for (const Slot& slot : m_aSlots)
        if (!slot.bIdle && slot.iRegionID >= 1)
            return true;
    return false;
}

int CtUpdateManager::GetDownLoadProcess(int iGameID) const
{
    for (const Slot& slot : m_aSlots)
        if (!slot.bIdle && slot.iGameID == iGameID)
            return slot.iPercent;
    return -1;
}

void CtUpdateManager::OnUpdateTimer(int iTimerIndex, int /*iTicks*/, float /*fElapsed*/)
{
    _ReapPatchers();
    _Poll();
    if (!IsBusying() && m_pOwner)
        m_pOwner->KillTimer(iTimerIndex);
}

void CtUpdateManager::_Poll()
{
    if (!m_pRecords || !m_pOwner)
        return;
    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        Slot& slot = m_aSlots[i];
        if (slot.bIdle)
            continue;
        const uint32_t uNow = _Now();
        // A patcher writes its record before it ends: once it has been seen
        // to end, the record read now is its last word.
        const uint8_t* pRecord = m_pRecords + RECORD_SIZE * i;
        const uint32_t uGame = plat::LoadShared32(pRecord);
        const uint32_t uPercent = plat::LoadShared32(pRecord + 4);
        const bool bFailed = ((plat::LoadShared32(pRecord + 8) >> 8) & 0xFF) != 0;
        // Any process of the user can write the block: a percent out of range
        // is no progress.
        if (uGame == uint32_t(slot.iGameID) && uPercent <= 100 &&
            (int32_t(uPercent) != slot.iPercent || bFailed))
        {
            slot.uTime = uNow;
            slot.iPercent = int32_t(uPercent);
            slot.bFailed = bFailed;
            m_pOwner->UpdateDownloadProgress(slot.iGameID, slot.iPercent);
        }
        if (slot.iPercent == 100)
        {
            const int iRegionID = slot.iRegionID;
            _FreeSlot(i);
            _FreeRecord(i);
            m_pOwner->EnterRegion(iRegionID);
            return;
        }
        if (slot.bFailed)
        {
            // The record holds only the flag: the box names the game, the
            // room and how far it got; the patcher's log holds the cause.
            _GiveUp(i, "the patcher reported a failure", "更新程序报告了失败");
        }
        else if (slot.bEnded)
        {
            // A missing configuration, a refused command line or a crash:
            // nothing will write the record any more.
            char acWhy[96];
            std::snprintf(acWhy, sizeof(acWhy), "the patcher ended with status %d without reporting a result",
                          slot.iStatus);
            _GiveUp(i, acWhy, "更新程序没有报告结果就结束了");
        }
        else if (uNow - slot.uTime > uint32_t(STALL_MS))
        {
            std::fputs((plat::TerminalText("下载超时") + "\n").c_str(), stdout);
            std::fflush(stdout);
            _GiveUp(i, "the patcher wrote nothing for 60 s, the update was given up",
                    "更新程序 60 秒没有消息，这次更新已放弃");
        }
    }
}

void CtUpdateManager::_GiveUp(int i, const char* pcLogWhy, const char* pcBoxWhy)
{
    const Slot& slot = m_aSlots[i];
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUpdateManager::_Poll() Error !",
              "the update of game %d for room %d failed at %d%%: %s (its log, debug_out.log in the install "
              "folder, says why)",
              slot.iGameID, slot.iRegionID, slot.iPercent, pcLogWhy);
    m_pOwner->ShowMsgBox(MsgBoxRequest::Notice(
        UpdateFailureText(slot.iGameID, slot.iRegionID, slot.iPercent, pcBoxWhy), "  提示"));
    _FreeSlot(i);
    _FreeRecord(i);
}

void CtUpdateManager::_FreeSlot(int i)
{
    // A patcher still running is collected when it ends.
    if (m_aSlots[i].pid)
        m_vecPatchers.push_back(m_aSlots[i].pid);
    m_aSlots[i] = Slot();
}

void CtUpdateManager::_FreeRecord(int i)
{
    uint8_t* pRecord = m_pRecords + RECORD_SIZE * i;
    plat::StoreShared32(pRecord, 0);
    plat::StoreShared32(pRecord + 4, 0);
    // done 1, failed 0, the two spare bytes 0
    plat::StoreShared32(pRecord + 8, 1);
}
} // namespace Nx
