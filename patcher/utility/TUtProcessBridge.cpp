/*
 * Offers a named-service and conversation interface between processes through static registries,
 * plus a byte packet that carries ints, floats and strings. TUtProcessBridge is all static state:
 * s_services maps service names to vehicles, s_conversations maps open conversations to vehicles,
 * and s_uInstance, s_bStarted and s_iVehicleCount guard setup and teardown. Each TUtProcessVehicle
 * counts itself in, forwards engage, connect and send requests to the bridge, and removes itself
 * from both registries when destroyed. No exchange is started here: Initial fails unless the
 * bridge is already started, and the engage, connect and send paths report failure or return 0.
 * TUtPVPacket holds a zero-filled buffer with one position that is used for both writing and
 * reading.
 */
#include "Utility/TUtProcessBridge.h"

#include "Utility/TUtReport.h"

#include <cstring>
#include <new>

namespace
{
void Show(const char* pcTitle, const char* pcText)
{
    // Every message goes out in show mode as an error, and pcText passes through "%s", so its text
    // is never read as a format.
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
}

const char* const kNotInitialised = " the bridge have not been initialize!";
} // namespace

// A value of 0 marks the bridge as not set up; this file only ever clears it.
uint32_t TUtProcessBridge::s_uInstance = 0;
bool TUtProcessBridge::s_bStarted = false;
std::map<TUtString, TUtProcessVehicle*> TUtProcessBridge::s_services;
std::map<TUtConversation, TUtProcessVehicle*> TUtProcessBridge::s_conversations;
int32_t TUtProcessBridge::s_iVehicleCount = 0;

bool TUtProcessBridge::Initial(uint32_t)
{
    // Only a bridge that is already started reports success; otherwise the failure is shown and
    // nothing changes.
    if (s_bStarted)
        return true;
    // No inter-process exchange of this kind exists here: nothing can be started.
    Show("TUtProcessBridge::Initial() fail!",
         " an error occur! error msg: the exchange is not available on this platform");
    return false;
}

bool TUtProcessBridge::UnInitial()
{
    if (!s_bStarted)
        return true;
    // Conversations are dropped first, and the instance and started flags are cleared only after
    // CloseAllService, because that call still needs s_uInstance to be nonzero.
    s_conversations.clear();
    if (!CloseAllService())
        Show("TUtProcessBridge::UnInitial() fail!", " UnEngageAllService() error !");
    s_uInstance = 0;
    s_bStarted = false;
    return true;
}

bool TUtProcessBridge::EngageService(const TUtString& sName, TUtProcessVehicle* pVehicle)
{
    // The checks run in order: setup, a non-null vehicle, then a name not already taken. Even when
    // all of them pass, the request is reported as failed and false is returned.
    if (s_uInstance == 0)
    {
        Show("TUtProcessBridge::EngageService() fail!", kNotInitialised);
        return false;
    }
    if (pVehicle == nullptr)
    {
        Show("TUtProcessBridge::EngageService() fail!", " pVehicle can't be NULL!");
        return false;
    }
    if (s_services.count(sName) != 0)
    {
        Show("TUtProcessBridge::NameService() fail!", " the service have already exist!");
        return false;
    }
    Show("TUtProcessBridge::EngageService() fail!", " an error occur!");
    ShowLastError(1);
    return false;
}

bool TUtProcessBridge::UnEngageService(const TUtString& sName)
{
    if (s_uInstance == 0)
    {
        Show("TUtProcessBridge::UnEngageService() fail!", kNotInitialised);
        return false;
    }
    // An empty name is refused before the lookup, and a known name still ends in a reported
    // failure.
    if (sName.GetLength() == 0)
    {
        Show("TUtProcessBridge::UnEngageService() fail!", " service name can't be \"\" !");
        return false;
    }
    if (s_services.count(sName) == 0)
    {
        Show("TUtProcessBridge::UnEngageService() fail!", " the service doesn't exist!");
        return false;
    }
    Show("TUtProcessBridge::UnEngageService() fail!", " an error occur!");
    ShowLastError(1);
    return false;
}

bool TUtProcessBridge::CloseAllService()
{
    if (s_uInstance == 0)
    {
        Show("TUtProcessBridge::CloseAllService() fail!", kNotInitialised);
        return false;
    }
    // Only the name table is cleared; the vehicles it pointed to are not deleted.
    s_services.clear();
    return true;
}

TUtConversation TUtProcessBridge::Connect(const TUtString&, const TUtString&, TUtProcessVehicle*)
{
    if (s_uInstance == 0)
        Show("TUtProcessBridge::Connect() fail!", kNotInitialised);
    // No conversation is ever created, so callers always get 0, the value that means failure.
    return 0;
}

