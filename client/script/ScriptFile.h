// Script files: ".es" and ".lua" files, plain Lua text or scrambled. A
// scrambled file is a 4-byte little-endian signature word, 11 bytes that are
// not read, then the script XOR-ed with a key stream built from the signature.
// The signature, the key length and the key's character range are words of the
// install's key file (config/keys.cfg), shared with tools/scriptscramble.
// Scrambling hides a script from casual eyes; it does not protect it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct lua_State;

namespace plat
{
class KeyFile;
}

namespace Nx
{
extern const char* const KEY_SCRIPT_SIGNATURE;      // one number
extern const char* const KEY_SCRIPT_KEY_LENGTH;     // one number, 2 to MAX_KEY_LENGTH
extern const char* const KEY_SCRIPT_KEY_CHARACTERS; // two numbers: first and last character code

struct ScriptKeys
{
    enum
    {
        MAX_KEY_LENGTH = 4096,
    };
    uint32_t uSignature = 0;
    uint32_t uKeyLength = 0;
    uint8_t uFirstChar = 0;
    uint8_t uLastChar = 0;
};

// The install's script words, read once and kept; a failed read is tried again
// at the next call. False with a message naming the file and the label.
bool GetScriptKeys(ScriptKeys& rOut, std::string* psError = nullptr);
// Sets the words directly (tests, tools with another key file); false for a key
// length outside 2..MAX_KEY_LENGTH or a range whose last character is below its first.
bool SetScriptKeys(const ScriptKeys& keys, std::string* psError = nullptr);
bool SetScriptKeys(const plat::KeyFile& file, std::string* psError = nullptr);
// Forgets the words: the next use reads the install's key file again.
void ResetScriptKeys();

// How script files are read. Both guard against hostile files: a file above the
// size limit is refused before anything is allocated, and precompiled chunks
// (which Lua 5.1 loads without checking them) are refused unless allowed.
struct ScriptFileSettings
{
    uint64_t uMaxFileBytes = uint64_t(16) << 20;
    bool bAllowPrecompiled = false;
};
ScriptFileSettings GetScriptFileSettings();
void SetScriptFileSettings(const ScriptFileSettings& settings);

enum
{
    SCRIPT_SIGNATURE_BYTES = 4,
    SCRIPT_HEADER_BYTES = 15,
    // The Lua status of a file that could not be read.
    SCRIPT_STATUS_FILE_ERROR = 6,
};

// In-place XOR with the key stream of this seed; scrambling and descrambling are
// the same operation. Nothing happens for null data or a key length of 0.
void DescrambleScript(uint8_t* pData, size_t uSize, uint32_t uSeed, const ScriptKeys& keys);
// The whole scrambled file for a plain script: signature, 11 zero bytes, script.
std::string ScrambleScript(std::string_view plain, const ScriptKeys& keys);
// Whether the data carries the signature word (4 bytes or more).
bool HasScriptSignature(const void* pData, size_t uSize, const ScriptKeys& keys);
// Whether Lua would take the data for a precompiled chunk (it starts with ESC).
bool IsPrecompiledChunk(const char* pcData, size_t uSize);

// Reads a script file: the path as given, else once more with the extension
// swapped ("lua" and "es" for each other, none becomes "es"; exact case). The
// buffer holds the file and a zero byte after it; rpcData and ruSize give the
// script in it (15 bytes in, descrambled, for a scrambled file). Null when no
// file could be read, with the reason's errno value in *piError; files that
// are too large, not regular or carry a signature but no whole header are
// refused with a log line.
std::unique_ptr<char[]> ReadScriptFile(const char* pcPath, const char*& rpcData, size_t& ruSize,
                                       int* piError = nullptr);

// Reads the file with ReadScriptFile and compiles all of its data with the name
// unchanged as chunk name. 0 with the chunk on the stack; otherwise the status
// with a message on the stack: 6 and "cannot open <name>: <reason>" for a file
// that could not be read. Native callers that would call luaL_loadfile call this.
int LoadScriptFile(lua_State* L, const char* pcName);
// The same, opening pcPath but naming the chunk pcChunkName.
int LoadScriptFileAs(lua_State* L, const char* pcPath, const char* pcChunkName);
} // namespace Nx
