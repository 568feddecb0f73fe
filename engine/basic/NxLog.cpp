/*
 * Holds the engine log as one process-wide state behind a mutex. LogPrintf tries to open
 * "engine.rep" at most once, and only if no target was chosen before. LogOpen and LogToStream
 * replace the target, closing a file only when this code opened it. Every call sets bTried, so
 * after an explicit choice, even a null one, the default file is never opened.
 */
#include "basic/NxLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Nx
{
namespace
{
struct EngineLog
{
    std::mutex mutex;
    std::FILE* pFile = nullptr;
    bool bTried = false; // the default file was tried once
    bool bOwned = false; // opened here, closed here

    void Close()
    {
        if (pFile && bOwned)
            std::fclose(pFile);
        pFile = nullptr;
        bOwned = false;
    }
    ~EngineLog() { Close(); }
};

EngineLog& TheLog()
{
    static EngineLog s_log;
    return s_log;
}
} // namespace

bool LogOpen(const char* pcPath)
{
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    log.Close();
    // Setting bTried here means a LogClose keeps dropping lines instead of reopening "engine.rep"
    // at the next LogPrintf.
    log.bTried = true;
    if (pcPath && *pcPath)
        log.pFile = std::fopen(pcPath, "w");
    log.bOwned = log.pFile != nullptr;
    return log.pFile != nullptr;
}

void LogToStream(std::FILE* pStream)
{
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    log.Close();
    log.bTried = true;
    log.pFile = pStream;
}

void LogClose()
{
    LogOpen(nullptr);
}

void LogPrintf(const char* pcFormat, ...)
{
    if (!pcFormat)
        return;
    EngineLog& log = TheLog();
    std::lock_guard<std::mutex> guard(log.mutex);
    if (!log.pFile && !log.bTried)
    {
        log.bTried = true;
        log.pFile = std::fopen("engine.rep", "w");
        log.bOwned = log.pFile != nullptr;
    }
    if (!log.pFile)
        return;
    char acLine[LOG_LINE_BYTES];
    va_list args;
    va_start(args, pcFormat);
    int iLen = std::vsnprintf(acLine, sizeof(acLine), pcFormat, args);
    va_end(args);
    // If formatting fails, an empty line is written in its place.
    if (iLen < 0)
        acLine[0] = 0;
    std::fprintf(log.pFile, "%s \n", acLine);
    std::fflush(log.pFile);
}
} // namespace Nx
