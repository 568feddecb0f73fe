/*
 * Bodies of TDsAddress. Construction, copying and assignment take host and ports but never the
 * cached resolution, and they set the pending flag, so the first GetIP on the object looks the
 * name up again. GetIP is the only place that fills the cache. IsAssigned, Equal and ToString all
 * go through it, so any of them can cause a host-name lookup. The file also holds the stream form,
 * the dotted-quad conversions and the shared empty address.
 */
#include "Network/TDsAddress.h"

#include "Network/TNwNetwork.h"
#include "Utility/TUtNumber.h"
#include "Utility/TUtStream.h"
#include "Utility/TUtTokenizer.h"

// The default address has an empty host and both ports unassigned.
TDsAddress::TDsAddress() : m_iPort(UNASSIGNED_PORT), m_iSecondPort(UNASSIGNED_PORT), m_bResolvePending(true)
{
}

TDsAddress::TDsAddress(const char* pcHost, int32_t iPort, int32_t iSecondPort)
    : m_sHost(pcHost), m_iPort(iPort), m_iSecondPort(iSecondPort), m_bResolvePending(true)
{
}

TDsAddress::TDsAddress(const TDsAddress& other)
    : m_sHost(other.m_sHost), m_iPort(other.m_iPort), m_iSecondPort(other.m_iSecondPort),
      m_bResolvePending(true)
{
}

TDsAddress::~TDsAddress() {}

TDsAddress& TDsAddress::operator=(const TDsAddress& other)
{
    m_sHost = other.m_sHost;
    m_iPort = other.m_iPort;
    m_iSecondPort = other.m_iSecondPort;
    m_bResolvePending = true;
    return *this;
}

const TUtString& TDsAddress::GetIP() const
{
    // A dotted quad is never looked up.
    if (!TNwNetwork::IsHostName(m_sHost.GetBuffer()))
        return m_sHost;
    if (m_bResolvePending)
    {
        // Whatever comes back is cached and the flag cleared, even an empty result. A name that
        // failed therefore stays unresolved until the address is assigned or read again.
        m_sAddressCache = TNwNetwork::GetHostIP(m_sHost.GetBuffer());
        m_bResolvePending = false;
    }
    return m_sAddressCache;
}

bool TDsAddress::IsAssigned(bool bWithSecondPort) const
{
    // The empty-host test comes first, so an empty host never triggers a lookup. A name that does
    // not resolve makes the address unassigned.
    return !m_sHost.IsEmpty() && !GetIP().IsEmpty() && m_iPort != UNASSIGNED_PORT &&
           (!bWithSecondPort || m_iSecondPort != UNASSIGNED_PORT);
}

bool TDsAddress::Equal(const TDsAddress& other, bool bWithSecondPort) const
{
    // The port is compared first, so differing ports end the test before either side resolves.
    return m_iPort == other.m_iPort && GetIP() == other.GetIP() &&
           (!bWithSecondPort || m_iSecondPort == other.m_iSecondPort);
}

TUtString TDsAddress::ToString() const
{
    TUtString s = m_sHost;
    s += ":";
    const TUtString& sIP = GetIP();
    if (sIP.IsEmpty())
        s += "?.?.?.?";
    else if (m_sHost != sIP)
        s += sIP;
    s += ":";
    s += TUtInteger(m_iPort).ToString();
    if (m_iSecondPort != UNASSIGNED_PORT)
    {
        s += "#";
        s += TUtInteger(m_iSecondPort).ToString();
    }
    return s;
}

bool TDsAddress::SerializeTo(TUtStream& stream) const
{
    bool bOk = stream.WriteString(m_sHost, HOST_MAX_LENGTH);
    bOk = stream.WriteInt(m_iPort, 16);
    bOk = stream.WriteInt(m_iSecondPort, 16);
    return bOk;
}

bool TDsAddress::SerializeFrom(TUtStream& stream)
{
    bool bOk = stream.ReadString(m_sHost, HOST_MAX_LENGTH);
    // Each port is read through an int local preset to the current value, then stored back into
    // the int32_t field.
    int iValue = m_iPort;
    bOk = stream.ReadInt(iValue, 16);
    m_iPort = iValue;
    iValue = m_iSecondPort;
    bOk = stream.ReadInt(iValue, 16);
    m_iSecondPort = iValue;
    // The new host is looked up on the next GetIP.
    m_bResolvePending = true;
    return bOk;
}

uint32_t TDsAddress::StringToIP(const TUtString& sText)
{
    TUtTokenizer tokens(sText, ".");
    TUtString sToken;
    uint32_t nIP = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0 && (!tokens.NextToken(sToken) || sToken != "."))
            return 0;
        if (!tokens.NextToken(sToken))
            return 0;
        // Combined without masking or range checks: 1.300.0.0 overlaps.
        nIP |= uint32_t(sToken.ToInt()) << (24 - 8 * i);
    }
    return nIP;
}

TUtString TDsAddress::IPToString(uint32_t nIP)
{
    TUtString s;
    s.Format("%d.%d.%d.%d", int((nIP >> 24) & 0xff), int((nIP >> 16) & 0xff), int((nIP >> 8) & 0xff),
             int(nIP & 0xff));
    return s;
}

TDsAddress& TDsAddress::GetNullAddress()
{
    // A function-local static, built on the first call and handed out as a modifiable reference
    // shared by every caller.
    static TDsAddress s_null;
    return s_null;
}
