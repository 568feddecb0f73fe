/*
 * Defines the byte formats shared by files and the network: little-endian words, compressed bodies
 * and typed values. A body is a malloc'd buffer, reached through the caller's own pointer,
 * position and size fields. It is filled by TUtBodyAppend or emptied by TUtBodyTake between
 * TUtBodyOpen and TUtBodyStore. On disk each block is a packed-size word, the deflate bytes and a
 * plain-size word, with every size checked against TUtBodyRules before anything is allocated.
 * Typed values go through the virtual Read and Write of a TUtValueStream in binary mode, and
 * through its text hooks otherwise.
 */
#include "Utility/TUtFormat.h"

#include "Utility/TUtNumberText.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// ---------------------------------------------------------------- words

void TUtAppendU32(std::vector<uint8_t>& out, uint32_t u)
{
    uint8_t ac[4];
    TUtPutU32(ac, u);
    out.insert(out.end(), ac, ac + 4);
}

// ---------------------------------------------------------------- compressed body

namespace
{
// deflate never packs more than 1032 plain bytes into one byte: a plain size beyond
// that is a damaged or hostile block.
const uint64_t kMaxInflateRatio = 1032;

const uint32_t kInitialBufSize = 1024;
const uint32_t kKeepBufSize = 16384;

void ReportRead(const TUtBodyRules& rules, const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_SHOW, rules.iReportKind, rules.pcReadTitle, "%s", pcText);
}

// The block at the stream's position into a fresh body.
bool ReadBlock(TUtBody body, FILE* pStream, const TUtBodyRules& rules)
{
    // Taken before the size word is read, so a whole block must fit in it: 4 + packed + 4 bytes.
    // With 100 bytes left, packed 92 passes and 93 is refused. -1 (unknown) skips the check.
    const int64_t left = plat::StreamBytesLeft(pStream);
    uint8_t acSize[4];
    const size_t got = std::fread(acSize, 1, 4, pStream);
    // Only a stream with no byte at all counts as empty; one to three bytes are a damaged block.
    if (got == 0 && std::feof(pStream))
        return true; // an empty file: an empty body
    if (got != 4)
    {
        ReportRead(rules, "read src. buffer fail !");
        return false;
    }
    const uint32_t packed = TUtGetU32(acSize);
    if (packed >= rules.uMaxPacked)
    {
        ReportRead(rules, "data too huge!! perhaps the data is wrong !!");
        return false;
    }
    // The packed bytes and the plain size must be there before anything is allocated.
    std::vector<uint8_t> src;
    if (packed == 0 || (left >= 0 && uint64_t(packed) + 8 > uint64_t(left)) ||
        !plat::ReadStreamBytes(pStream, src, packed) || std::fread(acSize, 1, 4, pStream) != 4)
    {
        ReportRead(rules, "read src. buffer fail !");
        return false;
    }
    const uint32_t plain = TUtGetU32(acSize);
    // The product is 64-bit, so it cannot wrap. With packed 10 and slack 0, plain may be at most
    // 10320.
    if (plain > packed * kMaxInflateRatio + rules.uInflateSlack || plain > rules.uMaxPlain)
    {
        ReportRead(rules, "data too huge!! perhaps the data is wrong !!");
        return false;
    }
    // A few spare bytes: never an allocation of nothing. The stream may fill only
    // what the block claims: more is a damaged block.
    uint8_t* pPlain = static_cast<uint8_t*>(std::malloc(size_t(plain) + 20));
    // uncompress may fill only plain bytes. Data that inflates further fails here with a buffer
    // error instead of overrunning.
    uLongf plainLen = plain;
    if (!pPlain || uncompress(pPlain, &plainLen, src.data(), packed) != Z_OK)
    {
        ReportRead(rules, "Uncompress Data fail !");
        std::free(pPlain);
        return false;
    }
    // Only a report: a big body is still read and returned.
    if (rules.uBigPlain > 0 && plain > rules.uBigPlain)
        ReportRead(rules, "Uncompress Data to big !!");
    // Fewer bytes than the block claimed are refused, so uSize always equals the bytes really
    // inflated.
    if (plainLen != plain)
    {
        ReportRead(rules, "Uncompress Data inconsistant !!");
        std::free(pPlain);
        return false;
    }
    // TUtBody holds references, so these assignments reach the caller's fields even though body is
    // passed by value.
    body.pBuffer = pPlain;
    body.uSize = plain;
    body.uPosition = 0;
    return true;
}
} // namespace

void TUtBodyFree(TUtBody body)
{
    // Leaves the fields at null and zero, so a second call or a later TUtBodyAppend starts from
    // nothing.
    std::free(body.pBuffer);
    body.pBuffer = nullptr;
    body.uPosition = 0;
    body.uSize = 0;
}

