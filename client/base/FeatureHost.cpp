/*
 * Fetches a host text by id, answering empty when the host, its tables or its text table is
 * absent.
 */
#include "base/FeatureHost.h"

#include "tables/ClientTables.h"
#include "tables/TableCenter.h"

namespace Nx
{
std::string FeatureHostUser::GetHostText(int iTextID) const
{
    CtTableCenter* pTables = m_pFeatureHost ? m_pFeatureHost->GetTables() : nullptr;
    const CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
    if (pTexts == nullptr)
        return std::string();
    const TUtString sText = pTexts->GetText(iTextID);
    // Copies by length, so embedded NULs are kept rather than cutting the text short.
    return std::string(sText.GetBuffer(), size_t(sText.GetLength()));
}
} // namespace Nx
