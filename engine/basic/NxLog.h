// The engine log "engine.rep": one line per call, flushed at once.
#pragma once

#include <cstdio>

namespace Nx
{
// Size of the line buffer; a longer line is cut to LOG_LINE_BYTES - 1 bytes.
enum
{
    LOG_LINE_BYTES = 2048
};

// Formats one line and writes it with "%s \n". The log opens on "engine.rep" in
// the working folder at the first line unless LogOpen chose another file; when
// the file cannot be created, lines are dropped. Safe from any thread: each
// line is formatted and written whole under the log's lock.
void LogPrintf(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));

// Opens (truncating) the log on another file; null or empty closes it. True when
// the file is open afterwards.
bool LogOpen(const char* pcPath);
// Writes the log to an open stream (a tool's standard error); the stream is not closed.
void LogToStream(std::FILE* pStream);
void LogClose();
} // namespace Nx
