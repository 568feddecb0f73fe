// A network endpoint as the system passes it around: a host (a name or a
// dotted quad), a port and an optional second port (the UDP port of a twin
// connection). A name is resolved lazily, once, and again only after the
// address is assigned or read from a stream.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class TUtStream;

class TDsAddress
{
public:
    enum
    {
        UNASSIGNED_PORT = 65535,
        HOST_MAX_LENGTH = 32, // declared to the stream; the text is not cut
    };

    TDsAddress();
    // Callers without a second port pass UNASSIGNED_PORT.
    TDsAddress(const char* pcHost, int32_t iPort, int32_t iSecondPort);
    TDsAddress(const TDsAddress& other);
    ~TDsAddress();
    // Copies host and ports; the next GetIP resolves again.
    TDsAddress& operator=(const TDsAddress& other);

    const TUtString& GetHost() const { return m_sHost; }
    int32_t GetPort() const { return m_iPort; }
    int32_t GetSecondPort() const { return m_iSecondPort; }

    // The address text for sockets: a dotted-quad host as it is, a name's
    // first IPv4 address (empty when it does not resolve).
    const TUtString& GetIP() const;
    bool IsAssigned(bool bWithSecondPort) const;
    // Same port and address text (a name equals the dotted quad it resolves to).
    bool Equal(const TDsAddress& other, bool bWithSecondPort) const;
    // "host:ip:port" ("?.?.?.?" when unresolved, the ip left out when it is the
    // host), then "#second" when a second port is set.
    TUtString ToString() const;

    // Wire form: host string, port and second port as 16-bit integers.
    bool SerializeTo(TUtStream& stream) const;
    bool SerializeFrom(TUtStream& stream);

    // "a.b.c.d" to a value with a in the top byte; 0 when malformed.
    static uint32_t StringToIP(const TUtString& sText);
    static TUtString IPToString(uint32_t nIP);
    // The one process-wide empty address, for owners that have none.
    static TDsAddress& GetNullAddress();

private:
    TUtString m_sHost;
    int32_t m_iPort;
    int32_t m_iSecondPort;
    mutable bool m_bResolvePending;
    mutable TUtString m_sAddressCache;
};
