// The application of every middleware program: the entity synchronisation
// system (118) and the router system (119), three run-loop timers (sync 30,
// status 0.33 and slow 0.03 runs a second, bound from slot 0 up), the
// process's own status record, and a text console with diagnostic commands.
#pragma once

#include "App/VSvAppBase.h"
#include "Status/VSvEnProcessStatus.h"
#include "Utility/TUtString.h"

#include <vector>

class TDsRouterSystem;
class VSvEnSyncSystem;

// What the console reads and writes; the default is the terminal.
class VSvConsoleIO
{
public:
    virtual ~VSvConsoleIO() = default;
    // Non-zero when a key waits; never blocks.
    virtual int KeyWaiting();
    // One line, at most 127 bytes.
    virtual TUtString ReadLine();
    // Waits for a key.
    virtual void WaitKey();
    virtual void Write(const char* pcText);
    virtual void SetColour(int iAttribute);
};

class VSvApp : public VSvAppBase
{
public:
    explicit VSvApp(float fSystemRate);
    // The systems go; a leak of synchronised objects is logged.
    ~VSvApp() override;

    // The sync timer runs OnSyncTimer, the status timer OnStatusTimer; every
    // timer then reaches the system loop.
    void OnTimer(int iTimerID, int iSteps, float fDt) override;
    void RunSystems(int iCount, float fElapsed) override;

    virtual TUtString GetName() { return GetAppName(); }
    // Words the console does not know, lower-cased.
    virtual void OnConsoleCommand(const TUtString* pWords, int iCount) {}
    virtual void OnSyncTimer(int iTimerID, int iCount, float fDt);
    // The status record's run rate and connections; its object count only
    // for the root, whose sync system a child's timers would count again.
    virtual void OnStatusTimer(int iTimerID, int iCount, float fDt);

    // Registers the status record under (type << 16) + id (a type up to
    // 255 and an id up to 65535, asserted) and fills its identity.
    void InitProcessStatus(int iProcessStubType, int iProcessID, int iServerManagerID,
                           const TUtString& sInnerAddress);
    VSvEnProcessStatus& GetProcessStatus() { return m_kProcessStatus; }

    VSvEnSyncSystem* GetSyncSystem() const { return m_pSyncSystem; }
    TDsRouterSystem* GetRouterSystem() const { return m_pRouterSystem; }
    int GetSyncTimer() const { return m_iSyncTimer; }
    int GetStatusTimer() const { return m_iStatusTimer; }
    int GetSlowTimer() const { return m_iSlowTimer; }

    // A waiting key starts a line, which goes to ProcessConsoleCommand.
    void PollConsole();
    // Words split at blanks and ",", lower-cased; the first selects.
    void ProcessConsoleCommand(const TUtString& sLine);
    // One stub manager (none of that type: nothing), or all of this
    // application's for type 0.
    void DumpStubs(int iStubType);
    void DumpStubNames();

    // Not owned; null restores the terminal.
    void SetConsoleIO(VSvConsoleIO* pIO) { m_pConsoleIO = pIO ? pIO : &m_kTerminal; }

private:
    void _DumpManager(TDsStubManager* pManager);
    void _Help();

    int m_iSyncTimer = -1;
    int m_iStatusTimer = -1;
    int m_iSlowTimer = -1;
    VSvEnProcessStatus m_kProcessStatus;
    VSvEnSyncSystem* m_pSyncSystem;
    TDsRouterSystem* m_pRouterSystem;
    VSvConsoleIO m_kTerminal;
    VSvConsoleIO* m_pConsoleIO = &m_kTerminal;
};
