// The tokenizer under every text parser (tables, configuration, addresses,
// command lines). It splits text at blanks (space, line feed, carriage
// return) and at a caller's set of one-byte separators, each separator being
// a token of its own. A byte of 0x80 or above starts a double-byte (GBK)
// character and is always kept together with the byte after it, even when
// that byte looks like a separator. Quoting is the parsers' business: a
// double quote in the separator set comes back as a token by itself.
#pragma once

#include "Utility/TUtString.h"

#include <cstdio>
#include <vector>

class TUtIStream;

class TUtTokenizer
{
public:
    // Over a copy of the text.
    explicit TUtTokenizer(const TUtString& sText);
    TUtTokenizer(const TUtString& sText, const char* pcSeparators);
    // Over a file that the caller opens and closes.
    explicit TUtTokenizer(FILE* pFile);
    TUtTokenizer(FILE* pFile, const char* pcSeparators);
    ~TUtTokenizer();
    TUtTokenizer(const TUtTokenizer&) = delete;
    TUtTokenizer& operator=(const TUtTokenizer&) = delete;

    // The pushed-back character first, then the input. A line feed delivered
    // raises the line count.
    bool ReadChar(char& c);
    // One character can wait (a NUL cannot); a line feed lowers the line count again.
    void UngetChar(char c);
    bool IsSeparator(char c) const;

    // The next token; false when none is left.
    bool NextToken(TUtString& sToken);
    bool NextTokenUpper(TUtString& sToken);
    // The next NextToken returns it; the last pushed comes back first.
    void PushBack(const TUtString& sToken);
    bool HasMoreTokens();

    // Raw characters up to stop, which stays unread; with stop 0 up to the end.
    // False at once when nothing is left, and false (with what was read) when
    // the input ends before stop.
    bool ReadUntil(TUtString& sOut, char cStop);
    // Up to n raw characters; returns how many were read.
    int ReadCount(TUtString& sOut, int n);

    // Line feeds read so far plus offset: GetLine(1) is the current line.
    int GetLine(int iOffset) const { return m_iLineCount + iOffset; }

private:
    bool _IsBlank(char c) const { return c == ' ' || c == '\n' || c == '\r' || c == 0; }
    enum PairResult
    {
        PAIR_OK,
        PAIR_AT_END,
        PAIR_BROKEN,
    };
    // Reads the byte after a lead byte and appends both.
    PairResult _AppendPair(TUtString& sToken, char cLead);

    char m_cPushedBack;
    std::vector<TUtString> m_PushedTokens;
    int m_iLineCount;
    TUtIStream* m_pInput;
    TUtString m_sSeparators;
};
