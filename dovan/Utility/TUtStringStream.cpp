/*
 * Each written value becomes one text item in a deque, and reads hand the items back in write
 * order through a read index that only Next advances and only Reset rewinds. Writes never move the
 * index, so items written after some reads are still read later. GetText renders all items into
 * one comma-separated text.
 */
#include "Utility/TUtStringStream.h"

#include "Utility/TUtNumber.h"

void TUtStringStream::Reset()
{
    m_iReadIndex = 0;
}

bool TUtStringStream::Append(TUtString sItem)
{
    m_Items.push_back(std::move(sItem));
    return true;
}

const TUtString* TUtStringStream::Next()
{
    // At the end the index stays put, so every read fails from here until Reset.
    if (size_t(m_iReadIndex) >= m_Items.size())
        return nullptr;
    return &m_Items[size_t(m_iReadIndex++)];
}

bool TUtStringStream::WriteLongLong(const long long& llValue, int)
{
    return Append(TUtLongLong(llValue).ToString());
}

bool TUtStringStream::WriteBool(bool bValue)
{
    // True and false become "1" and "0", which ReadBool turns back through ToInt.
    return Append(TUtInteger(bValue ? 1 : 0).ToString());
}

bool TUtStringStream::WriteString(const TUtString& sText, int)
{
    TUtString sItem("\"");
    sItem += sText;
    sItem += '"';
    return Append(std::move(sItem));
}

bool TUtStringStream::WriteInt(int iValue, int)
{
    return Append(TUtInteger(iValue).ToString());
}

bool TUtStringStream::WriteFloat(float fValue, int)
{
    return Append(TUtFloat(fValue).ToString());
}

bool TUtStringStream::ReadLongLong(long long& llValue, int)
{
    const TUtString* pItem = Next();
    if (pItem)
        llValue = pItem->ToInt64();
    return pItem != nullptr;
}

bool TUtStringStream::ReadBool(bool& bValue)
{
    const TUtString* pItem = Next();
    // Any item whose ToInt is nonzero reads as true, "2" included; a quoted string item reads as
    // false, since ToInt stops at the quote.
    if (pItem)
        bValue = pItem->ToInt() != 0;
    return pItem != nullptr;
}

bool TUtStringStream::ReadString(TUtString& sText, int)
{
    const TUtString* pItem = Next();
    if (pItem)
        sText = *pItem;
    return pItem != nullptr;
}

bool TUtStringStream::ReadInt(int& iValue, int)
{
    const TUtString* pItem = Next();
    if (pItem)
        iValue = pItem->ToInt();
    return pItem != nullptr;
}

bool TUtStringStream::ReadFloat(float& fValue, int)
{
    const TUtString* pItem = Next();
    if (pItem)
        fValue = pItem->ToFloat();
    return pItem != nullptr;
}

bool TUtStringStream::IsEnd()
{
    return size_t(m_iReadIndex) >= m_Items.size();
}

TUtString& TUtStringStream::GetText(TUtString& sOut)
{
    // Appends to whatever sOut already holds: items 1, a\b and 2 give 1,a\\b,2, and an empty
    // stream adds nothing.
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        const TUtString& sItem = m_Items[i];
        if (i + 1 == m_Items.size())
        {
            sOut += sItem;
            break;
        }
        // Copied byte by byte, so an earlier item ends at its first zero byte, while the last item
        // is appended by its length.
        for (const char* p = sItem.GetBuffer(); *p; ++p)
        {
            sOut += *p;
            if (*p == '\\')
                sOut += '\\';
        }
        sOut += ',';
    }
    return sOut;
}
