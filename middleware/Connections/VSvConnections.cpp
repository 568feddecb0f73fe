/*
 * Reads the listen and connect addresses of the two direct connections from configuration, and
 * reports each missing or bad entry. Each subclass picks its own table of keys and report texts
 * through _GetTexts. _InsertConnectInfo and _InsertAcceptInfo both go through _ReadAddress, which
 * checks both keys and the port range before it builds an address. The client accept keys are
 * shared by both connections; only the accept report title comes from the subclass table.
 */
#include "Connections/VSvConnections.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace
{
// Used by every direct connection whatever _GetTexts returns, so both read the same client accept
// address and port.
const char* const kClientAcceptAddress = "CLIENTACCEPTADDRESS";
const char* const kClientAcceptPort = "CLIENTACCEPTPORT";
const char* const kNoClientAcceptAddress = "Can't retrieve ClientAcceptAddress flag !";
const char* const kNoClientAcceptPort = "Can't retrieve ClientAcceptPort flag !";

// Positional initialisation in the field order of VSvDirectConnectionTexts: connect address key,
// connect port key, connect title, the two missing-key messages, the log prefix, then the accept
// title. Reordering the struct silently mixes these up.
const VSvDirectConnectionTexts s_kServerManagerTexts = {
    "SERVERMANAGERCONNECTADDRESS",
    "SERVERMANAGERCONNECTPORT",
    "VSvServerManagerFromClientConnection::_NewConnectInfo() error !",
    "Can't retrieve ServerManagerConnectAddress flag !",
    "Can't retrieve ServerManagerConnectPort flag !",
    "   Retrieve ServerManager Connect Address at",
    "VSvServerManagerFromClientConnection::_NewAcceptInfo() error !",
};

const VSvDirectConnectionTexts s_kMasterLoginTexts = {
    "MASTERLOGINSERVERCONNECTADDRESS",
    "MASTERLOGINSERVERCONNECTPORT",
    "VSvMasterLoginFromClientConnection::RetrieveConnectorInfo() error !",
    "Can't retrieve MasterLoginServerConnectAddress flag !",
    "Can't retrieve MasterLoginServerConnectPort flag !",
    "   Retrieve MasterLogin Server Connect Address at",
    "VSvMasterLoginFromClientConnection::RetrieveAcceptorInfo() error !",
};

// The text goes through "%s", so a percent sign in it is printed and not read as a format.
void ReportMissing(const char* pcTitle, const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
}
} // namespace

bool VSvDirectConnection::_ReadAddress(const TUtConfiguration& kConfig, const char* pcAddressKey,
                                       const char* pcPortKey, const char* pcTitle, const char* pcNoAddress,
                                       const char* pcNoPort, TDsAddress& addrOut)
{
    // The address key is checked first, so when both keys are missing only the address message is
    // reported.
    const TUtString* pAddress = kConfig.GetValue(pcAddressKey);
    if (pAddress == nullptr)
    {
        ReportMissing(pcTitle, pcNoAddress);
        return false;
    }
    const TUtString* pPort = kConfig.GetValue(pcPortKey);
    if (pPort == nullptr)
    {
        ReportMissing(pcTitle, pcNoPort);
        return false;
    }
    // Optional sign, "0x" for hexadecimal, digits up to the first other
    // character; no digits read as 0.
    const int32_t iPort = pPort->ToInt();
    // For example "65535" passes and "65536" or "-1" fail, while a value with no digits reads as 0
    // and passes.
    if (iPort < 0 || iPort > 0xFFFF)
    {
        // The wire and the sockets carry 16 bits: a wrapped port would
        // connect somewhere else.
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "%s = %s is not a port !", pcPortKey,
                  pPort->GetBuffer());
        return false;
    }
    // addrOut is written only here, so on any failure the caller's address keeps its old value.
    addrOut = TDsAddress(pAddress->GetBuffer(), iPort, TDsAddress::UNASSIGNED_PORT);
    return true;
}

bool VSvDirectConnection::_InsertConnectInfo(ConnectInfo& kInfo, const TUtConfiguration& kConfig)
{
    // The table of the derived connection; it supplies the connect keys and every report text.
    const VSvDirectConnectionTexts& kTexts = _GetTexts();
    TDsAddress addr;
    if (!_ReadAddress(kConfig, kTexts.pcConnectAddressKey, kTexts.pcConnectPortKey, kTexts.pcConnectTitle,
                      kTexts.pcNoConnectAddress, kTexts.pcNoConnectPort, addr))
        return false;
    // Insert appends, so an address from an earlier call stays ahead of this one in the list.
    kInfo.Insert(addr);
    // The first address of the list, whichever this call appended.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s %s", kTexts.pcConnectLog,
              kInfo.GetAddrs().front().ToString().GetBuffer());
    return true;
}

bool VSvDirectConnection::_InsertAcceptInfo(AcceptInfo& kInfo, const TUtConfiguration& kConfig)
{
    const VSvDirectConnectionTexts& kTexts = _GetTexts();
    TDsAddress addr;
    if (!_ReadAddress(kConfig, kClientAcceptAddress, kClientAcceptPort, kTexts.pcAcceptTitle,
                      kNoClientAcceptAddress, kNoClientAcceptPort, addr))
        return false;
    // SetAddr replaces the held accept address, so only the latest successful read counts.
    kInfo.SetAddr(addr);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "   Retrieve Client Accept Address at %s",
              addr.ToString().GetBuffer());
    return true;
}

bool VSvVirtualConnection::_InsertAcceptInfo(AcceptInfo&, const TUtConfiguration&)
{
    TUtAssert("0");
}

bool VSvVirtualConnection::_InsertConnectInfo(ConnectInfo&, const TUtConfiguration&)
{
    TUtAssert("0");
}

// A file-scope static table, so the returned reference stays valid for the program's life.
const VSvDirectConnectionTexts& VSvServerManagerFromClientConnection::_GetTexts() const
{
    return s_kServerManagerTexts;
}

const VSvDirectConnectionTexts& VSvMasterLoginFromClientConnection::_GetTexts() const
{
    return s_kMasterLoginTexts;
}
