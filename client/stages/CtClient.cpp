#include "stages/CtClient.h"

#include "base/ClientEngine.h"
#include "gamescene/ClientScene.h"
#include "base/ClientUI.h"
#include "base/MsgBoxBindings.h"
#include "stages/CtControl.h"
#include "stages/CtStage.h"
#include "stages/CtUpdateManager.h"
#include "base/TimeManager.h"
#include "base/Settings.h"
#include "features/GoodsListMemo.h"
#include "features/RoomPanels.h"
#include "gamescene/StageScene.h"
#include "player/PlayerHost.h"
#include "tables/TableCenter.h"
#include "features/CtUserDB.h"
#include "platform/FileSystem.h"
#include "platform/NamedLock.h"
#include "platform/Registry.h"
#include "platform/UrlOpener.h"
#include "core/NxCore.h"
#include "window/NxIWindow.h"
#include "scene/NxCamera.h"

#include "Utility/TUtMD5.h"
#include "Utility/TUtReport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

Nx::CtClient* gClient = nullptr;

namespace Nx
{
namespace
{
// The one-client-per-user lock.
const char* const kInstanceLock = "VdHRhyu";

// A client.ini larger than this is not ours.
const std::streamsize kMaxIniBytes = plat::REGISTRY_FILE_LIMIT;

bool ReadSmallFile(const std::string& sPath, std::string& rsText)
{
    std::ifstream kFile(sPath, std::ios::binary);
    if (!kFile)
        return false;
    rsText.assign(std::istreambuf_iterator<char>(kFile.rdbuf()), std::istreambuf_iterator<char>());
    if (std::streamsize(rsText.size()) > kMaxIniBytes)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::GetSpnumber() warning",
                  "%s is larger than %ld bytes; it is not read.", sPath.c_str(), long(kMaxIniBytes));
        return false;
    }
    return true;
}

// The players' host while the program has a client: its current stage and
// its UI system.
class ClientPlayerHost : public PlayerHost
{
public:
    VSvCtClient* GetCurrentStage() override { return gClient ? gClient->GetStage() : nullptr; }
    void RefreshRoomMoney() override
    {
        RoomPanels* pPanels = gClient ? gClient->GetRoomPanels() : nullptr;
        if (pPanels == nullptr)
            return;
        pPanels->RefreshItemBagMoney();
        pPanels->RefreshMarketMoney();
        pPanels->RefreshBankMoney();
    }
    void CloseProgress() override
    {
        if (ClientUI* pUI = UI())
            pUI->CloseProgress(0);
    }
    void ShowMsgBox(const char* pcContent, const char* pcTitle, bool bModal, int iKey, int iButtons,
                    int iIcon) override
    {
        ClientUI* pUI = UI();
        if (pUI == nullptr)
            return;
        MsgBoxRequest kBox;
        kBox.sContent = pcContent;
        kBox.sTitle = pcTitle;
        kBox.bModal = bModal;
        kBox.iKey = iKey;
        kBox.iButtons = iButtons;
        kBox.iIcon = iIcon;
        pUI->ShowMsgBox(kBox);
    }

private:
    static ClientUI* UI() { return gClient ? gClient->GetUISystem() : nullptr; }
};

ClientPlayerHost g_kClientPlayerHost;

// The leading decimal number as the profile readers take it: blanks, a sign,
// digits; anything else ends it (no digits: 0).
int ProfileInt(const std::string& sValue)
{
    const long lValue = std::strtol(sValue.c_str(), nullptr, 10);
    if (lValue > INT32_MAX || lValue < INT32_MIN)
        return 0;
    return int(lValue);
}
} // namespace

void CtClient::SetWindowTitle(const std::string& sTitle)
{
    if (IWindow* pWindow = GetWindow())
        if (!sTitle.empty())
            pWindow->SetTitle(String(sTitle.c_str()));
}

std::string CtClient::StageTitle(int iStageCode, int iRegionID)
{
    const std::string sPrefix = "Casual Games - ";
    switch (iStageCode)
    {
    case STAGE_LOGIN:
        return sPrefix + "Login";
    case STAGE_LOBBY:
        return sPrefix + "Lobby";
    case STAGE_REGION:
        return sPrefix + "Room " + std::to_string(iRegionID);
    default:
        return std::string();
    }
}

