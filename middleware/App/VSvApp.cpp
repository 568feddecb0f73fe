/*
 * Builds the middleware application on VSvAppBase: the constructor registers an entity sync system
 * and a router system and adds three timers, whose ids OnTimer uses to pick a handler before every
 * tick reaches RunOnce. The status timer refreshes a process status record that InitProcessStatus
 * registers under a packed key, and the destructor detaches that record from the sync system
 * before deleting the systems. A console, polled without blocking, reads a line through a
 * replaceable VSvConsoleIO, splits it into lower-cased words and either runs a built-in diagnostic
 * or hands the words to OnConsoleCommand.
 */
#include "App/VSvApp.h"

#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStubManager.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Stubs/VSvStub.h"
#include "Sync/TScSyncBase.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtProcess.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTokenizer.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <cmath>
#include <cstdio>

namespace
{
const float kSyncTimerRate = 30.0f;
const float kStatusTimerRate = 0.33f;
const float kSlowTimerRate = 0.03f;
const float kEntitySyncPeriod = 0.2f;
// Longest frame interval the console sets: a larger one would stall the loop.
const float kMaxFrameInterval = 10.0f;
const int kInputColour = 96;
const int kNormalColour = 7;

// Index 0 to 4 gives a stub state's name; any other value, negative ones included, gives Unknown.
const char* StateName(int iState)
{
    static const char* const s_apcNames[] = {"Disconnected", "Connecting", "Connecting Wait", "Connected",
                                             "Running"};
    return iState >= 0 && iState < 5 ? s_apcNames[iState] : "Unknown";
}

// The text goes in as a %s argument, so percent signs in it are printed rather than read as format
// directives.
void LogText(const TUtString& sText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", sText.GetBuffer());
}
} // namespace

// These are the terminal defaults; SetConsoleIO can put another VSvConsoleIO in their place.
int VSvConsoleIO::KeyWaiting()
{
    return TUtKbHit();
}

TUtString VSvConsoleIO::ReadLine()
{
    return TUtReadLine();
}

void VSvConsoleIO::WaitKey()
{
    TUtGetCh();
}

void VSvConsoleIO::Write(const char* pcText)
{
    std::fputs(pcText, stdout);
    std::fflush(stdout);
}

void VSvConsoleIO::SetColour(int iAttribute)
{
    plat::SetConsoleTextAttribute(stdout, iAttribute);
}

// The systems are registered before the timers are added; each timer id is kept so OnTimer can
// tell the ticks apart.
VSvApp::VSvApp(float fSystemRate) : VSvAppBase(nullptr, fSystemRate)
{
    m_pSyncSystem = new VSvEnSyncSystem(kEntitySyncPeriod);
    RegisterSystem(m_pSyncSystem);
    m_pRouterSystem = new TDsRouterSystem();
    RegisterSystem(m_pRouterSystem);
    m_iSyncTimer = AddTimer(kSyncTimerRate, nullptr, 3, true);
    m_iStatusTimer = AddTimer(kStatusTimerRate, nullptr, 3, true);
    m_iSlowTimer = AddTimer(kSlowTimerRate, nullptr, 3, true);
}

VSvApp::~VSvApp()
{
    // The record outlives the sync system: it must not keep a pointer to it.
    m_kProcessStatus.Unregister();
    m_kProcessStatus.SetSyncSystem(nullptr);
    UnregisterSystem(m_pSyncSystem);
    delete m_pSyncSystem;
    m_pSyncSystem = nullptr;
    UnregisterSystem(m_pRouterSystem);
    delete m_pRouterSystem;
    m_pRouterSystem = nullptr;
    // Counted after both systems are deleted; more than one living sync object is logged as a
    // warning.
    const int iLiving = TScSyncSystem::GetSyncObjectCount();
    if (iLiving > 1)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "OnAppTerminal", "SyncObject count %d",
                  iLiving);
}

void VSvApp::OnTimer(int iTimerID, int iSteps, float fDt)
{
    if (iTimerID == m_iSyncTimer)
        OnSyncTimer(iTimerID, iSteps, fDt);
    else if (iTimerID == m_iStatusTimer)
        OnStatusTimer(iTimerID, iSteps, fDt);
    // Every timer, including the slow one and any unknown id, reaches RunOnce after its own
    // handler.
    RunOnce(iTimerID, iSteps, fDt);
}

void VSvApp::RunSystems(int iCount, float fElapsed)
{
    VSvAppBase::RunSystems(iCount, fElapsed);
}

void VSvApp::OnSyncTimer(int /*iTimerID*/, int iCount, float fDt)
{
    if (m_pSyncSystem)
        m_pSyncSystem->SyncProcess(iCount, fDt);
}

void VSvApp::OnStatusTimer(int /*iTimerID*/, int /*iCount*/, float /*fDt*/)
{
    m_kProcessStatus.m_fRPS = GetRunRate();
    m_kProcessStatus.m_iConnections = TDsApp::GetAllStubCount();
    if (GetParentApp() == nullptr && m_pSyncSystem)
        m_kProcessStatus.m_iObjects = m_pSyncSystem->GetSyncBaseCount();
}

void VSvApp::InitProcessStatus(int iProcessStubType, int iProcessID, int iServerManagerID,
                               const TUtString& sInnerAddress)
{
    TUT_ASSERT(iProcessStubType <= 255);
    TUT_ASSERT(iProcessID <= 65535);
    // A type of 3 and an id of 12 give (3 << 16) + 12 = 196620, and the same key is kept as the
    // process type id.
    const int iKey = (iProcessStubType << 16) + iProcessID;
    m_kProcessStatus.SetSyncSystem(m_pSyncSystem);
    m_kProcessStatus.Register(iKey);
    m_kProcessStatus.m_sName = GetName();
    m_kProcessStatus.m_iProcessTypeID = iKey;
    m_kProcessStatus.m_iServerManagerID = iServerManagerID;
    m_kProcessStatus.m_sInnerAddr = sInnerAddress;
}

