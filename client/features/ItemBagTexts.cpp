/*
 * Turns the server's result codes for an item use or an award into text and shows it as an upper
 * fading message. Each of the three pointers is checked before use, so a missing one gives no
 * message or empty text.
 */
#include "features/ItemBagTexts.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "tables/ItemInfo.h"

namespace Nx
{
namespace item
{
void CtItemBagTexts::ShowUseResult(int iResult, uint32_t uTID) const
{
    switch (iResult)
    {
    case 0:
        // A result of 0 for an item without information shows nothing.
        if (const ItemDetailInfo* pInfo = m_pInfo ? m_pInfo->GetItemInfo(uTID) : nullptr)
            Show(pInfo->UseText);
        break;
    case 3:
        Show(Text(TEXT_NOT_NOW));
        break;
    case 4:
        Show(Text(TEXT_APP_NOT_ALLOWED));
        break;
    default:
        Show(Text(TEXT_USE_FAILED));
        break;
    }
}

void CtItemBagTexts::ShowAwardResult(int iResult, uint32_t uTID) const
{
    const ItemDetailInfo* pInfo = m_pInfo ? m_pInfo->GetItemInfo(uTID) : nullptr;
    // The name and the table text are joined with no separator; result 2, for example, shows the
    // name followed by text 10415.
    if (pInfo != nullptr)
        Show(pInfo->Name + Text(iResult == 0 ? TEXT_AWARD_DONE : TEXT_AWARD_FAILED));
}

std::string CtItemBagTexts::Text(int iID) const
{
    // Without a table, the text is empty, so ShowAwardResult then shows the name alone.
    return m_pTexts ? std::string(m_pTexts->GetText(iID).GetBuffer()) : std::string();
}

void CtItemBagTexts::Show(const std::string& sText) const
{
    if (m_pUI)
        m_pUI->ShowUpperFadeMsg(sText.c_str());
}
} // namespace item
} // namespace Nx