CtClient::CtClient(std::unique_ptr<ClientEngine> pEngine)
    : m_pEngine(std::move(pEngine)), m_pGoodsListMemo(std::make_shared<market::GoodsListMemo>())
{
    SetClientPlayerHost(&g_kClientPlayerHost);
    if (Option::Instance().single)
    {
        m_pInstanceLock.reset(new plat::NamedLock(kInstanceLock));
        if (!m_pInstanceLock->TryLock())
        {
            const int iError = m_pInstanceLock->GetError();
            const std::string sWhy =
                iError == 0 ? "another client is running (it holds " + m_pInstanceLock->GetPath() + ")"
                            : "the one-client lock " + m_pInstanceLock->GetPath() +
                                  " cannot be opened: " + plat::ErrorText(iError);
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtClient:", "%s: this one ends.",
                      sWhy.c_str());
            // Whoever started it sees why nothing opened, and the status says it failed.
            std::fprintf(stderr, "client.exe: %s: this one ends (option.single = false allows more)\n",
                         sWhy.c_str());
            EndRun(-1);
        }
    }
}

CtClient::~CtClient()
{
    // The stage still held, and one the quit code detached, go first (before
    // what their scenes use) and without leaving: no script hook runs. The
    // editor and the UI let their script state go first: their listeners
    // live in it.
    if (m_pDebugEditor)
        m_pDebugEditor->SetScriptState(nullptr);
    if (m_pUI)
        m_pUI->SetScriptState(nullptr);
    if (m_pStage)
    {
        RemoveChildApp(m_pStage.get());
        m_pStage.reset();
    }
    m_pQuitStage.reset();
    if (m_pUI)
        m_pUI->ClearRoot();
    if (m_pEngine)
    {
        m_pEngine->ReleaseSounds();
        m_pEngine->ReleaseGraphicsResources();
        m_pEngine->DeleteCore();
    }
    if (GetScriptUI() == m_pUI.get())
        SetScriptUI(nullptr);
    m_pRoomPanels = nullptr;
    m_pUI.reset();
    if (m_pEngine)
    {
        m_pEngine->DeleteGraphics();
        m_pEngine->DeleteAudio();
        m_pEngine->DeleteWindow();
    }
    m_pDebugEditor.reset();
    m_pTables.reset();
    m_pUpdateManager.reset();
    m_pUserDB.reset();
    m_pInstanceLock.reset();
}

bool CtClient::Initialize()
{
    TMnWinApp::Initialize();
    m_pEngine->CreateWindow();
    m_pEngine->CreateGraphics();
    m_pEngine->CreateAudio();
    m_pUI = m_pEngine->CreateUISystem();
    // The panels are the UI system's own business: the core's interface
    // knows none, so the client asks whether this UI has them.
    m_pRoomPanels = dynamic_cast<RoomPanels*>(m_pUI.get());
    SetScriptUI(m_pUI.get());
    m_pEngine->CreateCore(m_pUI.get());
    m_pDebugEditor = MakeDebugEditor();
    m_pUpdateManager.reset(new CtUpdateManager(this));
    m_pTables = m_pEngine->CreateTableCenter();
    if (!m_pTables || !m_pTables->Load(Pathes::Instance().table.c_str(), GetSpnumber()))
    {
        // The tables come from the update server: a broken set ends the
        // client with a log line, not an assertion.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtClient::Initialize() error",
                  "TableCenter Initialize error! (table folder \"%s\")", Pathes::Instance().table.c_str());
        return false;
    }
    if (m_iStageCode != STAGE_LOGIN)
        m_iPendingStageCode = STAGE_LOGIN;
    m_iFrameTimer = AddTimer(float(FRAME_RATE), nullptr, FRAME_CATCH_UP, true);
    SetSystemLoopRate(float(SYSTEM_LOOP_RATE));
    return true;
}

