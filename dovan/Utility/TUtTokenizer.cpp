/*
 * Splits a character stream into tokens. Every read goes through ReadChar, which hands back the
 * one pushed-back character before drawing from the owned input stream, and which counts line
 * feeds; UngetChar undoes one read, line count included. NextToken first returns tokens stacked by
 * PushBack, then skips blanks and builds a token from raw characters. HasMoreTokens peeks by
 * reading a token and pushing it back, so that token's characters are already consumed if
 * ReadUntil or ReadCount, which see only raw characters, runs next.
 */
#include "Utility/TUtTokenizer.h"

#include "Utility/TUtIStream.h"

namespace
{
bool IsLeadByte(char c)
{
    // The cast makes the test independent of whether char is signed.
    return static_cast<unsigned char>(c) >= 0x80;
}
} // namespace

TUtTokenizer::TUtTokenizer(const TUtString& sText)
    : m_cPushedBack(0), m_iLineCount(0), m_pInput(new TUtIStringStream(sText))
{
}

TUtTokenizer::TUtTokenizer(const TUtString& sText, const char* pcSeparators)
    : m_cPushedBack(0), m_iLineCount(0), m_pInput(new TUtIStringStream(sText)), m_sSeparators(pcSeparators)
{
}

TUtTokenizer::TUtTokenizer(FILE* pFile)
    : m_cPushedBack(0), m_iLineCount(0), m_pInput(new TUtIFileStream(pFile))
{
}

TUtTokenizer::TUtTokenizer(FILE* pFile, const char* pcSeparators)
    : m_cPushedBack(0), m_iLineCount(0), m_pInput(new TUtIFileStream(pFile)), m_sSeparators(pcSeparators)
{
}

TUtTokenizer::~TUtTokenizer()
{
    delete m_pInput;
}

bool TUtTokenizer::ReadChar(char& c)
{
    if (m_cPushedBack)
    {
        c = m_cPushedBack;
        m_cPushedBack = 0;
    }
    else if (!m_pInput->GetChar(c))
        return false;
    // A pushed-back line feed is counted again when re-read; UngetChar's decrement keeps the count
    // exact.
    if (c == '\n')
        ++m_iLineCount;
    return true;
}

void TUtTokenizer::UngetChar(char c)
{
    m_cPushedBack = c;
    if (c == '\n')
        --m_iLineCount;
}

bool TUtTokenizer::IsSeparator(char c) const
{
    // A NUL is never a separator, so it falls through to the blank test.
    return c != 0 && m_sSeparators.FindChar(c) >= 0;
}

TUtTokenizer::PairResult TUtTokenizer::_AppendPair(TUtString& sToken, char cLead)
{
    char cTrail;
    if (!ReadChar(cTrail))
        return PAIR_AT_END;
    // Text holds no zero bytes: a zero after a lead byte breaks the
    // character, and the zero counts as a blank.
    if (cTrail == 0)
        return PAIR_BROKEN;
    sToken += cLead;
    sToken += cTrail;
    return PAIR_OK;
}

bool TUtTokenizer::NextToken(TUtString& sToken)
{
    if (!m_PushedTokens.empty())
    {
        sToken = m_PushedTokens.back();
        m_PushedTokens.pop_back();
        return true;
    }

    sToken.Empty();
    char c;
    // Blanks are skipped up to the first character of a token.
    for (;;)
    {
        if (!ReadChar(c))
            return false;
        if (IsLeadByte(c))
        {
            PairResult eResult = _AppendPair(sToken, c);
            if (eResult == PAIR_AT_END) // a lead byte with nothing after it is no character
                return false;
            // A broken pair appends nothing and skipping goes on, the NUL having counted as a
            // blank.
            if (eResult == PAIR_OK)
                break;
        }
        else if (IsSeparator(c))
        {
            // A separator met before any other character is a token by itself.
            sToken += c;
            return true;
        }
        else if (!_IsBlank(c))
        {
            sToken += c;
            break;
        }
    }

    while (ReadChar(c))
    {
        if (IsLeadByte(c))
        {
            // At the end of input or on a broken pair the token ends; a lone lead byte at the end
            // is dropped.
            if (_AppendPair(sToken, c) != PAIR_OK)
                break;
        }
        else if (IsSeparator(c))
        {
            // Put back so the next call returns it as its own token. Example: with ',' a
            // separator, "ab,c" gives "ab", ",", "c".
            UngetChar(c);
            break;
        }
        else if (_IsBlank(c))
            break;
        else
            sToken += c;
    }
    return sToken.GetLength() > 0;
}

bool TUtTokenizer::NextTokenUpper(TUtString& sToken)
{
    if (!NextToken(sToken))
        return false;
    sToken.MakeUpper();
    return true;
}

void TUtTokenizer::PushBack(const TUtString& sToken)
{
    m_PushedTokens.push_back(sToken);
}

bool TUtTokenizer::HasMoreTokens()
{
    if (!m_PushedTokens.empty())
        return true;
    TUtString sToken;
    if (!NextToken(sToken))
        return false;
    PushBack(sToken);
    return true;
}

bool TUtTokenizer::ReadUntil(TUtString& sOut, char cStop)
{
    char c;
    if (!ReadChar(c))
        return false;
    sOut.Empty();
    do
    {
        // Example: "ab;c" with stop ';' gives "ab" and true, and ';' is the next character read.
        if (cStop != 0 && c == cStop)
        {
            UngetChar(c);
            return true;
        }
        if (c != 0)
            sOut += c;
    } while (ReadChar(c));
    // Running out of input counts as success only when reading to the end was asked for.
    return cStop == 0;
}

int TUtTokenizer::ReadCount(TUtString& sOut, int n)
{
    sOut.Empty();
    int iRead = 0;
    char c;
    while (iRead < n && ReadChar(c))
    {
        // NULs count toward n but are not stored, so sOut can be shorter than the returned count.
        if (c != 0)
            sOut += c;
        ++iRead;
    }
    return iRead;
}
