// Network start-up and the two name questions. On Linux there is no socket
// library to start: start-up sets the flag that every socket checks and makes
// a write to a closed connection an error instead of a SIGPIPE.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <vector>

// A name lookup: the name's IPv4 addresses (network byte order), in the
// resolver's order; empty when it has none.
typedef std::vector<uint32_t> (*TNwResolver)(const char* pcHostName);

class TNwNetwork
{
public:
    static bool Initialize();
    static void Shutdown();
    static bool IsInitialized();

    // The local host name, or empty text.
    static TUtString GetLocalHostName();
    // The first IPv4 address of a host name as a dotted quad, or empty text.
    // A name that does not begin with a letter is not looked up.
    static TUtString GetHostIP(const char* pcHostName);

    // Replaces the name lookup (tests); null restores the system's
    // (getaddrinfo, IPv4 only). Returns the one installed before.
    static TNwResolver SetResolver(TNwResolver pfnResolver);

    // Whether a host text is a name to resolve (it begins with an ASCII letter)
    // rather than a dotted quad.
    static bool IsHostName(const char* pcHost);
};
