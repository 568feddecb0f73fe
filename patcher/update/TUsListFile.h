// Helpers for the patch lists and version files: saving a configuration file so
// that a process killed meanwhile leaves the old or the new file whole, and the
// file digests as the lists write them.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <string>

class TUtConfiguration;

// Writes the entries in the plain form to name + ".tmp", checks that it holds
// every byte, then renames it over the name: the same bytes as a plain save, but never a cut
// file. false (the file as it was) when any step fails.
bool TUsSaveList(TUtConfiguration& config, const TUtString& sName);

// 32 upper-case hexadecimal digits.
TUtString TUsDigestText(const uint8_t acDigest[16]);
// The MD5 of a file (read in blocks) as 32 upper-case digits; false when the file
// cannot be read, after logging "<title> Unable to caculate file checksum: <name>".
bool TUsFileDigest(const TUtString& sName, TUtString& sDigest, const char* pcTitle);

// The first 32 characters of a list value; empty for a null or shorter value.
TUtString TUsValueDigest(const TUtString* pValue);

// Reads "./lobby/config/client.ini" (or the given file): the integer of Spnumber in
// [Section], 0 when the file, the section or the key is missing.
int TUsReadSpnumber(const TUtString& sPath = "./lobby/config/client.ini");
// The same over the text of such a file.
int TUsSpnumberOf(const std::string& sText);
// The profile reader's integer: optional blanks and sign, then decimal digits up
// to the first other character; the default when there is no digit.
int TUsProfileInt(const std::string& sValue, int iDefault);
