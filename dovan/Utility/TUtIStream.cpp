/*
 * Gives the text parsers one character at a time. The file source keeps the next character already
 * read so IsEnd needs no extra read, and the string source walks its copy by index.
 */
#include "Utility/TUtIStream.h"

TUtIFileStream::TUtIFileStream(FILE* pFile) : m_pFile(pFile), m_iNext(pFile ? std::fgetc(pFile) : EOF) {}

bool TUtIFileStream::GetChar(char& c)
{
    if (m_iNext == EOF)
        return false;
    c = static_cast<char>(m_iNext);
    m_iNext = std::fgetc(m_pFile);
    return true;
}

bool TUtIStringStream::GetChar(char& c)
{
    if (IsEnd())
        return false;
    c = m_sText.GetBuffer()[m_iIndex++];
    return true;
}
