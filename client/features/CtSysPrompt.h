// The system prompts of the lobby: notices kept in the account's database
// (table "sysprompt") and in memory by the second they arrived, counted on
// the lobby's tool-tip notice.
#pragma once

#include "features/CtUserDB.h"

#include "Utility/TUtString.h"

#include <cstdint>
#include <map>
#include <memory>

// The count the lobby shows for prompts not read yet.
class ICtPromptCounter
{
public:
    virtual ~ICtPromptCounter() = default;
    virtual int GetPromptCount() const = 0;
    virtual void SetPromptCount(int iCount) = 0;
};

struct CtSysPromptItem
{
    TUtString Subject;
    TUtString Content;
    uint32_t Time = 0; // seconds since 1970, the prompt's key
};

class CtSysPrompt
{
public:
    using PromptMap = std::map<uint32_t, std::unique_ptr<CtSysPromptItem>>;

    CtSysPrompt(CtUserDB& kUserDB, ICtPromptCounter* pCounter) : m_kUserDB(kUserDB), m_pCounter(pCounter) {}
    CtSysPrompt(const CtSysPrompt&) = delete;
    CtSysPrompt& operator=(const CtSysPrompt&) = delete;

    // Creates the table when missing and loads the stored prompts.
    void Initialize();
    // A prompt that arrives now; a second in the same second takes the next free one.
    void AddPrompt(const TUtString& sSubject, const TUtString& sContent);
    // Deletes the row, then forgets the prompt; the count is left alone.
    void RemovePrompt(uint32_t uTime);
    void Clear() { m_kPrompts.clear(); }

    bool LoadPrompts();
    // Inserts the prompt, or updates the row that has its Time.
    bool InsertIntoDB(const CtSysPromptItem& kPrompt);
    bool DeletePromptRow(uint32_t uTime);
    // Keeps the prompt (replacing one kept under its Time) and counts it.
    void KeepPrompt(std::unique_ptr<CtSysPromptItem> pPrompt);

    const PromptMap& GetPrompts() const { return m_kPrompts; }

private:
    CppSQLite3DB& _DB() { return m_kUserDB.GetDB(); }

    CtUserDB& m_kUserDB;
    ICtPromptCounter* m_pCounter;
    PromptMap m_kPrompts;
};
