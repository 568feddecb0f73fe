/*
 * Adapts the update client TUsPatcher to IPatcherRun. UpdateRun owns one TUsPatcher, built from
 * the configuration path, command line and game id, and passes every call straight to it, except
 * the expired-pack walk. It runs that walk itself over the client's m_expiredPacks list.
 * CreateUpdateRun is the factory the dialog falls back to when its environment names none.
 */
#include "PatcherRun.h"

#include "update/TUsPatcher.h"

namespace
{
class UpdateRun : public IPatcherRun
{
public:
    UpdateRun(const TUtString& sConfigPath, const TUtString& sCmdLine, const TUtString& sGameId)
        : m_run(sConfigPath, sCmdLine, sGameId), m_nNextPack(0)
    {
    }
    int32_t Run() override { return m_run.Run(); }
    int32_t GetResultCode() const override { return m_run.GetResultCode(); }
    bool IsGameNeedsUpdate() const override { return m_run.IsGameNeedsUpdate(); }
    int32_t GetFilePercent() const override { return m_run.GetFilePercent(); }
    int32_t GetTotalPercent() const override { return m_run.GetTotalPercent(); }
    bool IsFinished() const override { return m_run.IsFinished(); }
    int32_t GetServerPort() const override { return m_run.GetServerPort(); }
    TUtString GetFileText() const override { return m_run.GetFileText(); }
    TUtString GetStatusText() const override { return m_run.GetStatusText(); }
    bool IsFileTextChanged() const override { return m_run.IsFileTextChanged(); }
    void SetFileTextChanged(bool b) override { m_run.SetFileTextChanged(b); }
    bool IsStatusChanged() const override { return m_run.IsStatusChanged(); }
    void SetStatusChanged(bool b) override { m_run.SetStatusChanged(b); }
    bool StartApplication(const char* pcText) override { return m_run.StartApplication(pcText); }
    void ProcessFullDownload() override { m_run.ProcessFullDownload(); }
    void ClearSupplementPacks() override { m_run.ClearSupplementPacks(); }
    TUtString GetWebURL() const override { return m_run.GetWebURL(); }
    bool Disconnect() override { return m_run.Disconnect(); }
    bool GetFirstExpiredPack(TUtString& rsDir) override
    {
        // Resets the cursor, so each new walk starts again from the first folder; an empty list
        // answers false at once.
        m_nNextPack = 0;
        return GetNextExpiredPack(rsDir);
    }
    bool GetNextExpiredPack(TUtString& rsDir) override
    {
        // Once the cursor reaches the list's size, each further call answers false and leaves
        // rsDir as it was.
        if (m_nNextPack >= m_run.m_expiredPacks.size())
            return false;
        rsDir = m_run.m_expiredPacks[m_nNextPack++];
        return true;
    }

private:
    TUsPatcher m_run;
    // Cursor into m_run.m_expiredPacks: how many folders this walk has handed out so far.
    size_t m_nNextPack;
};
} // namespace

std::unique_ptr<IPatcherRun> CreateUpdateRun(const TUtString& sConfigPath, const TUtString& sCmdLine,
                                             const TUtString& sGameId)
{
    // The caller owns the run; releasing it destroys the TUsPatcher with it.
    return std::unique_ptr<IPatcherRun>(new UpdateRun(sConfigPath, sCmdLine, sGameId));
}
