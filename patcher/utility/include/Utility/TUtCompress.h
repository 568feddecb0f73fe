// Whole-file gzip compression and decompression, and a comparison of two files by
// their decompressed contents, through zlib's gzip file functions. zlib's gzip
// reader passes a file without a gzip header through unchanged, so decompressing a
// plain file copies it, and the comparison treats plain and compressed files alike.
//
// Messages go to the console output g_Out. Every failure is reported once and
// gives false; the target of a failed run may hold a partial file. A source that
// cannot be opened leaves the target untouched. The binary flag chooses between
// the "rb"/"wb" and "r"/"w" open modes, which are the same on this platform.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

namespace TUtCompress
{
// Source through the gzip reader into target through the gzip writer (level 6).
bool CompressFile(const TUtString& sSource, const TUtString& sTarget, bool bBinary = true);
// Source through the gzip reader into target as plain bytes. The target is made
// writable first and, when it exists, keeps its permission bits (an installed
// program stays runnable); a new one is created writable.
bool UnCompressFile(const TUtString& sSource, const TUtString& sTarget, bool bBinary = true);
// UnCompressFile in binary mode that also gives the MD5 of the plain bytes it
// wrote, so that they need not be read back to be checked.
bool UnCompressFileDigest(const TUtString& sSource, const TUtString& sTarget, uint8_t acDigest[16]);

// zlib's one-call compression and decompression of memory blocks: *pDestLength is
// the room at pDest on entry and the bytes written on return. true on success.
bool Compress(uint8_t* pDest, uint32_t* pDestLength, const uint8_t* pSource, uint32_t uSourceLength);
bool UnCompress(uint8_t* pDest, uint32_t* pDestLength, const uint8_t* pSource, uint32_t uSourceLength);
} // namespace TUtCompress

// true when both files have the same decompressed contents; the flag is not used.
// A size difference is reported ("... Size mismatch"), other differences are not.
bool TUtFileCompareEx(const TUtString& sFirst, const TUtString& sSecond, int iFlag = 0);
