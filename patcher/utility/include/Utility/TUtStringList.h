// A list of texts saved to and loaded from a file, either tagged binary or one
// text a line.
//
// Binary form (little-endian):
//   4 bytes  tag 'B' 'S' 'D' 0
//   i32      count
//   count x  u32 length, then that many bytes (no terminator)
// Text form: each text followed by a line feed.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <vector>

class TUtStringList
{
public:
    // The new text's index; -1 for a null text.
    int32_t Add(const char* pcText);
    int32_t Add(const TUtString& sText);

    // Writes the list; true whether or not the file could be opened.
    bool Save(const TUtString& sFileName, bool bBinary);
    // Appends the file's texts. A tagged file gives its counted texts, stopping
    // where its bytes end; anything else gives its lines (empty ones included, a
    // final line feed adding none). True also when nothing could be read.
    bool Load(const TUtString& sFileName);

    int32_t GetCount() const { return static_cast<int32_t>(m_texts.size()); }
    const TUtString& Get(int32_t i) const { return m_texts[static_cast<size_t>(i)]; }
    void Clear() { m_texts.clear(); }

private:
    void _LoadBinary(const TUtString& sFileName);
    void _LoadText(const TUtString& sFileName);

    std::vector<TUtString> m_texts;
};