bool TUtProcessBridge::Disconnect(TUtConversation conversation)
{
    if (conversation == 0)
        return false;
    // Only the exchange hands out conversations, and it never starts here.
    return s_conversations.erase(conversation) != 0 && s_uInstance != 0;
}

bool TUtProcessBridge::SendData(TUtConversation, const void*, int32_t, const char*, uint32_t,
                                uint32_t* pResult)
{
    // The result is zeroed so callers never read a stale value, and no data is sent.
    if (pResult != nullptr)
        *pResult = 0;
    return false;
}

void TUtProcessBridge::ShowLastError(int iMode)
{
    // Nothing is reported unless the bridge is set up, and iMode picks the report mode.
    if (s_uInstance == 0)
        return;
    TUtReport(iMode, TUT_REPORT_KIND_ERROR, "TUtProcessBridge::ShowLastError() !", " error code: %s!",
              "DMLERR_NO_ERROR");
}

TUtProcessVehicle::TUtProcessVehicle(TUtProcessListener* pListener)
    : m_serverConversation(0), m_clientConversation(0), m_pListener(pListener)
{
    // Counting live vehicles lets the last destructor tear the bridge down.
    ++TUtProcessBridge::s_iVehicleCount;
}

TUtProcessVehicle::~TUtProcessVehicle()
{
    if (m_serverConversation != 0)
    {
        TUtProcessBridge::Disconnect(m_serverConversation);
        m_serverConversation = 0;
    }
    DisConnect();
    // The registries must never point at a vehicle that is gone.
    for (auto it = TUtProcessBridge::s_services.begin(); it != TUtProcessBridge::s_services.end();)
        it = it->second == this ? TUtProcessBridge::s_services.erase(it) : std::next(it);
    for (auto it = TUtProcessBridge::s_conversations.begin(); it != TUtProcessBridge::s_conversations.end();)
        it = it->second == this ? TUtProcessBridge::s_conversations.erase(it) : std::next(it);
    // When the last vehicle goes and the bridge was started, the bridge is torn down.
    if (--TUtProcessBridge::s_iVehicleCount == 0 && TUtProcessBridge::s_bStarted)
        TUtProcessBridge::UnInitial();
}

bool TUtProcessVehicle::EngageService(const TUtString& sName)
{
    // The name is set before the call and cleared again if the bridge refuses.
    m_sServiceName = sName;
    if (TUtProcessBridge::EngageService(sName, this))
        return true;
    m_sServiceName = TUtString();
    return false;
}

bool TUtProcessVehicle::UnEngageService(const TUtString& sName)
{
    if (!TUtProcessBridge::UnEngageService(sName))
        return false;
    m_sServiceName = sName;
    return true;
}

TUtConversation TUtProcessVehicle::Connect(const TUtString& sService, const TUtString& sTopic)
{
    // A vehicle holds at most one client conversation, so a second Connect returns 0 without
    // trying.
    if (m_clientConversation != 0)
        return 0;
    TUtConversation conversation = TUtProcessBridge::Connect(sService, sTopic, this);
    if (conversation == 0)
    {
        Show("TUtProcessVehicle::Connect() fail!", " the service & topic is unavailable!");
        return 0;
    }
    m_clientConversation = conversation;
    m_sConnectedService = sService;
    m_sConnectedTopic = sTopic;
    return conversation;
}

bool TUtProcessVehicle::DisConnect()
{
    if (m_clientConversation == 0)
        return false;
    // The stored service and topic are kept on failure so that the report can name them.
    if (TUtProcessBridge::Disconnect(m_clientConversation))
    {
        m_sConnectedService = TUtString();
        m_sConnectedTopic = TUtString();
    }
    else
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TUtProcessVehicle::DisConnect() fail!",
                  "disconnect error!(service:%s,topic:%s)", m_sConnectedService.GetBuffer(),
                  m_sConnectedTopic.GetBuffer());
    // The conversation is dropped even when the bridge fails, so the result is true whenever one
    // was open.
    m_clientConversation = 0;
    return true;
}

bool TUtProcessVehicle::Send(const TUtPVPacket& packet, const char* pcItem, uint32_t uTimeout,
                             uint32_t* pResult)
{
    if (m_clientConversation == 0)
    {
        Show("TUtProcessVehicle::Send() fail!", " no conversation now!");
        return false;
    }
    // An empty packet counts as sent; otherwise only the bytes written so far, up to the position,
    // are passed on.
    if (packet.GetBuffer() == nullptr || packet.GetPosition() == 0)
        return true;
    if (TUtProcessBridge::SendData(m_clientConversation, packet.GetBuffer(), packet.GetPosition(), pcItem,
                                   uTimeout, pResult))
        return true;
    Show("TUtProcessVehicle::SendData() fail!", " an error occur!");
    TUtProcessBridge::ShowLastError(1);
    return false;
}

