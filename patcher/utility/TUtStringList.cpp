/*
 * Holds an ordered list of strings and stores it in a file, either as text lines or in a tagged
 * binary form. Load tells the two forms apart by the first four bytes. A binary file starts with
 * the tag and a 4-byte count, and the loader then reads each string as a 4-byte length followed by
 * its bytes. A text file holds one string per line.
 */
#include "Utility/TUtStringList.h"

#include "Utility/TUtFile.h"

#include <cstring>
#include <string>

namespace
{
const char kTag[4] = {'B', 'S', 'D', 0};
}

int32_t TUtStringList::Add(const char* pcText)
{
    if (pcText == nullptr)
        return -1;
    return Add(TUtString(pcText));
}

int32_t TUtStringList::Add(const TUtString& sText)
{
    m_texts.push_back(sText);
    // Returns the new string's index, which is the count minus one.
    return GetCount() - 1;
}

bool TUtStringList::Save(const TUtString& sFileName, bool bBinary)
{
    if (bBinary)
    {
        TUtFile file(sFileName, TUtFile::MODE_BINARY | TUtFile::MODE_WRITE);
        if (file.IsOpen())
        {
            file.Write(kTag, 4);
            file << GetCount();
            for (const TUtString& s : m_texts)
                file << s;
        }
        return true;
    }
    TUtFile file(sFileName, TUtFile::MODE_WRITE);
    if (file.IsOpen())
        for (const TUtString& s : m_texts)
        {
            file.Write(s.GetBuffer(), static_cast<uint32_t>(s.GetLength()));
            file.Write("\n", 1);
        }
    return true;
}

bool TUtStringList::Load(const TUtString& sFileName)
{
    char acTag[4] = {};
    bool bTagged = false;
    {
        // The file is opened only to peek at the tag, and it is closed at the end of this block
        // before the chosen loader reopens it.
        TUtFile file(sFileName, TUtFile::MODE_BINARY | TUtFile::MODE_READ);
        bTagged = file.IsOpen() && file.Read(acTag, 4) == 4 && memcmp(acTag, kTag, 4) == 0;
    }
    // A missing, short or untagged file is read as text, and either loader appends to the strings
    // already held without clearing them.
    if (bTagged)
        _LoadBinary(sFileName);
    else
        _LoadText(sFileName);
    return true;
}

void TUtStringList::_LoadBinary(const TUtString& sFileName)
{
    TUtFile file(sFileName, TUtFile::MODE_BINARY | TUtFile::MODE_READ);
    uint32_t uSize = file.GetFileSize();
    if (!file.IsOpen() || uSize == 0xFFFFFFFFu || !file.SeekBegin(4))
        return;
    int32_t iCount = 0;
    file >> iCount;
    // Each length and text is checked against the bytes the file still holds,
    // so a count or a length larger than the file ends the load.
    uint64_t uLeft = uSize >= 8 ? uSize - 8 : 0;
    for (int32_t i = 0; i < iCount && uLeft >= 4; ++i)
    {
        uint32_t uLength = 0;
        file >> uLength;
        uLeft -= 4;
        if (uLength > uLeft)
            break;
        std::string s(uLength, '\0');
        if (uLength > 0 && file.Read(&s[0], uLength) != uLength)
            break;
        uLeft -= uLength;
        m_texts.push_back(TUtString(s));
    }
}

void TUtStringList::_LoadText(const TUtString& sFileName)
{
    TUtFile file(sFileName, TUtFile::MODE_READ);
    if (!file.IsOpen())
        return;
    std::string sLine;
    char acChunk[4096];
    uint32_t uGot;
    while ((uGot = file.Read(acChunk, sizeof(acChunk))) > 0)
        for (uint32_t i = 0; i < uGot; ++i)
        {
            // Only '\n' splits lines, so a '\r' before it stays in the string; a line may span
            // chunk borders because sLine carries over between chunks.
            if (acChunk[i] != '\n')
            {
                sLine += acChunk[i];
                continue;
            }
            m_texts.push_back(TUtString(sLine));
            sLine.clear();
        }
    // A last line without a closing '\n' is still kept, but no empty entry follows a final '\n'.
    if (!sLine.empty())
        m_texts.push_back(TUtString(sLine));
}
