/*
 * Reads Lua script files, descrambles those whose first four bytes match the signature word, and
 * compiles the text with luaL_loadbuffer. A mutex-guarded process-wide cache holds the script
 * words and the read settings. GetScriptKeys fills the words lazily from the install's key file,
 * SetScriptKeys fills them directly, and ResetScriptKeys marks them unset. ReadScriptFile opens
 * the path or its extension-swapped fallback, checks the size against the settings and reads the
 * whole file. It asks for the keys only once the file is long enough to carry a signature.
 * LoadScriptFileAs adds the refusal of precompiled chunks and turns failures into a status with a
 * message on the stack.
 */
#include "script/ScriptFile.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtR250.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace Nx
{
const char* const KEY_SCRIPT_SIGNATURE = "script.signature";
const char* const KEY_SCRIPT_KEY_LENGTH = "script.key.length";
const char* const KEY_SCRIPT_KEY_CHARACTERS = "script.key.characters";

namespace
{
const char* const READ_TITLE = "ReadScriptFile";

// bSet says whether keys is valid; a failed read leaves it false, so the next GetScriptKeys tries
// the key file again.
struct KeyCache
{
    std::mutex mutex;
    bool bSet = false;
    ScriptKeys keys;
    ScriptFileSettings settings;
};

KeyCache& TheCache()
{
    static KeyCache s_cache;
    return s_cache;
}

std::string LabelFault(const std::string& sFile, const char* pcLabel, const char* pcWhat)
{
    return "key file \"" + sFile + "\": label \"" + pcLabel + "\" " + pcWhat;
}

// A key length outside 2..MAX_KEY_LENGTH (1 or 5000, say) is reported before a reversed character
// range; only the first fault is named, and success leaves *psError untouched.
bool CheckKeys(const ScriptKeys& keys, const std::string& sFile, std::string* psError)
{
    const char* pcLabel = nullptr;
    const char* pcWhat = nullptr;
    if (keys.uKeyLength < 2 || keys.uKeyLength > ScriptKeys::MAX_KEY_LENGTH)
    {
        pcLabel = KEY_SCRIPT_KEY_LENGTH;
        pcWhat = "must be a number from 2 to 4096";
    }
    else if (keys.uLastChar < keys.uFirstChar)
    {
        pcLabel = KEY_SCRIPT_KEY_CHARACTERS;
        pcWhat = "must give a first character code not above the last";
    }
    if (!pcLabel)
        return true;
    if (psError)
        *psError = LabelFault(sFile, pcLabel, pcWhat);
    return false;
}

// Reads the three labels through one of the key-file lookups.
template <typename ReadU32, typename ReadList>
bool ReadKeys(ReadU32 readU32, ReadList readList, const std::string& sFile, ScriptKeys& rOut,
              std::string* psError)
{
    // Works on a local copy, so rOut is written only when every label was read and passed the
    // checks.
    ScriptKeys keys;
    std::vector<uint32_t> range;
    // pcLabel is reassigned inside each call, so on failure it names the lookup that failed; the
    // chained ifs stop at the first failure.
    const char* pcLabel = KEY_SCRIPT_SIGNATURE;
    plat::KeyResult result = readU32(pcLabel, keys.uSignature);
    if (result)
        result = readU32(pcLabel = KEY_SCRIPT_KEY_LENGTH, keys.uKeyLength);
    if (result)
        result = readList(pcLabel = KEY_SCRIPT_KEY_CHARACTERS, range);
    if (!result)
    {
        if (psError)
        {
            *psError = result.sMessage;
            // The lookup's own message is kept, and the label is appended only when that message
            // does not already name it.
            if (psError->find(pcLabel) == std::string::npos)
                *psError += std::string("; label \"") + pcLabel + "\" is unavailable";
        }
        return false;
    }
    // This needs exactly two codes, each fitting in a byte, before the narrowing casts below; a
    // list of one or three values fails here.
    if (range.size() != 2 || range[0] > 255 || range[1] > 255)
    {
        if (psError)
            *psError =
                LabelFault(sFile, KEY_SCRIPT_KEY_CHARACTERS, "must hold two character codes (0 to 255)");
        return false;
    }
    keys.uFirstChar = uint8_t(range[0]);
    keys.uLastChar = uint8_t(range[1]);
    if (!CheckKeys(keys, sFile, psError))
        return false;
    rOut = keys;
    return true;
}

// Opens a file for reading without waiting on it (a FIFO would block an open);
// only regular files are taken. -1 with errno set otherwise.
int OpenRegular(const char* pcPath, struct stat& rStat)
{
    const TUtString sPath = TUtResolveDataPath(TUtString(pcPath));
    // A directory is refused with EISDIR; any other non-regular file gets EINVAL.
    const int iFile = plat::OpenFile(sPath.GetBuffer(), O_RDONLY | O_NONBLOCK, 0);
    if (iFile < 0)
        return -1;
    if (fstat(iFile, &rStat) != 0)
    {
        // errno is saved because close may overwrite it.
        const int iError = errno;
        close(iFile);
        errno = iError;
        return -1;
    }
    if (!S_ISREG(rStat.st_mode))
    {
        const int iError = S_ISDIR(rStat.st_mode) ? EISDIR : EINVAL;
        close(iFile);
        errno = iError;
        return -1;
    }
    return iFile;
}

// The path with the extension a missing script falls back to.
std::string FallbackPath(const char* pcPath)
{
    // Example: "ui/main.lua" becomes "ui/main.es", "ui/main" becomes "ui/main.es", and
    // "ui/main.txt" comes back unchanged. The comparisons are exact, so "LUA" counts as another
    // extension.
    TUtPath path(TUtString(pcPath), true);
    const TUtString& sExtension = path.GetExtension();
    TUtString sNew = sExtension;
    if (sExtension == "lua")
        sNew = "es";
    else if (sExtension == "es")
        sNew = "lua";
    else if (sExtension.IsEmpty())
        sNew = "es";
    else
        return pcPath; // opened once more, as it was
    path.Set(path.GetDrive(), path.GetDirectory(), path.GetName(), sNew);
    return path.GetFullPath().GetBuffer();
}

// read may return fewer bytes than asked. EINTR retries, and any other error returns false with
// errno set. End of file stops early with ruRead below uWanted, which still counts as success.
bool ReadAll(int iFile, char* pBuffer, size_t uWanted, size_t& ruRead)
{
    ruRead = 0;
    while (ruRead < uWanted)
    {
        const ssize_t iGot = read(iFile, pBuffer + ruRead, uWanted - ruRead);
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot < 0)
            return false;
        if (iGot == 0)
            break; // the file shrank since it was measured
        ruRead += size_t(iGot);
    }
    return true;
}

std::unique_ptr<char[]> Fail(int iError, int* piError)
{
    if (piError)
        *piError = iError;
    return nullptr;
}
} // namespace

