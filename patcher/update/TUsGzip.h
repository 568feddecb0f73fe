// gzip in memory, for the release tools and the tests that read what travels.
#pragma once

#include <string>

// gzip (level 6) of the bytes.
std::string TUsGzipBytes(const std::string& sPlain);
// The plain bytes of a gzip stream (a plain input passes through); false when the
// stream is broken or cut short.
bool TUsGunzipBytes(const std::string& sPacked, std::string& sPlain);