TUtPVPacket::TUtPVPacket() : m_iSize(0), m_iPosition(0), m_pBuffer(nullptr) {}

TUtPVPacket::TUtPVPacket(int32_t iSize) : TUtPVPacket()
{
    Create(iSize);
}

TUtPVPacket::TUtPVPacket(const void* pData, int32_t iSize) : TUtPVPacket()
{
    // Null data creates no buffer; otherwise iSize bytes are copied from pData, so pData must hold
    // at least that many.
    Create(pData != nullptr ? iSize : 0);
    if (m_pBuffer != nullptr)
        memcpy(m_pBuffer, pData, static_cast<size_t>(iSize));
}

TUtPVPacket::~TUtPVPacket()
{
    Release();
}

void TUtPVPacket::Create(int32_t iSize)
{
    Release();
    if (iSize <= 0)
        return;
    // The trailing () zero-fills the buffer. If allocation fails, m_iSize stays 0, and later
    // writes report that the buffer was not created.
    m_pBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(iSize)]();
    if (m_pBuffer != nullptr)
        m_iSize = iSize;
}

void TUtPVPacket::Release()
{
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_iSize = 0;
    // The position returns to 0 on every release, including the one that Create makes.
    m_iPosition = 0;
}

void TUtPVPacket::SetPosition(int32_t iPosition)
{
    // Positions outside 0..m_iSize are ignored and leave the position where it was.
    if (iPosition >= 0 && iPosition <= m_iSize)
        m_iPosition = iPosition;
}

bool TUtPVPacket::_Fits(const char* pcTitle, int64_t iBytes) const
{
    if (m_pBuffer == nullptr)
    {
        Show(pcTitle, " buffer not created!");
        return false;
    }
    // The sum is taken in 64 bits, so a large byte count cannot wrap around past the check.
    if (m_iPosition + iBytes > m_iSize)
    {
        Show(pcTitle, "buffer overflow !");
        return false;
    }
    return true;
}

bool TUtPVPacket::_Write4(const char* pcTitle, uint32_t uValue)
{
    if (!_Fits(pcTitle, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        m_pBuffer[m_iPosition + i] = static_cast<uint8_t>(uValue >> (8 * i));
    m_iPosition += 4;
    return true;
}

bool TUtPVPacket::_Read4(const char* pcTitle, uint32_t& ruValue)
{
    // On failure the value read is 0 and the position does not move.
    ruValue = 0;
    if (!_Fits(pcTitle, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        ruValue |= static_cast<uint32_t>(m_pBuffer[m_iPosition + i]) << (8 * i);
    m_iPosition += 4;
    return true;
}

bool TUtPVPacket::WriteInt(int32_t iValue)
{
    return _Write4("TUtPVPacket::WriteInt() fail!", static_cast<uint32_t>(iValue));
}

bool TUtPVPacket::WriteFloat(float fValue)
{
    uint32_t u;
    memcpy(&u, &fValue, 4);
    return _Write4("TUtPVPacket::WriteFloat() fail!", u);
}

bool TUtPVPacket::WriteString(const char* pcText)
{
    if (pcText == nullptr)
        pcText = "";
    size_t n = strlen(pcText);
    // The terminator is written as well, so a null or empty text still takes one byte.
    if (!_Fits("TUtPVPacket::WriteString() fail!", static_cast<int64_t>(n) + 1))
        return false;
    memcpy(m_pBuffer + m_iPosition, pcText, n + 1);
    m_iPosition += static_cast<int32_t>(n + 1);
    return true;
}

int32_t TUtPVPacket::ReadInt()
{
    uint32_t u;
    // A failed read yields 0, because _Read4 clears u first.
    _Read4("TUtPVPacket::ReadInt() fail!", u);
    return static_cast<int32_t>(u);
}

float TUtPVPacket::ReadFloat()
{
    uint32_t u;
    _Read4("TUtPVPacket::ReadFloat() fail!", u);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

TUtString TUtPVPacket::ReadString()
{
    if (m_pBuffer == nullptr)
    {
        Show("TUtPVPacket::ReadString() fail!", " buffer not created!");
        return TUtString();
    }
    const uint8_t* pStart = m_pBuffer + m_iPosition;
    // The terminator is searched for only within the bytes between the position and the end of the
    // buffer.
    const void* pZero = memchr(pStart, 0, static_cast<size_t>(m_iSize - m_iPosition));
    if (pZero == nullptr)
    {
        Show("TUtPVPacket::ReadString() fail!", "buffer overflow !");
        return TUtString();
    }
    TUtString s(reinterpret_cast<const char*>(pStart));
    // The position moves past the terminator, so reading "ab" from position 0 leaves the position
    // at 3.
    m_iPosition += static_cast<int32_t>(static_cast<const uint8_t*>(pZero) - pStart) + 1;
    return s;
}