// The lock is held across the key-file read, so concurrent callers wait while one of them reads.
bool GetScriptKeys(ScriptKeys& rOut, std::string* psError)
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (!cache.bSet)
    {
        // On failure bSet stays false and cache.keys is left as it was.
        if (!ReadKeys(plat::ReadKeyU32, plat::ReadKeyU32List, plat::GetKeyFilePath(), cache.keys, psError))
            return false;
        cache.bSet = true;
    }
    rOut = cache.keys;
    return true;
}

bool SetScriptKeys(const ScriptKeys& keys, std::string* psError)
{
    // This is validated before the lock is taken. Any error names a placeholder instead of a file.
    if (!CheckKeys(keys, "(set directly)", psError))
        return false;
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.keys = keys;
    cache.bSet = true;
    return true;
}

bool SetScriptKeys(const plat::KeyFile& file, std::string* psError)
{
    ScriptKeys keys;
    auto readU32 = [&file](const char* pcLabel, uint32_t& u) { return file.GetU32(pcLabel, u); };
    auto readList = [&file](const char* pcLabel, std::vector<uint32_t>& v)
    { return file.GetU32List(pcLabel, v); };
    if (!ReadKeys(readU32, readList, file.Path(), keys, psError))
        return false;
    return SetScriptKeys(keys, psError);
}

void ResetScriptKeys()
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    // Only the flag is cleared; the old words are not handed out again until a read or set
    // succeeds.
    cache.bSet = false;
}

ScriptFileSettings GetScriptFileSettings()
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    return cache.settings;
}

void SetScriptFileSettings(const ScriptFileSettings& settings)
{
    KeyCache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.settings = settings;
}

