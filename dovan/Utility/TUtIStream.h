// Character sources for the text parsers: a stdio file or a string.
#pragma once

#include "Utility/TUtString.h"

#include <cstdio>

class TUtIStream
{
public:
    virtual ~TUtIStream() {}
    virtual bool IsEnd() = 0;
    // False when no character is left.
    virtual bool GetChar(char& c) = 0;
};

// Reads a stdio file that the caller opens and closes. One character is read
// ahead, so IsEnd is exact.
class TUtIFileStream : public TUtIStream
{
public:
    // A null file is an empty source.
    explicit TUtIFileStream(FILE* pFile);
    bool IsEnd() override { return m_iNext == EOF; }
    bool GetChar(char& c) override;

private:
    FILE* m_pFile;
    int m_iNext;
};

// Reads its own copy of a string.
class TUtIStringStream : public TUtIStream
{
public:
    explicit TUtIStringStream(const TUtString& sText) : m_sText(sText), m_iIndex(0) {}
    bool IsEnd() override { return m_iIndex >= m_sText.GetLength(); }
    bool GetChar(char& c) override;

private:
    TUtString m_sText;
    int m_iIndex;
};
