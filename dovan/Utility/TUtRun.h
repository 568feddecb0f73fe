// The main loop: Run paces frames at a target rate and every frame calls Tick,
// which pumps the window events and ticks eight fixed-rate timer slots. A slot
// fires at most once a frame and tells its callee how many of its periods have
// passed since its previous firing (capped at its step limit) and the real
// time that has passed.
#pragma once

#include "Utility/TUtTimer.h"

class TUtRun;
class TUtString;

#define TUT_RUN_MAXTIMERS 8

// (timer id, steps, dt)
typedef void TUtRunTimerCallback(int iTimerID, int iSteps, float fDt);

// Takes every waiting window event and dispatches it; returns true when one of
// them asked the program to quit. The window layer installs it.
typedef bool (*TUtMessagePump)(void* pContext);

class TUtRunTimer
{
public:
    TUtRunTimer(TUtRun* pRun, int iID);
    virtual ~TUtRunTimer() {}

    // Binding a bound slot is a programming error: logged, then asserted.
    void Bind(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps);
    // Binds without looking whether the slot is in use.
    void Rebind(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps);
    // Restarts both clocks now with the next firing fDue seconds ahead.
    void Restart(float fDue, bool bResetRate);
    void Tick();
    void Unbind();

    void SetEnabled(bool bEnabled);
    void SetAlwaysOn(bool bAlwaysOn);

    bool IsBound() const { return m_bBound; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsAlwaysOn() const { return m_bAlwaysOn; }
    bool IsStarted() const { return m_bStarted; }
    float GetRate() const { return m_fRate; }
    float GetPeriod() const { return m_fPeriod; }
    float GetMeasuredRate() const { return m_fMeasuredRate; }
    int GetStepLimit() const { return m_iStepLimit; }
    int GetRebaseLimit() const { return m_iRebaseLimit; }
    float GetDueTime() const { return m_fDue; }
    unsigned GetFiringCount() const { return m_uFirings; }
    int GetID() const { return m_iID; }

private:
    TUtTimer m_kGeneral;
    TUtFastTimer m_kFast;
    const int m_iID;
    int m_iStepLimit;
    int m_iRebaseLimit;
    float m_fRate;
    float m_fPeriod;
    float m_fLastFiring;
    float m_fDue;
    unsigned m_uFirings;
    float m_fMeasuredRate;
    TUtRunTimerCallback* m_pfnCallback;
    TUtRun* m_pRun;
    bool m_bBound;
    bool m_bEnabled;
    bool m_bAlwaysOn;
    bool m_bStarted;
};

class TUtRun
{
public:
    TUtRun();
    virtual ~TUtRun();
    TUtRun(const TUtRun&) = delete;
    TUtRun& operator=(const TUtRun&) = delete;

    // Writes the measured rates of the enabled slots to the log.
    virtual void ReportFps();
    // Runs frames at fFps (back to back for 0 or less) until the quit flag is set.
    virtual void Run(float fFps = 60.0f, bool bUseFastTimer = false);
    // Called by the firing of a slot bound without a callback.
    virtual void OnTimer(int iTimerID, int iSteps, float fDt);
    // One frame: the window events when bPumpMessages, then slots 0 to 7.
    virtual void Tick(bool bPumpMessages);

    // Binds the first free slot, from slot 0 up when bFromLow, else from slot 7
    // down; returns its index, or -1 when all eight are bound.
    int AddTimer(float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps, bool bFromLow);
    // Re-times a slot whether it is bound or not; false for an index outside 0..7.
    bool SetTimer(int iIdx, float fRate, TUtRunTimerCallback* pfnCallback, int iMaxSteps);
    // Unbinds and disables a slot; other indexes are ignored.
    void KillTimer(int iIdx);
    // Index -1 addresses all eight slots. Always-on slots stay enabled.
    void EnableTimer(bool bEnable, int iIdx);
    void SetTimerAlwaysOn(bool bOn, int iIdx);
    TUtRunTimer* GetTimer(int iIdx);

    // For every enabled slot: "tID:<index> fps:<measured rate>, ".
    void GetFpsText(TUtString& rsOut) const;

    void SetQuit(bool bQuit) { m_bQuit = bQuit; }
    bool GetQuit() const { return m_bQuit; }
    float GetFps() const { return m_fFps; }
    // Read afresh at every pass of Run, so a change takes effect at the next frame.
    void SetFrameInterval(float fSeconds) { m_fFrameInterval = fSeconds; }
    float GetFrameInterval() const { return m_fFrameInterval; }
    float GetLoopRate() const { return m_fLoopRate; }
    void SetReportEnabled(bool bEnabled) { m_bReport = bEnabled; }
    bool GetReportEnabled() const { return m_bReport; }
    bool UseFastTimer() const { return m_bUseFastTimer; }

    // The process's window-event pump (null: none). Tick calls it with its context.
    static void SetMessagePump(TUtMessagePump pfnPump, void* pContext);

protected:
    // While Run runs: the frame clock, and the due time the current frame was
    // paced for (seconds on that clock).
    const TUtTimerHolder* GetFrameClock() const { return m_pFrameClock; }
    float GetFrameDueTime() const { return m_fFrameDue; }

private:
    // Sets the enabled (or always-on) flag of slot iIdx, or of every slot for
    // -1; any other index outside the table asserts.
    void _SetSlots(int iIdx, bool bAlwaysOn, bool bValue);

    TUtRunTimer* m_apTimers[TUT_RUN_MAXTIMERS];
    TUtTimerHolder* m_pFrameClock;
    float m_fFps;
    float m_fFrameInterval;
    float m_fLoopRate;
    float m_fFrameDue;
    bool m_bReport;
    bool m_bQuit;
    bool m_bUseFastTimer;
};