// Builds a key of uKeyLength bytes. Each byte is drawn from the generator seeded with uSeed and
// mapped into uFirstChar..uLastChar. The data is then XOR-ed while cycling through the key from a
// drawn start. The same seed replays the same draws, so applying this twice restores the input.
// Example: first 32 and last 126 give a range of 95, and a draw of 200 yields 32 + 200 % 95 = 42.
void DescrambleScript(uint8_t* pData, size_t uSize, uint32_t uSeed, const ScriptKeys& keys)
{
    const uint32_t uLength = keys.uKeyLength;
    if (!pData || uLength == 0)
        return;
    TUtR250 generator(uSeed);
    const uint32_t uRange = uint32_t(keys.uLastChar) - keys.uFirstChar + 1;
    std::vector<uint8_t> key(uLength);
    for (uint8_t& b : key)
        b = uint8_t(keys.uFirstChar + generator.Next() % uRange);
    // Never starts on the last key byte.
    uint32_t uPosition = uLength > 1 ? generator.Next() % (uLength - 1) : 0;
    // Example: with a key length of 8 the start is 0..6, and the position wraps from 7 back to 0.
    for (size_t i = 0; i < uSize; ++i)
    {
        pData[i] ^= key[uPosition];
        if (++uPosition == uLength)
            uPosition = 0;
    }
}

std::string ScrambleScript(std::string_view plain, const ScriptKeys& keys)
{
    // The signature word is stored low byte first in the first four bytes; the remaining eleven
    // header bytes stay zero.
    std::string sFile(SCRIPT_HEADER_BYTES, '\0');
    for (int i = 0; i < SCRIPT_SIGNATURE_BYTES; ++i)
        sFile[size_t(i)] = char((keys.uSignature >> (8 * i)) & 0xFF);
    sFile.append(plain.data(), plain.size());
    // The signature doubles as the seed, so a reader needs nothing but the keys to descramble.
    DescrambleScript(reinterpret_cast<uint8_t*>(&sFile[SCRIPT_HEADER_BYTES]), plain.size(), keys.uSignature,
                     keys);
    return sFile;
}

bool HasScriptSignature(const void* pData, size_t uSize, const ScriptKeys& keys)
{
    if (!pData || uSize < SCRIPT_SIGNATURE_BYTES)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // Assembled byte by byte as little-endian, so the host's byte order and alignment do not
    // matter.
    const uint32_t uWord = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return uWord == keys.uSignature;
}

bool IsPrecompiledChunk(const char* pcData, size_t uSize)
{
    return pcData && uSize > 0 && pcData[0] == '\033';
}

