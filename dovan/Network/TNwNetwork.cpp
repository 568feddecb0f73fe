/*
 * Prepares the process for sockets and answers host-name questions. Initialize ignores SIGPIPE and
 * sets the flag that IsInitialized reports; GetLocalHostName and GetHostIP assert that flag. Name
 * lookups go through a replaceable resolver pointer, which SetResolver swaps and which defaults to
 * SystemResolver.
 */
#include "Network/TNwNetwork.h"

#include "Utility/TUtAssert.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
bool s_bInitialized = false;

std::vector<uint32_t> SystemResolver(const char* pcHostName)
{
    std::vector<uint32_t> addresses;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // Only IPv4 is requested. Fixing SOCK_STREAM keeps getaddrinfo from listing each address once
    // per socket type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    // A failed lookup returns the empty list; the list is freed only after getaddrinfo succeeded.
    if (getaddrinfo(pcHostName, nullptr, &hints, &pList) != 0)
        return addresses;
    for (addrinfo* p = pList; p; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addr)
            addresses.push_back(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(pList);
    return addresses;
}

TNwResolver s_pfnResolver = &SystemResolver;
} // namespace

TNwResolver TNwNetwork::SetResolver(TNwResolver pfnResolver)
{
    TNwResolver pfnOld = s_pfnResolver;
    // Null puts the system resolver back, so GetHostIP never calls through a null pointer.
    s_pfnResolver = pfnResolver ? pfnResolver : &SystemResolver;
    return pfnOld;
}

bool TNwNetwork::Initialize()
{
    // Repeated calls do nothing more. Shutdown only clears the flag and leaves SIGPIPE ignored.
    if (s_bInitialized)
        return true;
    // Sends also pass MSG_NOSIGNAL; this covers every other write to a socket.
    std::signal(SIGPIPE, SIG_IGN);
    s_bInitialized = true;
    return s_bInitialized;
}

void TNwNetwork::Shutdown()
{
    s_bInitialized = false;
}

bool TNwNetwork::IsInitialized()
{
    return s_bInitialized;
}

bool TNwNetwork::IsHostName(const char* pcHost)
{
    if (!pcHost)
        return false;
    char c = pcHost[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TUtString TNwNetwork::GetLocalHostName()
{
    TUT_ASSERT(IsInitialized());
    char acName[256];
    if (gethostname(acName, sizeof(acName)) != 0)
        return TUtString();
    // gethostname may leave a truncated name without a terminator, so the last byte is forced to
    // zero.
    acName[sizeof(acName) - 1] = 0;
    return TUtString(acName);
}

TUtString TNwNetwork::GetHostIP(const char* pcHostName)
{
    TUT_ASSERT(IsInitialized());
    if (!IsHostName(pcHostName))
        return TUtString();

    std::vector<uint32_t> addresses = s_pfnResolver(pcHostName);
    TUtString sFirst;
    int iNumber = 0;
    for (uint32_t nAddress : addresses)
    {
        char acText[INET_ADDRSTRLEN];
        in_addr addr;
        addr.s_addr = nAddress;
        // Addresses that cannot be formatted are skipped and not numbered. Each other one is
        // printed to standard output as ipN, and the first is returned.
        if (!inet_ntop(AF_INET, &addr, acText, sizeof(acText)))
            continue;
        std::printf(">>>>>>>>>>>>>>>>ip%d:%s\n", ++iNumber, acText);
        if (iNumber == 1)
            sFirst = acText;
    }
    return sFirst;
}
