// Text built in a caller's fixed buffer without allocating and without the C
// library's formatting, so that a signal handler may build its texts. Whatever
// does not fit is cut; the buffer always holds a terminated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat
{

class SafeText
{
public:
    SafeText(char* buffer, size_t size) : m_buffer(buffer), m_size(size), m_length(0)
    {
        if (m_size)
            m_buffer[0] = 0;
    }

    SafeText& Add(const char* text) { return text ? Add(text, std::strlen(text)) : *this; }
    SafeText& Add(const char* text, size_t n)
    {
        if (!m_size || !text)
            return *this;
        size_t room = m_size - 1 - m_length;
        if (n > room)
            n = room;
        std::memcpy(m_buffer + m_length, text, n);
        m_length += n;
        m_buffer[m_length] = 0;
        return *this;
    }
    SafeText& Add(char c) { return Add(&c, 1); }
    SafeText& Repeat(char c, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Add(c);
        return *this;
    }
    SafeText& AddUnsigned(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 24);
        for (; n < minDigits && n < 24;)
            digits[n++] = '0';
        while (n > 0)
            Add(digits[--n]);
        return *this;
    }
    SafeText& AddSigned(int64_t value)
    {
        if (value < 0)
        {
            Add('-');
            return AddUnsigned(0 - static_cast<uint64_t>(value));
        }
        return AddUnsigned(static_cast<uint64_t>(value));
    }
    // Upper-case digits, at least minDigits of them.
    SafeText& AddHex(uint64_t value, int minDigits = 1)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        char digits[16];
        int n = 0;
        do
        {
            digits[n++] = kDigits[value & 15];
            value >>= 4;
        } while (value && n < 16);
        for (; n < minDigits && n < 16;)
            digits[n++] = '0';
        while (n > 0)
            Add(digits[--n]);
        return *this;
    }

    const char* Text() const { return m_size ? m_buffer : ""; }
    size_t Length() const { return m_length; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length;
};

} // namespace plat
