// The tokenizer over arbitrary text: the first byte picks the separator set,
// the rest is the text. Tokens, push-back and raw reads must never crash, hang
// or split a double-byte pair at the end of the input.
#include "Utility/TUtTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kSeparators[] = {"", ",", ",#\t\r\"", "=#;", "."};
    const char* pcSeparators = kSeparators[data[0] % 5];
    const std::string sText(reinterpret_cast<const char*>(data + 1), size - 1);

    TUtTokenizer tok(TUtString(sText.c_str()), pcSeparators);
    TUtString sToken;
    int iCount = 0;
    while (tok.HasMoreTokens() && tok.NextToken(sToken))
    {
        if (sToken.GetLength() == 0)
            __builtin_trap();
        if (++iCount % 7 == 0)
        {
            tok.PushBack(sToken);
            tok.NextTokenUpper(sToken);
            tok.ReadUntil(sToken, '\n');
        }
        if (iCount % 11 == 0)
            tok.ReadCount(sToken, iCount % 5);
    }
    if (tok.GetLine(0) < 0)
        __builtin_trap();
    return 0;
}
