// Shared by the synchronised value tests: an element owner whose role,
// upload level and connection the test sets, and that counts the change
// notices it receives.
#pragma once

#include "Sync/TScElement.h"

#include <vector>

class FakeElementOwner : public TScElementOwner
{
public:
    int32_t GetSyncRole() const override { return m_iRole; }
    int32_t GetUploadLevel() const override { return m_iUploadLevel; }
    bool IsConnectedThroughConnectStub() const override { return m_bConnected; }
    void AdvanceChangeCount() override
    {
        m_uChangeCount = TScNextChangeCount(m_uChangeCount);
        m_iAdvanced++;
    }
    void OnElementChanged(TScElement* pElement) override
    {
        // The count has advanced by the time the hook runs.
        m_bCountBeforeHook = m_bCountBeforeHook && m_iAdvanced == int(m_changed.size()) + 1;
        m_changed.push_back(pElement);
    }

    int32_t m_iRole = SYNC_ROLE_OWNER;
    int32_t m_iUploadLevel = 0;
    bool m_bConnected = false;
    uint16_t m_uChangeCount = TSC_NO_CHANGE;
    int m_iAdvanced = 0;
    bool m_bCountBeforeHook = true;
    std::vector<TScElement*> m_changed;
};
