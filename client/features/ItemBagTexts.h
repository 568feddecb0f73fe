// What the bag window shows for the server's answers to a use and to an
// award request: upper fading messages of the item's own texts or of the
// client's text table.
#pragma once

#include <cstdint>
#include <string>

namespace Nx
{
class ClientUI;
class CtTextTable;

namespace item
{
class ItemInfoManager;

class CtItemBagTexts
{
public:
    enum
    {
        TEXT_USE_FAILED = 10403,
        TEXT_APP_NOT_ALLOWED = 10405,
        TEXT_NOT_NOW = 10411,
        TEXT_AWARD_DONE = 10414,
        TEXT_AWARD_FAILED = 10415,
    };

    // Any pointer may be null: nothing is shown, or texts are empty.
    CtItemBagTexts(ClientUI* pUI, const CtTextTable* pTexts, const ItemInfoManager* pInfo)
        : m_pUI(pUI), m_pTexts(pTexts), m_pInfo(pInfo)
    {
    }

    // 0: the item's use text (when it has item information); 3: text 10411;
    // 4: text 10405; any other: text 10403.
    void ShowUseResult(int iResult, uint32_t uTID) const;
    // With item information only: the item's name and text 10414 (result 0)
    // or 10415.
    void ShowAwardResult(int iResult, uint32_t uTID) const;

private:
    std::string Text(int iID) const;
    void Show(const std::string& sText) const;

    ClientUI* m_pUI;
    const CtTextTable* m_pTexts;
    const ItemInfoManager* m_pInfo;
};
} // namespace item
} // namespace Nx