bool TUtBodyOpen(TUtBody body, FILE* pStream, bool bBinary, bool bWriting, const TUtBodyRules& rules)
{
    if (!bBinary)
    {
        ReportRead(rules, "Compress mode must with binary mode !");
        return false;
    }
    if (!pStream)
        return false;
    // Any earlier buffer is released first, so a failed open leaves the body empty rather than
    // holding stale bytes.
    TUtBodyFree(body);
    if (!bWriting)
        return ReadBlock(body, pStream, rules);
    body.pBuffer = static_cast<uint8_t*>(std::malloc(kInitialBufSize));
    // While writing, uSize is the capacity and uPosition the bytes written so far.
    body.uSize = body.pBuffer ? kInitialBufSize : 0;
    return body.pBuffer != nullptr;
}

TUtStoreResult TUtBodyStore(TUtBody body, FILE* pStream, bool bFinal, int iLevel, const TUtBodyRules& rules,
                            const char* pcName)
{
    if (body.uPosition == 0)
        return TUT_STORE_OK;
    // The block in one piece, for one write: packed size, packed bytes, plain size.
    uLongf packed = compressBound(body.uPosition);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[packed + 8]);
    int rc = Z_MEM_ERROR;
    if (block)
        rc = compress2(block.get() + 4, &packed, body.pBuffer, body.uPosition, iLevel);
    if (rc != Z_OK)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, rules.iReportKind, rules.pcStoreTitle, "Compress Data fail !");
        return TUT_STORE_COMPRESS_FAILED;
    }
    // The body is emptied before the size check and the write. On TUT_STORE_FAILED the pending
    // bytes are already gone from the body.
    const uint32_t plain = body.uPosition;
    if (bFinal)
        TUtBodyFree(body);
    else
    {
        body.uPosition = 0;
        // Long-lived files do not keep their peak memory.
        uint8_t* pFresh =
            body.uSize > kKeepBufSize ? static_cast<uint8_t*>(std::malloc(kInitialBufSize)) : nullptr;
        if (pFresh)
        {
            std::free(body.pBuffer);
            body.pBuffer = pFresh;
            body.uSize = kInitialBufSize;
        }
    }
    // A block no reader would take is not written.
    if (packed >= rules.uMaxPacked)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, rules.iReportKind, rules.pcStoreTitle,
                  "block of %s too big: %lu packed bytes", pcName, static_cast<unsigned long>(packed));
        return TUT_STORE_FAILED;
    }
    TUtPutU32(block.get(), static_cast<uint32_t>(packed));
    TUtPutU32(block.get() + 4 + packed, plain);
    if (std::fwrite(block.get(), 1, packed + 8, pStream) != packed + 8)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, rules.iReportKind, rules.pcStoreTitle, "Write Data fail ! file: %s",
                  pcName);
        return TUT_STORE_FAILED;
    }
    return TUT_STORE_OK;
}

uint32_t TUtBodyTake(TUtBody body, void* pOut, uint32_t n)
{
    // All or nothing: the sum is 64-bit so it cannot wrap, and a short body yields 0 with the
    // position unmoved.
    if (uint64_t(body.uPosition) + n > body.uSize)
        return 0;
    std::memcpy(pOut, body.pBuffer + body.uPosition, n);
    body.uPosition += n;
    return n;
}

uint32_t TUtBodyAppend(TUtBody body, const void* pIn, uint32_t n, uint32_t uMaxPlain)
{
    // uMaxPlain bounds the plain size; TUtBodyStore and ReadBlock apply rules.uMaxPacked and
    // rules.uMaxPlain separately.
    const uint64_t need = uint64_t(body.uPosition) + n;
    if (need > uMaxPlain)
        return 0;
    // A null buffer, as after a final store, is grown from nothing; realloc of null allocates.
    if (need > body.uSize || !body.pBuffer)
    {
        // Doubling: n appended bytes cost O(n) copies in all.
        const uint64_t cap =
            std::min<uint64_t>(std::max<uint64_t>(need, uint64_t(body.uSize) * 2), uMaxPlain);
        uint8_t* pGrown = static_cast<uint8_t*>(std::realloc(body.pBuffer, size_t(cap)));
        if (!pGrown)
            return 0;
        body.pBuffer = pGrown;
        body.uSize = static_cast<uint32_t>(cap);
    }
    std::memcpy(body.pBuffer + body.uPosition, pIn, n);
    body.uPosition += n;
    return n;
}

// ---------------------------------------------------------------- text words

namespace
{
bool IsBlank(int c)
{
    return c == ' ' || c == '\n' || c == '\r';
}
} // namespace

void TUtSkipBlanks(FILE* pStream)
{
    if (std::feof(pStream))
        return;
    int c;
    do
        c = std::fgetc(pStream);
    while (IsBlank(c));
    if (c != EOF)
        std::ungetc(c, pStream);
}

bool TUtReadWord(FILE* pStream, std::string& s)
{
    if (std::feof(pStream))
        return false;
    // A word ends at a tab, but a tab is not skipped first. A leading tab gives an empty word and
    // consumes the tab.
    TUtSkipBlanks(pStream);
    s.clear();
    // The ending byte is consumed, not pushed back. Reaching EOF here still returns true, possibly
    // with an empty word.
    for (int c = std::fgetc(pStream); c != EOF && !IsBlank(c) && c != '\t'; c = std::fgetc(pStream))
        s += static_cast<char>(c);
    return true;
}