void CtClient::OnTimer(int iTimerID, int iSteps, float fDt)
{
    if (iTimerID == m_iFrameTimer && iTimerID >= 0)
    {
        _StageTranslation();
        // Pages opened from panels and scripts leave their opener behind
        // until it is collected.
        _CollectPageOpeners();
        if (m_pUI)
            m_pUI->OnFrame();
        _StageFrame(iSteps, fDt);
    }
    else if (iTimerID == m_iUpdateTimer && iTimerID >= 0 && m_pUpdateManager)
        m_pUpdateManager->OnUpdateTimer(iTimerID, iSteps, fDt);
    RunOnce(iTimerID, iSteps, fDt);
}

void CtClient::_StageFrame(int iSteps, float fDt)
{
    if (!m_pStage)
        return;
    m_pStage->Update(iSteps, fDt);
    ClientScene* pScene = m_pStage->GetScene(nullptr);
    Camera* pCamera = pScene ? pScene->GetCamera() : nullptr;
    bool bDrawn;
    if (pCamera)
        bDrawn = m_pEngine->Frame(pCamera);
    else
    {
        Camera kDefault;
        bDrawn = m_pEngine->Frame(&kDefault);
    }
    // A window never made stops nothing; one that was there and is gone ends the loop.
    if (!bDrawn && m_pEngine->IsWindowGone())
        SetQuit(true);
}

void CtClient::_StageTranslation()
{
    const int iCode = m_iPendingStageCode;
    if (iCode == STAGE_GAME_ENDING)
    {
        m_iPendingStageCode = STAGE_QUIT;
        return;
    }
    if (iCode == STAGE_UNSPECIFIED)
        return;
    // Scripts may ask for any number: a code without a stage is refused and
    // the current stage stays.
    if (iCode != STAGE_QUIT && !HasStageMaker(iCode))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::_StageTranslation() warning",
                  "Stage code %d has no stage: the switch is refused.", iCode);
        m_iPendingStageCode = STAGE_UNSPECIFIED;
        return;
    }
    if (m_pStage)
        RemoveChildApp(m_pStage.get());
    // The old stage stays current while the new one is made.
    std::unique_ptr<CtStage> pMade = iCode == STAGE_QUIT ? nullptr : MakeStage(iCode);
    std::unique_ptr<CtStage> pOld = std::move(m_pStage);
    if (iCode == STAGE_QUIT)
    {
        m_pQuitStage = std::move(pOld);
        SetQuit(true);
    }
    m_iPreviousStageCode = m_iStageCode;
    m_iStageCode = iCode;
    m_pStage = std::move(pMade);
    if (CtStage* pNew = m_pStage.get())
    {
        AddChildApp(pNew);
        // Each stage names itself in the window's title before its script
        // runs (which may name it otherwise); a room once it knows its region.
        if (iCode != STAGE_REGION)
            SetWindowTitle(StageTitle(iCode, 0));
        if (pOld)
            pOld->Leave();
        if (!pNew->Initialize())
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtClient::_StageTranslation() error",
                      "Current stage: %s initial fail!!", pNew->GetAppName().GetBuffer());
        // The old stage still lives: the new one may take its connections over.
        if (pOld)
            pNew->Enter(pOld.get());
    }
    pOld.reset();
    m_iPendingStageCode = STAGE_UNSPECIFIED;
}

Player* CtClient::GetMainPlayer() const
{
    return m_pStage ? m_pStage->GetMainPlayer() : nullptr;
}

ClientScene* CtClient::LoadScene(const char* pcName)
{
    return m_pStage ? m_pStage->LoadScene(pcName) : nullptr;
}

ClientScene* CtClient::GetScene(const char* pcName) const
{
    return m_pStage ? m_pStage->GetScene(pcName) : nullptr;
}

int CtClient::GetWorldTime() const
{
    if (!m_pStage || !m_pStage->GetTimeManager())
        return 0;
    const uint64_t ulSeconds =
        uint64_t(m_pStage->GetTimeManager()->GetWorldTime() / TimeManager::TICKS_PER_SECOND);
    return int(int32_t(uint32_t(ulSeconds)));
}

void CtClient::SetNextStage(int iCode)
{
    if (m_pStage && iCode == m_iStageCode)
        return;
    m_iPendingStageCode = iCode;
}

