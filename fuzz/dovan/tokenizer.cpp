// The tokenizer as the table and configuration readers use it: the whole input,
// zero bytes included, is a file (fmemopen) read through the file-backed
// tokenizer; the first byte also picks the separator set. A plain walk of
// NextToken must give the tokens of the rules (blanks and zero bytes split,
// each separator alone, a double-byte pair kept whole, a pair broken by a zero
// byte or cut by the end dropped) and count every line feed; a second walk
// mixing push-back and raw reads must never crash, hang or lose count.
#include "Utility/TUtTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == 0;
}

bool IsLead(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// The tokens the rules give for the bytes.
std::vector<std::string> Expected(const std::string& s, const char* pcSeparators)
{
    auto isSeparator = [&](char c) { return c != 0 && std::strchr(pcSeparators, c) != nullptr; };
    std::vector<std::string> tokens;
    std::string sToken;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n)
    {
        const char c = s[i++];
        if (sToken.empty())
        {
            if (IsLead(c))
            {
                if (i == n)
                    break; // a lead byte with nothing after it
                const char cTrail = s[i++];
                if (cTrail != 0)
                    sToken.assign({c, cTrail});
            }
            else if (isSeparator(c))
                tokens.push_back(std::string(1, c));
            else if (!IsBlank(c))
                sToken = c;
            continue;
        }
        if (IsLead(c))
        {
            if (i < n && s[i] != 0)
            {
                sToken += c;
                sToken += s[i++];
                continue;
            }
            if (i < n)
                ++i; // the zero that broke the pair
        }
        else if (isSeparator(c))
            --i; // read again as a token of its own
        else if (!IsBlank(c))
        {
            sToken += c;
            continue;
        }
        tokens.push_back(sToken);
        sToken.clear();
    }
    if (!sToken.empty())
        tokens.push_back(sToken);
    return tokens;
}

FILE* Open(const uint8_t* pData, size_t size)
{
    return fmemopen(const_cast<uint8_t*>(pData), size, "r");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const char* const kSeparators[] = {"", ",", ",#\t\r\"", "=#;", "."};
    const char* pcSeparators = kSeparators[pData[0] % 5];
    const std::string sInput(reinterpret_cast<const char*>(pData), size);
    const long lLineFeeds = long(std::count(sInput.begin(), sInput.end(), '\n'));

    FILE* pFile = Open(pData, size);
    if (!pFile)
        return 0;
    {
        TUtTokenizer tok(pFile, pcSeparators);
        std::vector<std::string> tokens;
        TUtString sToken;
        while (tok.NextToken(sToken))
        {
            Check(sToken.GetLength() > 0);
            tokens.emplace_back(sToken.GetBuffer(), size_t(sToken.GetLength()));
        }
        Check(tokens == Expected(sInput, pcSeparators));
        Check(tok.GetLine(0) == lLineFeeds);
        Check(!tok.HasMoreTokens());
    }
    std::fclose(pFile);

    pFile = Open(pData, size);
    if (!pFile)
        return 0;
    TUtTokenizer tok(pFile, pcSeparators);
    TUtString sToken;
    int iCount = 0;
    while (tok.HasMoreTokens() && tok.NextToken(sToken))
    {
        Check(sToken.GetLength() > 0);
        if (++iCount % 7 == 0)
        {
            tok.PushBack(sToken);
            TUtString sAgain;
            Check(tok.NextTokenUpper(sAgain) && sAgain.GetLength() == sToken.GetLength());
            tok.ReadUntil(sToken, '\n');
        }
        if (iCount % 11 == 0)
            Check(tok.ReadCount(sToken, iCount % 5) <= iCount % 5);
    }
    Check(tok.GetLine(0) >= 0 && tok.GetLine(0) <= lLineFeeds);
    std::fclose(pFile);
    return 0;
}
