// The byte formats that both file families (the client's and the patcher's
// TUtFile) and the network share, written once: little-endian 32-bit words,
// the compressed body of a file and the typed values of << and >>. Each family
// passes its own limits and report titles; see the families' TUtFile.h for the
// formats themselves. It knows no string class: numbers become text through
// Utility/TUtNumberText.h, and the string class's own values are in
// Utility/TUtStringValue.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------- words

// Four bytes, low byte first (inline: checksums and digests read words in loops).
inline void TUtPutU32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline uint32_t TUtGetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Appends the four bytes.
void TUtAppendU32(std::vector<uint8_t>& out, uint32_t u);

// ---------------------------------------------------------------- compressed body

// What one revision of the file family allows of a body, and how it reports.
struct TUtBodyRules
{
    uint32_t uMaxPacked;    // a block's packed size must stay below this
    uint32_t uMaxPlain;     // the largest body, written or read
    uint32_t uInflateSlack; // plain bytes a block may claim beyond 1032 per packed byte
    uint32_t uBigPlain;     // a larger body is reported as big and read all the same (0: never)
    int iReportKind;        // the kind of every body report
    const char* pcReadTitle;
    const char* pcStoreTitle;
};

// A body in memory, as the file holds it: the bytes, the position, and the size
// (the allocated size while writing, the plain size while reading).
struct TUtBody
{
    uint8_t*& pBuffer;
    uint32_t& uPosition;
    uint32_t& uSize;
};

enum TUtStoreResult
{
    TUT_STORE_OK,              // stored, or nothing to store
    TUT_STORE_COMPRESS_FAILED, // only when memory runs out: a fault of the program
    TUT_STORE_FAILED,          // the block was refused or the stream did not take it (reported)
};

void TUtBodyFree(TUtBody body);
// Starts a body on an open stream: an empty one to write, or the block at the
// stream's position to read (an empty stream is an empty body). A body that
// cannot be read (or a text-mode file) is reported and gives false, holding
// nothing; sizes from the stream are checked before anything is allocated.
bool TUtBodyOpen(TUtBody body, FILE* pStream, bool bBinary, bool bWriting, const TUtBodyRules& rules);
// Stores the pending bytes as one block (nothing when there are none) and
// empties the body: freed when final, otherwise shrunk when it had grown large.
// pcName names the file in the reports.
TUtStoreResult TUtBodyStore(TUtBody body, FILE* pStream, bool bFinal, int iLevel, const TUtBodyRules& rules,
                            const char* pcName);
// n bytes from the read position, or nothing (0) when fewer are left.
uint32_t TUtBodyTake(TUtBody body, void* pOut, uint32_t n);
// n bytes at the write position, growing the body; nothing (0) past uMaxPlain
// or when memory runs out.
uint32_t TUtBodyAppend(TUtBody body, const void* pIn, uint32_t n, uint32_t uMaxPlain);

// ---------------------------------------------------------------- text words

// Skips blanks, line feeds and carriage returns (not tabs).
void TUtSkipBlanks(FILE* pStream);
// The next word after blanks, ended by a blank, a tab or the end; false when the
// stream was already at its end.
bool TUtReadWord(FILE* pStream, std::string& s);

// ---------------------------------------------------------------- typed values

// What the typed values need of a file: raw bytes in binary mode (through the
// file's virtual Read and Write, so a derived file sees every byte), text in
// text mode. Both families' TUtFile are value streams.
class TUtValueStream
{
public:
    virtual ~TUtValueStream() = default;
    virtual uint32_t Read(void* pBuffer, uint32_t uSize) = 0;
    virtual uint32_t Write(const void* pBuffer, uint32_t uSize) = 0;
    virtual bool IsBinary() const = 0;
    // The name the reports give the stream.
    virtual const char* _ReportName() const = 0;

    // Text mode: bytes written as they are, one word read, one character read
    // (EOF at the end).
    virtual void _WriteText(const char* p, size_t n) = 0;
    virtual bool _ReadWord(std::string& s) = 0;
    virtual int _ReadChar() = 0;
    // Bytes left to read; -1 when the stream cannot tell.
    virtual int64_t _BytesLeft() = 0;
};

