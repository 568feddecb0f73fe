// The application bases of every middleware program. VSvAppBase adds the
// middleware's system messages to the framework's application: disconnect
// requests with their reason texts, the echo (a probe that comes back to its
// sender), the remote-address query, the shutdown request, the log message,
// and the rule that gives a hand-shaken stub its id and runs it.
//
// VSvMain and VSvWinMain are the middleware's main objects for console and
// windowed programs; they add nothing but their type.
#pragma once

#include "Main/TMnApp.h"
#include "Main/TMnMain.h"
#include "Main/TMnWinMain.h"
#include "Utility/TUtString.h"

#include <set>

class TDsStub;

// The edition of the middleware library in this build: 0, the general one.
int GetLibraryEdition();

class VSvAppBase : public TMnApp
{
    TDS_DECLARE_MSG_MAP(VSvAppBase, TMnApp)
public:
    // Sets the system loop rate, merges the middleware's system-message
    // factory and switches the run loop's periodic statistics off.
    VSvAppBase(TDsApp* pParentApp, float fSystemRate);
    ~VSvAppBase() override;

    virtual int GetAppKind() const { return 0; }
    // 474: hands the request's id and reason to OnDisconnectReason.
    virtual void OnDisconnectReq(TDsMsg* pMsg, TDsStub* pStub);
    // Logs the reason's text as a warning.
    virtual void OnDisconnectReason(int iID, int iReason, TDsStub* pStub);
    // A virtual stub has learnt its address as its peer sees it.
    virtual void OnRemoteAddress(TDsStub* pStub) {}
    virtual void OnEchoReply(TDsStub* pStub, int iEchoMs) {}
    // An accepted shutdown request, before the loop is told to stop.
    virtual void OnShutdownProcess(bool bExit) {}

    // Sends reliably; 0 without a stub, else the stub's answer.
    int SendToStub(TDsMsg* pMsg, TDsStub* pStub);
    // An echo stamped now; sent with 2 bounces it comes back once.
    int SendEcho(TDsStub* pStub, int iBounces, const TUtString& sText);
    int SendLog(TDsStub* pStub, int iA, int iB, int iC, int iD, int iE, const TUtString& sText);

    // Gives a hand-shaken stub the id its peer announced and runs it. An
    // older stub of the same type under that id (searched in pSearchApp when
    // given) is told "Duplicate Connection" and goes with bReplaceOld;
    // without it the new stub goes and the answer is false. The stub already
    // running under the id answers true and nothing changes. An id of 0,
    // another id for a stub that has one, or a stub that is not hand-shaken
    // is refused: logged, the stub disconnected with reason 0, false.
    bool ActivateStub(int iID, TDsStub* pStub, bool bReplaceOld, TDsApp* pSearchApp = nullptr);

    // The measured runs per second of the system-loop timer.
    float GetRunRate();
    // The application whose Run loops: the top of the parent chain.
    TDsApp* GetRootApp();

    // A shutdown request with its exit flag stops the whole program, so it
    // is honoured only from stubs of the types named here; none by default.
    void AllowShutdownFrom(int iStubType) { m_kShutdownStubTypes.insert(iStubType); }
    bool IsShutdownAllowedFrom(int iStubType) const { return m_kShutdownStubTypes.count(iStubType) != 0; }

protected:
    void RegisterMsgFunctions() override;
    void OnRecvQueryRemoteAddress(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRemoteAddress(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvEcho(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvShutdownProcess(TDsMsg* pMsg, TDsStub* pStub);

private:
    // Logs the refusal and disconnects the stub with reason 0; false.
    bool _RefuseActivation(TDsStub* pStub, int iID, const char* pcWhy);

    std::set<int> m_kShutdownStubTypes;
};

class VSvMain : public TMnMain
{
public:
    explicit VSvMain(TMnVersion kVersion) : TMnMain(kVersion) {}
};

class VSvWinMain : public TMnWinMain
{
public:
    VSvWinMain(TMnVersion kVersion, const char* pcClassName) : TMnWinMain(kVersion, pcClassName) {}
};
