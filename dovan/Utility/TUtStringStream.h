// The text counterpart of the bit stream: every value written becomes one text
// item (its decimal or quoted form), reads take the items back in order, and
// the whole sequence renders as one comma-separated text. Bit counts are
// ignored.
#pragma once

#include "Utility/TUtStream.h"
#include "Utility/TUtString.h"

#include <deque>

class TUtStringStream : public TUtStream
{
public:
    TUtStringStream() : TUtStream(STREAM_STRING) {}
    ~TUtStringStream() override = default;

    // The read index goes back to the first item; the items stay.
    void Reset() override;

    // Each write appends one item and succeeds.
    bool WriteLongLong(const long long& llValue, int iBits = 64) override;
    bool WriteBool(bool bValue) override;
    bool WriteString(const TUtString& sText, int iWidth = 32) override; // in double quotes
    bool WriteInt(int iValue, int iBits = 32) override;
    bool WriteFloat(float fValue, int iBits = 32) override; // "%f"

    // Each read takes the next item; false, with the index unchanged, when none is left.
    bool ReadLongLong(long long& llValue, int iBits = 64) override;
    bool ReadBool(bool& bValue) override;
    bool ReadString(TUtString& sText, int iWidth = 32) override; // quotes included
    bool ReadInt(int& iValue, int iBits = 32) override;
    bool ReadFloat(float& fValue, int iBits = 32) override;

    // The read index has reached the item count.
    virtual bool IsEnd();
    // Appends every item but the last with its backslashes doubled and a comma
    // after it, then the last item unchanged. Commas inside items are not marked.
    virtual TUtString& GetText(TUtString& sOut);

    int GetItemCount() const { return int(m_Items.size()); }
    int GetReadIndex() const { return m_iReadIndex; }

private:
    bool Append(TUtString sItem);
    const TUtString* Next();

    std::deque<TUtString> m_Items;
    int m_iReadIndex = 0;
};