void CtClient::SetAccount(const TUtString& sAccount, const TUtString& sPassword)
{
    m_sAccount = sAccount;
    m_sPassword = sPassword;
    m_pGoodsListMemo->Forget();
}

bool CtClient::OpenUserDatabase()
{
    if (!m_pUserDB)
        m_pUserDB.reset(new CtUserDB());
    else
        m_pUserDB->Close();
    return m_pUserDB->Initialize(m_sAccount);
}

void CtClient::OnCloseRequest(bool bQuit)
{
    if (m_pStage && m_pStage->OnCloseRequest(bQuit))
        return;
    SetQuit(bQuit);
}

void CtClient::EndRun(int iExitCode)
{
    m_iExitCode = iExitCode;
    SetQuit(true);
}

TUtString CtClient::Md5Hex(const TUtString& sText)
{
    return TUtString(TUtMd5Hex(sText.GetBuffer(), size_t(sText.GetLength())).c_str());
}

TUtString CtClient::GetCookie()
{
    TUtString sText;
    sText.Format("%s_%s_%d", m_sAccount.GetBuffer(), Md5Hex(m_sPassword).GetBuffer(), m_iCookie);
    const TUtString sCookie = Md5Hex(sText);
    // The cookie is a login credential: only that one was made is logged.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "login cookie computed.");
    return sCookie;
}

int CtClient::GetSpnumber() const
{
    int iNumber = 0;
    std::string sText;
    std::string sValue;
    if (ReadSmallFile(Pathes::Instance().config + "client.ini", sText) &&
        plat::FindRegistryValue(sText, "Section", "Spnumber", sValue))
        iNumber = ProfileInt(sValue);
    return iNumber != 0 ? iNumber : Option::Instance().spnumber;
}

IWindow* CtClient::GetWindow() const
{
    return m_pEngine ? m_pEngine->GetWindow() : nullptr;
}

IGraphics* CtClient::GetGraphics() const
{
    return m_pEngine ? m_pEngine->GetGraphics() : nullptr;
}

IAudio* CtClient::GetAudio() const
{
    return m_pEngine ? m_pEngine->GetAudio() : nullptr;
}

std::unique_ptr<ClientDebugEditor> CtClient::MakeDebugEditor()
{
    CtControl::Engine kEngine;
    kEngine.pCore = m_pEngine->GetCore();
    kEngine.pUI = m_pUI.get();
    kEngine.pWindow = m_pEngine->GetWindow();
    kEngine.pGraphics = m_pEngine->GetGraphics();
    kEngine.pAudio = m_pEngine->GetAudio();
    CtControl::Client kClient;
    kClient.fnDebug = [] { return Option::Instance().debug; };
    kClient.fnCloseRequest = [this] { OnCloseRequest(true); };
    kClient.fnScene = [this]() -> CtScene*
    {
        StageScene* pScene = dynamic_cast<StageScene*>(GetScene(nullptr));
        return pScene ? &pScene->GetScene() : nullptr;
    };
    kClient.fnEffects = [this] { return m_pStage ? m_pStage->GetSfxSystem() : nullptr; };
    kClient.fnMakePanel = GetDebugPanelMaker();
    return std::unique_ptr<ClientDebugEditor>(new CtControl(kEngine, kClient));
}

void CtClient::SetDebugEditor(std::unique_ptr<ClientDebugEditor> pEditor)
{
    // The editor going may have bound the core's input hooks to itself.
    if (Core* pCore = m_pEngine ? m_pEngine->GetCore() : nullptr)
    {
        pCore->ClearInputHooks();
    }
    m_pDebugEditor = std::move(pEditor);
}

bool CtClient::IsKeyDown(uint16_t uKey, bool bFromUI) const
{
    if (bFromUI)
        return m_pUI && m_pUI->IsKeyDown(uKey);
    return m_pEngine && m_pEngine->IsKeyDown(uKey);
}

Vector2i CtClient::GetMousePos(bool bFromUI) const
{
    if (bFromUI)
        return m_pUI ? m_pUI->GetMousePos() : Vector2i();
    return m_pEngine ? m_pEngine->GetMousePos() : Vector2i();
}
} // namespace Nx