// ---------------------------------------------------------------- typed values

namespace
{
bool ReadU32(TUtValueStream& file, uint32_t& u)
{
    uint8_t ac[4];
    if (file.Read(ac, 4) != 4)
        return false;
    u = TUtGetU32(ac);
    return true;
}

void WriteU32(TUtValueStream& file, uint32_t u)
{
    uint8_t ac[4];
    TUtPutU32(ac, u);
    file.Write(ac, 4);
}

void WriteText(TUtValueStream& file, const std::string& s)
{
    file._WriteText(s.data(), s.size());
}

// A binary string: length then bytes; false (s empty) on a short or oversized one.
bool ReadBinaryString(TUtValueStream& file, std::string& s, const char* pcTitle)
{
    s.clear();
    uint32_t uLength;
    if (!ReadU32(file, uLength))
        return false;
    // -1 means the stream cannot tell, and the length is then checked only by the reads below.
    const int64_t left = file._BytesLeft();
    if (left >= 0 && uLength > uint64_t(left))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle,
                  "string length %u exceeds the %lld bytes left in %s", uLength, static_cast<long long>(left),
                  file._ReportName());
        return false;
    }
    // In pieces: a stream whose end is unknown cannot make a length from the file
    // allocate more than what arrives.
    const uint32_t kPiece = 1u << 16;
    // 64 KiB at a time: a length of 150000 reads 65536, 65536, then 18928 bytes, and growth stops
    // at the first short read.
    while (s.size() < uLength)
    {
        const size_t old = s.size();
        const uint32_t n = std::min<uint32_t>(kPiece, uLength - static_cast<uint32_t>(old));
        s.resize(old + n);
        if (file.Read(&s[old], n) != n)
        {
            s.clear();
            return false;
        }
    }
    return true;
}
} // namespace

void TUtWriteValue(TUtValueStream& file, char c)
{
    if (file.IsBinary())
        file.Write(&c, 1);
    else
        file._WriteText(&c, 1);
}

void TUtWriteValue(TUtValueStream& file, int32_t i)
{
    if (file.IsBinary())
        WriteU32(file, static_cast<uint32_t>(i));
    else
        WriteText(file, TUtDecimalText(i));
}

void TUtWriteValue(TUtValueStream& file, float f)
{
    if (!file.IsBinary())
        return WriteText(file, TUtFloatText(f, "%f"));
    uint32_t u = 0;
    // The float's bit pattern, so binary reads give back exactly the written value.
    std::memcpy(&u, &f, 4);
    WriteU32(file, u);
}

void TUtWriteValue(TUtValueStream& file, const char* p, size_t n)
{
    if (!file.IsBinary())
        return file._WriteText(p, n);
    // The length is cut to 32 bits, matching the u32 that ReadBinaryString expects.
    WriteU32(file, static_cast<uint32_t>(n));
    if (n > 0)
        file.Write(p, static_cast<uint32_t>(n));
}

void TUtReadValue(TUtValueStream& file, char& c)
{
    if (file.IsBinary())
    {
        file.Read(&c, 1);
        return;
    }
    // Text mode takes the very next character, blank or not. At EOF c keeps its old value.
    const int i = file._ReadChar();
    if (i != EOF)
        c = static_cast<char>(i);
}

void TUtReadValue(TUtValueStream& file, int32_t& i)
{
    uint32_t u = 0;
    std::string sWord;
    // When the read fails, i is left untouched.
    if (file.IsBinary() ? ReadU32(file, u) : file._ReadWord(sWord))
        i = file.IsBinary() ? static_cast<int32_t>(u) : TUtTextToInt32(sWord.c_str(), sWord.size());
}

void TUtReadValue(TUtValueStream& file, float& f)
{
    uint32_t u = 0;
    std::string sWord;
    if (file.IsBinary() && ReadU32(file, u))
        std::memcpy(&f, &u, 4);
    else if (!file.IsBinary() && file._ReadWord(sWord))
        f = TUtTextToFloat(sWord.c_str(), sWord.size());
}

void TUtReadValue(TUtValueStream& file, std::string& s, const char* pcTitle)
{
    if (file.IsBinary())
        ReadBinaryString(file, s, pcTitle);
    else
        file._ReadWord(s);
}

void TUtWriteFormatted(TUtValueStream& file, const char* pcFormat, va_list args)
{
    // Measured first: text of any length, never cut at a fixed buffer.
    va_list again;
    va_copy(again, args);
    // The first call only measures. args is used up by it, so the second call formats from the
    // copy made above.
    const int n = std::vsnprintf(nullptr, 0, pcFormat, args);
    // A negative result (a formatting error) gives an empty string, which binary mode still writes
    // as a zero length word.
    std::string sText(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&sText[0], sText.size() + 1, pcFormat, again);
    va_end(again);
    // As a C string is written: the text up to its first zero byte.
    TUtWriteValue(file, sText.c_str(), std::strlen(sText.c_str()));
}