// Binary: char, unsigned char and bool 1 byte; the integers 4 bytes (a long is
// cut to its low 32 bits, unsigned values written as the same 32 bits); float 4
// bytes IEEE; strings a u32 length then the bytes. Text: decimal numbers (the
// signed decimal of the same 32 bits for unsigned values, "%f" for floats),
// strings their bytes.
void TUtWriteValue(TUtValueStream& file, char c);
void TUtWriteValue(TUtValueStream& file, int32_t i);
void TUtWriteValue(TUtValueStream& file, float f);
void TUtWriteValue(TUtValueStream& file, const char* p, size_t n);
// Reading leaves the value as it was when the file has nothing for it. A binary
// string whose length exceeds the bytes left is reported under pcTitle and read
// as empty (the position stays after the length).
void TUtReadValue(TUtValueStream& file, char& c);
void TUtReadValue(TUtValueStream& file, int32_t& i);
void TUtReadValue(TUtValueStream& file, float& f);
void TUtReadValue(TUtValueStream& file, std::string& s, const char* pcTitle);
// printf into the file, written as a string of any length is.
void TUtWriteFormatted(TUtValueStream& file, const char* pcFormat, va_list args)
    __attribute__((format(printf, 2, 0)));

// The typed operators of every file class, over the values above. A file class
// names the title of its string reports as STRING_REPORT_TITLE.
template <class File>
using TUtIfValueStream = std::enable_if_t<std::is_base_of_v<TUtValueStream, File>, File&>;

template <class File> TUtIfValueStream<File> operator<<(File& file, char c)
{
    TUtWriteValue(file, c);
    return file;
}
template <class File> TUtIfValueStream<File> operator<<(File& file, unsigned char c)
{
    return file << static_cast<char>(c);
}
template <class File> TUtIfValueStream<File> operator<<(File& file, bool b)
{
    return file << static_cast<char>(b ? 1 : 0);
}
template <class File> TUtIfValueStream<File> operator<<(File& file, int i)
{
    TUtWriteValue(file, static_cast<int32_t>(i));
    return file;
}
template <class File> TUtIfValueStream<File> operator<<(File& file, unsigned int u)
{
    return file << static_cast<int>(u);
}
template <class File> TUtIfValueStream<File> operator<<(File& file, long l)
{
    return file << static_cast<int>(static_cast<int32_t>(l));
}
template <class File> TUtIfValueStream<File> operator<<(File& file, unsigned long ul)
{
    return file << static_cast<int>(static_cast<uint32_t>(ul));
}
template <class File> TUtIfValueStream<File> operator<<(File& file, float f)
{
    TUtWriteValue(file, f);
    return file;
}
template <class File> TUtIfValueStream<File> operator<<(File& file, const char* pcText)
{
    TUtWriteValue(file, pcText, pcText ? std::char_traits<char>::length(pcText) : 0);
    return file;
}
template <class File> TUtIfValueStream<File> operator<<(File& file, const std::string& s)
{
    TUtWriteValue(file, s.data(), s.size());
    return file;
}

template <class File> TUtIfValueStream<File> operator>>(File& file, char& c)
{
    TUtReadValue(file, c);
    return file;
}
template <class File> TUtIfValueStream<File> operator>>(File& file, unsigned char& c)
{
    char ch = static_cast<char>(c);
    file >> ch;
    c = static_cast<unsigned char>(ch);
    return file;
}
template <class File> TUtIfValueStream<File> operator>>(File& file, bool& b)
{
    char c = b ? 1 : 0;
    file >> c;
    b = c != 0;
    return file;
}
// An integer field of 32 bits into a C++ integer: sign-extended for signed types,
// zero-extended for unsigned ones. Left as it was (cut to 32 bits) when nothing is read.
template <class File, class T> TUtIfValueStream<File> TUtReadWord32(File& file, T& value)
{
    using Word = std::conditional_t<std::is_unsigned_v<T>, uint32_t, int32_t>;
    int32_t i = static_cast<int32_t>(value);
    TUtReadValue(file, i);
    value = static_cast<T>(static_cast<Word>(i));
    return file;
}
template <class File> TUtIfValueStream<File> operator>>(File& file, int& i)
{
    return TUtReadWord32(file, i);
}
template <class File> TUtIfValueStream<File> operator>>(File& file, unsigned int& u)
{
    return TUtReadWord32(file, u);
}
template <class File> TUtIfValueStream<File> operator>>(File& file, long& l)
{
    return TUtReadWord32(file, l);
}
template <class File> TUtIfValueStream<File> operator>>(File& file, unsigned long& ul)
{
    return TUtReadWord32(file, ul);
}
template <class File> TUtIfValueStream<File> operator>>(File& file, float& f)
{
    TUtReadValue(file, f);
    return file;
}
template <class File> TUtIfValueStream<File> operator>>(File& file, std::string& s)
{
    TUtReadValue(file, s, File::STRING_REPORT_TITLE);
    return file;
}
