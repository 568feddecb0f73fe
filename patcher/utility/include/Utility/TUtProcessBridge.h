// Messaging between programs on one machine: a process-wide bridge with its
// registries of offered services and open conversations, vehicles that offer a
// service or talk to another program's, and packets of ints, floats and texts.
// The exchange the bridge sits on does not exist on this platform: Initial
// reports so and fails, and every other operation then takes its
// not-initialised path. The packets are complete and usable on their own.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <map>

class TUtPVPacket;

// Told of what happens to a vehicle's services and conversations.
class TUtProcessListener
{
public:
    virtual ~TUtProcessListener() {}
    virtual void OnRegister(const char* pcService, const char* pcInstanceName) = 0;
    virtual void OnUnregister(const char* pcService, const char* pcInstanceName) = 0;
    virtual void OnConnect(const char* pcTopic, const char* pcService) = 0;
    virtual void OnConnectConfirm(const char* pcTopic, const char* pcService) = 0;
    virtual void OnDisconnect() = 0;
    virtual void OnData(const char* pcTopic, const char* pcItem, TUtPVPacket& packet) = 0;
};

class TUtProcessVehicle;

// A conversation's handle; 0 is none.
typedef uintptr_t TUtConversation;

class TUtProcessBridge
{
public:
    virtual ~TUtProcessBridge() {}

    static bool Initial(uint32_t uFlags = 0);
    static bool UnInitial();
    static bool IsStarted() { return s_bStarted; }

    static bool EngageService(const TUtString& sName, TUtProcessVehicle* pVehicle);
    static bool UnEngageService(const TUtString& sName);
    static bool CloseAllService();
    static TUtConversation Connect(const TUtString& sService, const TUtString& sTopic,
                                   TUtProcessVehicle* pVehicle);
    static bool Disconnect(TUtConversation conversation);
    // A poke of iLength bytes to the item ("Default" when null); *pResult gets
    // the transaction's result.
    static bool SendData(TUtConversation conversation, const void* pData, int32_t iLength, const char* pcItem,
                         uint32_t uTimeout, uint32_t* pResult);
    // Reports the exchange's last error under its code's name.
    static void ShowLastError(int iMode);

    static int32_t GetServiceCount() { return static_cast<int32_t>(s_services.size()); }
    static int32_t GetConversationCount() { return static_cast<int32_t>(s_conversations.size()); }
    static int32_t GetVehicleCount() { return s_iVehicleCount; }

private:
    friend class TUtProcessVehicle;
    static uint32_t s_uInstance;
    static bool s_bStarted;
    static std::map<TUtString, TUtProcessVehicle*> s_services;
    static std::map<TUtConversation, TUtProcessVehicle*> s_conversations;
    static int32_t s_iVehicleCount;
};

class TUtProcessVehicle
{
public:
    explicit TUtProcessVehicle(TUtProcessListener* pListener = nullptr);
    // Ends both conversations; the last vehicle stops a started bridge.
    virtual ~TUtProcessVehicle();
    TUtProcessVehicle(const TUtProcessVehicle&) = delete;
    TUtProcessVehicle& operator=(const TUtProcessVehicle&) = delete;

    bool EngageService(const TUtString& sName);
    bool UnEngageService(const TUtString& sName);
    TUtConversation Connect(const TUtString& sService, const TUtString& sTopic);
    bool DisConnect();
    bool Send(const TUtPVPacket& packet, const char* pcItem = nullptr, uint32_t uTimeout = 1000,
              uint32_t* pResult = nullptr);

    const TUtString& GetServiceName() const { return m_sServiceName; }
    const TUtString& GetConnectedService() const { return m_sConnectedService; }
    const TUtString& GetConnectedTopic() const { return m_sConnectedTopic; }
    TUtConversation GetServerConversation() const { return m_serverConversation; }
    TUtConversation GetClientConversation() const { return m_clientConversation; }
    TUtProcessListener* GetListener() const { return m_pListener; }

private:
    TUtString m_sServiceName;
    TUtString m_sConnectedService;
    TUtString m_sConnectedTopic;
    TUtConversation m_serverConversation;
    TUtConversation m_clientConversation;
    TUtProcessListener* m_pListener;
};

// A packet's bytes, little-endian: an int or a float 4 bytes, a text its bytes
// and a zero byte. Writes and reads move the position; one that does not fit
// is reported and leaves the position as it was.
class TUtPVPacket
{
public:
    TUtPVPacket();
    explicit TUtPVPacket(int32_t iSize);
    TUtPVPacket(const void* pData, int32_t iSize);
    virtual ~TUtPVPacket();
    TUtPVPacket(const TUtPVPacket&) = delete;
    TUtPVPacket& operator=(const TUtPVPacket&) = delete;

    // A new zeroed buffer (none for a size below 1), position 0.
    void Create(int32_t iSize);
    void Release();

    const uint8_t* GetBuffer() const { return m_pBuffer; }
    int32_t GetPosition() const { return m_iPosition; }
    int32_t GetSize() const { return m_iSize; }
    void SetPosition(int32_t iPosition);

    bool WriteInt(int32_t iValue);
    bool WriteFloat(float fValue);
    bool WriteString(const char* pcText);
    int32_t ReadInt();
    float ReadFloat();
    TUtString ReadString();

private:
    bool _Fits(const char* pcTitle, int64_t iBytes) const;
    bool _Write4(const char* pcTitle, uint32_t uValue);
    bool _Read4(const char* pcTitle, uint32_t& ruValue);

    int32_t m_iSize;
    int32_t m_iPosition;
    uint8_t* m_pBuffer;
};