void VSvApp::PollConsole()
{
    // Without a waiting key the poll returns at once, so calling it from the loop never blocks on
    // input.
    if (!m_pConsoleIO->KeyWaiting())
        return;
    // The input colour is set only for the read, so output after it is back in the normal colour.
    m_pConsoleIO->SetColour(kInputColour);
    const TUtString sLine = m_pConsoleIO->ReadLine();
    m_pConsoleIO->SetColour(kNormalColour);
    ProcessConsoleCommand(sLine.GetLower());
}

void VSvApp::ProcessConsoleCommand(const TUtString& sLine)
{
    std::vector<TUtString> kWords;
    TUtTokenizer kTokens(sLine, ",");
    TUtString sToken;
    while (kTokens.NextToken(sToken))
        if (sToken != ",")
            kWords.push_back(sToken.GetLower());
    if (kWords.empty())
        return;
    // The first word selects the command; an unknown one passes all the words, itself included, to
    // OnConsoleCommand.
    const TUtString& sCommand = kWords[0];
    // The word count decides some forms: dumpstubs with no second word dumps type 0, meaning every
    // manager of this application, and int needs exactly one value.
    const int iCount = int(kWords.size());
    if (sCommand == "help")
        _Help();
    else if (sCommand == "route" || sCommand == "routei")
        LogText(m_pRouterSystem->Dump(sCommand == "routei", true));
    else if (sCommand == "exit")
        GetRootApp()->SetQuit(true);
    else if (sCommand == "dumprps")
        ReportFps();
    else if (sCommand == "dumpstubs")
        DumpStubs(iCount > 1 ? kWords[1].ToInt() : 0);
    else if (sCommand == "int" && iCount == 2)
    {
        const float fInterval = kWords[1].ToFloat();
        // NaN, infinities, negatives and anything above 10 s are refused: int 0.5 sets a
        // half-second interval, while int 20 only logs a warning.
        if (std::isfinite(fInterval) && fInterval >= 0.0f && fInterval <= kMaxFrameInterval)
            SetFrameInterval(fInterval);
        else
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "int",
                      "%s is not a frame interval (0..%g s)", kWords[1].GetBuffer(),
                      double(kMaxFrameInterval));
    }
    else if (sCommand == "dumpnumsyncstub")
    {
        TUtString sText;
        m_pSyncSystem->DumpSyncStubCount(sText);
        LogText(sText);
    }
    else if (sCommand == "dumpsyncstub")
        m_pSyncSystem->DumpSyncStubs();
    else if (sCommand == "dumpsyncbase")
        m_pSyncSystem->DumpSyncBases();
    else if (sCommand == "dumpstubname")
        DumpStubNames();
    else
        OnConsoleCommand(kWords.data(), iCount);
}

void VSvApp::_Help()
{
    // The help text is a per-application file, ../txt/ plus GetName() plus .txt, resolved through
    // the platform's data path.
    const TUtString sPath = TUtString("../txt/") + GetName() + ".txt";
    const std::string sResolved = plat::ResolveDataPath(sPath.GetBuffer());
    std::FILE* pFile = std::fopen(sResolved.c_str(), "r");
    if (pFile == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "help~", "%s not found", sPath.GetBuffer());
        return;
    }
    char acLine[128];
    // Lines longer than the 128-byte buffer arrive in several pieces, written one after another,
    // so the output is unchanged.
    while (std::fgets(acLine, sizeof(acLine), pFile))
        m_pConsoleIO->Write(acLine);
    std::fclose(pFile);
    // Blocks until a key is pressed once the whole file is written.
    m_pConsoleIO->WaitKey();
}

void VSvApp::_DumpManager(TDsStubManager* pManager)
{
    // Stubs are listed in the manager's local-id order.
    const std::vector<TDsStub*> kStubs = pManager->GetStubsByLocalID();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "\nStubManager Type [%d] Number of Stubs [%d]",
              pManager->GetStubType(), int(kStubs.size()));
    for (TDsStub* pStub : kStubs)
    {
        TUtString sWhere;
        sWhere.Format("%s  ", pStub->GetStubName());
        // Only a standard stub has a remote address to show; any other class is shown as Virtual.
        if (pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_STD)
            sWhere += static_cast<TDsStdStub*>(pStub)->GetRemoteAddress().ToString();
        else
            sWhere += "Virtual";
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "StubType:%d StubID:%d, StubStatus %s %s",
                  pStub->GetStubType(), pStub->StubID(), StateName(pStub->StubState()), sWhere.GetBuffer());
    }
}

void VSvApp::DumpStubs(int iStubType)
{
    if (iStubType != 0)
    {
        if (TDsStubManager* pManager = FindStubManager(iStubType))
            _DumpManager(pManager);
        return;
    }
    // This application's own managers, ascending stub type.
    for (int iType = TDS_MIN_STUB_TYPE; iType <= 255; ++iType)
    {
        TDsStubManager* pManager = FindStubManager(iType);
        // Managers found for a type but owned by another application are skipped.
        if (pManager && pManager->GetParentApp() == this)
            _DumpManager(pManager);
    }
}

void VSvApp::DumpStubNames()
{
    int iCount = 0;
    // The table's length comes back through iCount; each entry's type and name are logged on one
    // line.
    const VSvStubTypeInfo* pTable = VSvGetStubTypeTable(iCount);
    for (int i = 0; i < iCount; ++i)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%d %s", pTable[i].iType, pTable[i].pcName);
}
