// The local update server's conversation and fault switches (see main.cpp).
#pragma once

#include "Network/TNwTCPSocket.h"
#include "Utility/TUtConfig.h"
#include "update/TSvCommandAgent.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct UpdateFault
{
    std::string sKind;
    std::string sFile;  // empty: any file
    int iCount = -1;    // times left; -1 unlimited
    int64_t nAfter = 0; // bytes of the file before it fires
    uint32_t nCommand = 0;
    int iForm = 0;
    std::string sText = "1.3";
    int64_t nRate = 0;

    static bool Parse(const std::string& sSpec, UpdateFault& out, std::string& sError);
    bool Applies(const std::string& sKind, const std::string& sFile) const;
};

struct UpdateServerOptions
{
    std::string sRelease;
    int iPort = 0;
    std::string sBind = "127.0.0.1";
    std::string sPortFile;
    std::string sTranscript;
    std::vector<UpdateFault> faults;
};

class UpdateServer
{
public:
    enum
    {
        PIECE_SIZE = 16384,
        // Pieces queued on a socket before the server waits for the wire.
        QUEUE_LIMIT = 16,
        PIECES_PER_TURN = 8,
    };
    // What a turn of _Pump did.
    enum
    {
        PUMP_IDLE = 0,    // nothing to send
        PUMP_WAITING = 1, // a file waits for the queue or the throttle
        PUMP_SENT = 2,
    };

    explicit UpdateServer(const UpdateServerOptions& options);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Loads the release and listens; false with a message.
    bool Start();
    // The poll loop until the flag is raised; the exit code.
    int Run(volatile std::sig_atomic_t& rbStop);

private:
    // One file on its way to a patcher.
    struct Transfer
    {
        std::string sName;   // as requested
        std::string sMemory; // the bytes, when not streamed from the file
        FILE* pFile = nullptr;
        int64_t nSize = 0;
        int64_t nSent = 0;
        int64_t nDisconnectAfter = -1;
        int64_t nExitAfter = -1;
        int64_t nRate = 0;
        int64_t nExtra = 0; // oversize: bytes past the announced size
        bool bShortData = false;
        double dStart = 0;
    };
    struct Connection
    {
        int iId = 0;
        TNwTCPSocket* pSocket = nullptr;
        std::unique_ptr<TSvCommandAgent<TNwTCPSocket>> pAgent;
        bool bSilent = false;
        bool bClose = false;
        std::deque<Transfer> transfers;
    };

    void _Accept();
    // Handles one received payload; false closes the connection.
    bool _Handle(Connection& c, const TNwPacket& packet);
    void _Request(Connection& c, const TUtString& sName);
    void _AfterCommand(Connection& c, uint32_t nCommand);
    // Sends a few pieces as the queue and the throttle allow.
    int _Pump(Connection& c);
    void _FinishTransfer(Connection& c, Transfer& t);
    void _Drop(Connection& c);

    bool _SendText(Connection& c, uint32_t nCommand, const std::string& sText);
    bool _SendWords(Connection& c, const std::vector<uint32_t>& words, const std::string& sLog);
    bool _SendRaw(Connection& c, TNwPacket* pPacket, const std::string& sLog);
    // The fault of that kind for the file (fires it: count, transcript), or null.
    UpdateFault* _Fire(Connection& c, const char* pcKind, const std::string& sFile);
    UpdateFault* _FireCommand(Connection& c, const char* pcKind, uint32_t nCommand);
    void _Transcript(const Connection& c, const std::string& sLine);
    bool _IsListed(const std::string& sKey) const;
    std::string _OtherKey(const std::string& sKey) const;

    UpdateServerOptions m_options;
    TNwTCPSocket* m_pListener = nullptr;
    FILE* m_pTranscript = nullptr;
    TUtConfiguration m_list;
    std::string m_sDataVersion;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_iNextId = 1;
};
