// Strings read from files and peers: the length-prefixed file form, then the
// number parsers and the double-byte-aware edits on the text that came in.
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// Invariants every operation must keep.
void Check(const TUtString& s)
{
    TUT_ASSERT(s.GetLength() >= 0);
    TUT_ASSERT(s.GetBuffer()[s.GetLength()] == 0);
    TUT_ASSERT(s.GetCapacity() == 0 || s.GetLength() < s.GetCapacity());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    static bool s_bQuiet = dvtest::SilenceReports();
    (void)s_bQuiet;
    if (iSize == 0)
        return 0;
    FILE* pFile = fmemopen(const_cast<uint8_t*>(pData), iSize, "rb");
    if (!pFile)
        return 0;
    TUtString s;
    while (s.ReadFromFile(pFile, true) > 0)
        Check(s);
    std::fclose(pFile);

    // The bytes themselves as a text too.
    TUtString sRaw(std::string(reinterpret_cast<const char*>(pData), iSize));
    Check(sRaw);
    for (TUtString* p : {&s, &sRaw})
    {
        TUtString& t = *p;
        (void)t.ToInt();
        (void)t.ToInt64();
        (void)t.ToFloat();
        (void)t.IsNumber();
        int iByte = pData[0];
        (void)t.Find(t.Mid(iByte % 7, iByte % 5 + 1, true), false, iByte % 3, true);
        TUtString sMid = t.Mid(iByte % 11, iByte, iByte & 1);
        Check(sMid);
        TUtString sFull = t.ToFullWidth();
        Check(sFull);
        TUtString sEdit(t);
        sEdit.MakeUpper();
        sEdit.Replace(sMid, "x", iByte & 2);
        Check(sEdit);
        sEdit.CutRight(iByte % 13, true);
        sEdit.CutLeft(iByte % 3, true);
        Check(sEdit);
        sEdit.XorKey(sMid);
        sEdit.Format("%s|%s", t.GetBuffer(), sEdit.GetBuffer());
        TUT_ASSERT(sEdit.GetLength() <= TUtString::FORMAT_MAX_LENGTH);
        Check(sEdit);
    }
    return 0;
}
