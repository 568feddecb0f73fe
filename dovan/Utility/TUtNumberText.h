// Numbers as text and text as numbers, on plain bytes: the one set of rules that
// the string's conversions, the number values and the files' text mode share.
// It knows no string class, so each of those sits above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decimal text built digit by digit from the magnitude, so that the most
// negative value gives its full text.
std::string TUtDecimalText(int64_t iValue);
// '0' put in front until the text has iWidth characters (before a minus sign
// too: "-5" with width 4 is "00-5"); unchanged when it is already that long.
std::string TUtZeroPadded(const std::string& sText, int iWidth);
// The full text of one double through a printf format holding exactly one
// floating conversion ("%.2f"); any other format is a caller's mistake and fails
// an assertion. No fixed buffer cuts the text.
std::string TUtFloatText(double dValue, const char* pcFormat);

// The integer at the head of n bytes: blanks skipped, an optional sign, decimal
// digits up to the first other byte; "0x" or "0X" makes every remaining byte a
// hex digit (a byte that is none counts as 0). Wraps as unsigned arithmetic
// does. 0 for no bytes.
int32_t TUtTextToInt32(const char* pc, size_t n);
int64_t TUtTextToInt64(const char* pc, size_t n);
// Blanks, an optional sign, digits and an optional fraction, read from a text
// that ends with a zero byte at pc[n] or before; 0 for no bytes.
float TUtTextToFloat(const char* pc, size_t n);
