/*
 * Reads a text file one line at a time and splits the opened path into folder, name and extension.
 * Open closes any earlier stream first, then keeps the path and stream that ReadLine and SplitPath
 * use.
 */
#include "Utility/TUtTextReader.h"

bool TUtTextReader::Open(const char* pcPath)
{
    Close();
    m_sPath = pcPath != nullptr ? pcPath : "";
    m_pFile = fopen(m_sPath.c_str(), "r");
    return m_pFile != nullptr;
}

void TUtTextReader::Close()
{
    if (m_pFile != nullptr)
        fclose(m_pFile);
    m_pFile = nullptr;
}

int TUtTextReader::ReadLine()
{
    m_sLine.clear();
    if (m_pFile == nullptr)
        return -1;
    int c = fgetc(m_pFile);
    if (c == EOF)
        return -1;
    // The previous call stops after consuming the '\r' of "ab\r\ncd", so this skips the '\n' and
    // the next call answers "cd" (2).
    if (c == '\r' || c == '\n')
    {
        c = fgetc(m_pFile);
        // A file ending in CR LF has no empty line behind it.
        if (c == EOF)
            return -1;
    }
    while (c != EOF && c != '\r' && c != '\n')
    {
        m_sLine += static_cast<char>(c);
        c = fgetc(m_pFile);
    }
    return static_cast<int>(m_sLine.size());
}

void TUtTextReader::SplitPath(std::string* psDirectory, std::string* psName, std::string* psExtension) const
{
    size_t uSep = m_sPath.find_last_of("\\/");
    size_t uNameStart = uSep == std::string::npos ? 0 : uSep + 1;
    // The first dot after the separator: "d/a.b.c" gives name "a" and extension "b.c".
    size_t uDot = m_sPath.find('.', uNameStart);
    if (psDirectory != nullptr)
        *psDirectory = m_sPath.substr(0, uNameStart);
    if (psName != nullptr)
        *psName =
            m_sPath.substr(uNameStart, uDot == std::string::npos ? std::string::npos : uDot - uNameStart);
    if (psExtension != nullptr)
        *psExtension = uDot == std::string::npos ? std::string() : m_sPath.substr(uDot + 1);
}