std::unique_ptr<char[]> ReadScriptFile(const char* pcPath, const char*& rpcData, size_t& ruSize, int* piError)
{
    // The outputs are cleared first, so every failure leaves them null and zero.
    rpcData = nullptr;
    ruSize = 0;
    if (!pcPath || !*pcPath)
        return Fail(ENOENT, piError);
    struct stat st = {};
    int iFile = OpenRegular(pcPath, st);
    if (iFile < 0)
    {
        // Saved before FallbackPath and the second open can change errno.
        const int iFirstError = errno;
        const std::string sFallback = FallbackPath(pcPath);
        iFile = OpenRegular(sFallback.c_str(), st);
        if (iFile < 0)
        {
            // A fallback that is not there says less than why the name itself failed.
            const int iError = errno == ENOENT ? iFirstError : errno;
            // A file that is simply missing is not logged; the caller still gets ENOENT.
            if (iError != ENOENT)
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE,
                          "cannot read script file %s: %s", pcPath, std::strerror(iError));
            return Fail(iError, piError);
        }
    }
    // The size comes from fstat and is checked before anything is allocated. With the default 16
    // << 20, a 16777217-byte file gets EFBIG.
    const uint64_t uLimit = GetScriptFileSettings().uMaxFileBytes;
    if (st.st_size < 0 || uint64_t(st.st_size) > uLimit)
    {
        close(iFile);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE,
                  "script file %s is %lld bytes, above the limit of %llu", pcPath, (long long)st.st_size,
                  (unsigned long long)uLimit);
        return Fail(EFBIG, piError);
    }
    const size_t uWanted = size_t(st.st_size);
    // The extra byte is for the terminator. With nothrow, a failed allocation becomes ENOMEM
    // instead of an exception.
    std::unique_ptr<char[]> pBuffer(new (std::nothrow) char[uWanted + 1]);
    if (!pBuffer)
    {
        close(iFile);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE, "no memory for script file %s",
                  pcPath);
        return Fail(ENOMEM, piError);
    }
    size_t uRead = 0;
    const bool bRead = ReadAll(iFile, pBuffer.get(), uWanted, uRead);
    const int iReadError = errno;
    close(iFile);
    if (!bRead)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE, "cannot read script file %s: %s",
                  pcPath, std::strerror(iReadError));
        return Fail(iReadError, piError);
    }
    // If the file shrank, uRead is below uWanted, so the terminator goes right after what was
    // read.
    pBuffer[uRead] = '\0';
    rpcData = pBuffer.get();
    ruSize = uRead;
    // Short files are returned as plain text without the keys, so they load even when the key file
    // cannot be read.
    if (uRead < SCRIPT_SIGNATURE_BYTES)
        return pBuffer; // too short to carry a signature: plain
    ScriptKeys keys;
    std::string sError;
    // For any longer file, the keys decide between scrambled and plain; without them even a plain
    // script fails with ENOKEY.
    if (!GetScriptKeys(keys, &sError))
    {
        rpcData = nullptr;
        ruSize = 0;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE, "cannot read script file %s: %s",
                  pcPath, sError.c_str());
        return Fail(ENOKEY, piError);
    }
    if (!HasScriptSignature(pBuffer.get(), uRead, keys))
        return pBuffer;
    // A signature in a file under 15 bytes means the header is incomplete, so the file is refused
    // instead of being treated as plain.
    if (uRead < SCRIPT_HEADER_BYTES)
    {
        rpcData = nullptr;
        ruSize = 0;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, READ_TITLE,
                  "scrambled script file %s is %zu bytes, shorter than its %d-byte header", pcPath, uRead,
                  int(SCRIPT_HEADER_BYTES));
        return Fail(EINVAL, piError);
    }
    // Descrambling happens in place in the returned buffer, and the zero byte written earlier
    // still ends the script.
    rpcData = pBuffer.get() + SCRIPT_HEADER_BYTES;
    ruSize = uRead - SCRIPT_HEADER_BYTES;
    DescrambleScript(reinterpret_cast<uint8_t*>(pBuffer.get() + SCRIPT_HEADER_BYTES), ruSize, keys.uSignature,
                     keys);
    return pBuffer;
}

int LoadScriptFileAs(lua_State* L, const char* pcPath, const char* pcChunkName)
{
    if (!pcPath || !pcChunkName)
    {
        // The stock loader would read standard input; a script has no business there.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "LoadScriptFile",
                  "refused to load a script without a file name");
        lua_pushliteral(L, "cannot open standard input: scripts load files by name");
        return SCRIPT_STATUS_FILE_ERROR;
    }
    const char* pcData = nullptr;
    size_t uSize = 0;
    int iError = 0;
    // The buffer owns the memory pcData points into and must stay alive until luaL_loadbuffer
    // returns.
    std::unique_ptr<char[]> pBuffer = ReadScriptFile(pcPath, pcData, uSize, &iError);
    if (!pBuffer)
    {
        lua_pushfstring(L, "cannot open %s: %s", pcChunkName, std::strerror(iError));
        return SCRIPT_STATUS_FILE_ERROR;
    }
    // This tests the descrambled data, so a scrambled precompiled chunk is refused too, with
    // LUA_ERRSYNTAX instead of the file-error status.
    if (IsPrecompiledChunk(pcData, uSize) && !GetScriptFileSettings().bAllowPrecompiled)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "LoadScriptFile",
                  "refused the precompiled chunk in %s", pcChunkName);
        lua_pushfstring(L, "cannot load %s: precompiled chunks are not allowed", pcChunkName);
        return LUA_ERRSYNTAX;
    }
    // All uSize bytes are passed, embedded zero bytes included; the status and message come from
    // Lua.
    return luaL_loadbuffer(L, pcData, uSize, pcChunkName);
}

int LoadScriptFile(lua_State* L, const char* pcName)
{
    return LoadScriptFileAs(L, pcName, pcName);
}
} // namespace Nx
