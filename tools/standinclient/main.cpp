// standinclient: the lobby client's stand-in (installed as the configured
// Application until the client exists). Whatever its arguments, it appends to a
// record file one "arg <text>" line per argument and a "cwd <folder>" line;
// only "--help" or "-h" as an argument prints the usage instead, and records
// nothing.
//
// Its settings, "standin.cfg" in its current folder (lines "key = value"):
//   Record       the record file (default "standin.rec")
//   UpdateGame   a game id: play the client's part in that game's update
//   Channel      the record index handed to the patcher (default 0)
//   GamePatcher  the program started for game updates (default "../Repair.exe")
//   Canary       1: fill the block with 0xA5 bytes before the patcher starts
//   WaitForLobby 1: before a game update, wait (at most 60 seconds) until the
//                lobby patcher that started this client has ended (its named
//                lock "Updater" is free): it writes gameversion.log after the start
//
// A game update: creates the shared block "Mem_UpdateInfo" (120 bytes, mode
// 0600), starts the game patcher in "../" with "zr/game -id <id> -channel <k>",
// and while it runs appends "record <id> <percent> <finished> <failed>" whenever
// its record changes; when it has ended, "exit <status>", the whole block as
// "block <hex>", then frees the record ({0, 0, 1, 0}) and removes the block. It
// gives up after 120 seconds ("timeout"). The exit code is 0 unless the settings
// or the block fail.
#include "platform/Clock.h"
#include "platform/NamedLock.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace
{
const char* const kStandInUsage =
    "usage: standinclient [ARGUMENT...]   (installed as the lobby's client.exe)\n"
    "       standinclient --help\n"
    "The lobby client's stand-in: it appends to its record file one \"arg TEXT\" line per\n"
    "argument, a \"cwd FOLDER\" line and \"done\". Its settings, standin.cfg in the current folder\n"
    "(lines \"key = value\"):\n"
    "  Record        the record file (standin.rec)\n"
    "  UpdateGame    a game id: play the client's part in that game's update (the shared block\n"
    "                Mem_UpdateInfo, the game patcher started in ../, its record followed)\n"
    "  Channel       the record index handed to the patcher, 0 to 9 (0)\n"
    "  GamePatcher   the program started for the game update (../Repair.exe)\n"
    "  Canary        1: fill the block with 0xA5 bytes before the patcher starts\n"
    "  WaitForLobby  1: first wait (at most 60 seconds) for the lobby patcher to end\n"
    "Exit status: 0; 1 when the record cannot be written, 2 for a bad channel, 3 when the block\n"
    "cannot be made.\n";

const size_t kBlockSize = 120;
const int kRecordSize = 12;

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::map<std::string, std::string> ReadSettings(const char* pcPath)
{
    std::map<std::string, std::string> out;
    std::ifstream f(pcPath);
    for (std::string sLine; std::getline(f, sLine);)
    {
        const size_t i = sLine.find('=');
        if (i != std::string::npos)
            out[Trim(sLine.substr(0, i))] = Trim(sLine.substr(i + 1));
    }
    return out;
}

std::string Setting(const std::map<std::string, std::string>& settings, const char* pcKey,
                    const char* pcDefault)
{
    const auto it = settings.find(pcKey);
    return it == settings.end() ? pcDefault : it->second;
}

struct Record
{
    uint32_t id, percent, flags;
    bool operator!=(const Record& o) const { return id != o.id || percent != o.percent || flags != o.flags; }
};

Record ReadRecord(const uint8_t* pBlock, int iChannel)
{
    const uint8_t* p = pBlock + kRecordSize * iChannel;
    return Record{plat::LoadShared32(p), plat::LoadShared32(p + 4), plat::LoadShared32(p + 8)};
}

void Log(std::FILE* pFile, const Record& r)
{
    std::fprintf(pFile, "record %u %u %u %u\n", r.id, r.percent, r.flags & 0xFF, (r.flags >> 8) & 0xFF);
    std::fflush(pFile);
}

// true once the lock could be taken (and given back).
bool WaitForLobbyPatcher()
{
    plat::NamedLock lock("Updater");
    const int64_t iGiveUp = plat::MonotonicNanoseconds() + int64_t(60) * plat::kMonotonicFrequency;
    while (!lock.TryLock())
    {
        if (lock.GetError() != 0 || plat::MonotonicNanoseconds() > iGiveUp)
            return false;
        plat::SleepMilliseconds(10);
    }
    lock.Unlock();
    return true;
}

int UpdateGame(std::FILE* pRecord, const std::map<std::string, std::string>& settings)
{
    const std::string sGame = Setting(settings, "UpdateGame", "");
    const int iChannel = std::atoi(Setting(settings, "Channel", "0").c_str());
    if (iChannel < 0 || iChannel > 9)
    {
        std::fprintf(pRecord, "bad channel\n");
        return 2;
    }
    if (Setting(settings, "WaitForLobby", "0") == "1" && !WaitForLobbyPatcher())
        std::fprintf(pRecord, "lobby patcher still running\n");
    plat::SharedMemory block;
    block.SetRemoveOnClose(true);
    if (block.Create("Mem_UpdateInfo", kBlockSize) != plat::SharedMemory::SHM_OK ||
        block.Map(kBlockSize) != plat::SharedMemory::SHM_OK)
    {
        std::fprintf(pRecord, "no block (error %d)\n", block.GetError());
        return 3;
    }
    uint8_t* pBlock = block.GetData();
    if (Setting(settings, "Canary", "0") == "1")
        for (size_t i = 0; i < kBlockSize; i += 4)
            plat::StoreShared32(pBlock + i, 0xA5A5A5A5u);

    const std::string sPatcher = Setting(settings, "GamePatcher", "../Repair.exe");
    const plat::ProcessId pid =
        plat::StartProcess(sPatcher, {"zr/game", "-id", sGame, "-channel", std::to_string(iChannel)}, "../");
    if (pid == 0)
    {
        std::fprintf(pRecord, "can't start %s\n", sPatcher.c_str());
        return 0;
    }
    Record last = ReadRecord(pBlock, iChannel);
    Log(pRecord, last);
    int iExit = -1;
    bool bEnded = false;
    const int64_t iGiveUp = plat::MonotonicNanoseconds() + int64_t(120) * plat::kMonotonicFrequency;
    while (!bEnded)
    {
        bEnded = plat::WaitProcess(pid, false, &iExit);
        const Record now = ReadRecord(pBlock, iChannel);
        if (now != last)
            Log(pRecord, last = now);
        if (!bEnded && plat::MonotonicNanoseconds() > iGiveUp)
        {
            std::fprintf(pRecord, "timeout\n");
            return 0;
        }
        if (!bEnded)
            plat::SleepMilliseconds(1);
    }
    std::fprintf(pRecord, "exit %d\nblock ", iExit);
    for (size_t i = 0; i < kBlockSize; ++i)
        std::fprintf(pRecord, "%02x", pBlock[i]);
    std::fprintf(pRecord, "\n");
    // The client frees a record by marking it finished with nothing in it.
    uint8_t* p = pBlock + kRecordSize * iChannel;
    plat::StoreShared32(p, 0);
    plat::StoreShared32(p + 4, 0);
    plat::StoreShared32(p + 8, 1);
    std::fprintf(pRecord, "freed\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Asked for help, as the client is: the usage, and no record.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kStandInUsage, stdout);
            return 0;
        }
    const std::map<std::string, std::string> settings = ReadSettings("standin.cfg");
    const std::string sRecord = Setting(settings, "Record", "standin.rec");
    std::FILE* pRecord = std::fopen(sRecord.c_str(), "a");
    if (!pRecord)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(pRecord, "arg %s\n", argv[i]);
    char acCwd[4096];
    std::fprintf(pRecord, "cwd %s\n", ::getcwd(acCwd, sizeof(acCwd)) ? acCwd : "?");
    std::fflush(pRecord);
    int iCode = 0;
    if (!Setting(settings, "UpdateGame", "").empty())
        iCode = UpdateGame(pRecord, settings);
    std::fprintf(pRecord, "done\n");
    std::fclose(pRecord);
    return iCode;
}
