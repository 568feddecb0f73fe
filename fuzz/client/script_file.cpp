// Script files as they arrive from an update: any bytes are read through
// ReadScriptFile and compiled (never run) both as Execute does and through
// LoadScriptFile. A file loads or is refused with one message, the stack stays
// level, a plain file reads back as its bytes, and its scrambled twin loads
// exactly as it does (the same compiled chunk or the same message).
#include "script/CLuaState.h"
#include "script/ScriptFile.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

extern "C"
{
#include <lua.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
class CountingSink : public Nx::CLuaEventHandler
{
public:
    void OnMessage(const char* pcText) override
    {
        ++iLines;
        if (!pcText)
            std::abort();
    }
    int iLines = 0;
};

void Check(bool b)
{
    if (!b)
        std::abort();
}

Nx::ScriptKeys FuzzKeys()
{
    return Nx::ScriptKeys{0x5C7E1A2B, 7, 'A', 'Z'};
}

const bool s_bQuiet = dvtest::SilenceReports();

int Dump(lua_State*, const void* p, size_t n, void* pOut)
{
    static_cast<std::string*>(pOut)->append(static_cast<const char*>(p), n);
    return 0;
}

// Compiles the file with LoadScriptFile: the compiled chunk's dump, or "!" and
// the message. Exactly one value is left and taken again.
std::string LoadAndDescribe(Nx::CLuaState& state, const std::string& sPath)
{
    lua_State* L = state.GetLuaState();
    const int iTop = lua_gettop(L);
    const int iStatus = Nx::LoadScriptFile(L, sPath.c_str());
    Check(lua_gettop(L) == iTop + 1);
    std::string sOut;
    if (iStatus == 0)
    {
        Check(lua_isfunction(L, -1));
        lua_dump(L, Dump, &sOut);
    }
    else
    {
        Check(lua_isstring(L, -1));
        sOut = "!" + std::to_string(iStatus) + lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    return sOut;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static dvtest::ScratchFolder s_folder("dv_fuzz_script");
    static const bool s_bKeys = Nx::SetScriptKeys(FuzzKeys());
    Check(s_bQuiet && s_bKeys && !s_folder.Path().empty());
    const std::string sPath = s_folder / "fuzz.es";
    const std::string sFile(reinterpret_cast<const char*>(pData), uSize);
    Check(dvtest::PutFile(sPath, sFile));

    CountingSink sink;
    Nx::CLuaState state;
    state.SetMessageSink(&sink);
    const int iTop = state.GetTop();

    // The reader: a plain file is its bytes; a signed one loses its header.
    const char* pcData = nullptr;
    size_t uRead = 0;
    std::unique_ptr<char[]> pBuffer = Nx::ReadScriptFile(sPath.c_str(), pcData, uRead);
    const bool bSigned = Nx::HasScriptSignature(pData, uSize, FuzzKeys());
    if (!bSigned)
        Check(pBuffer && uRead == uSize && std::memcmp(pcData, pData, uSize) == 0);
    else if (uSize < Nx::SCRIPT_HEADER_BYTES)
        Check(!pBuffer);
    else
        Check(pBuffer && uRead == uSize - Nx::SCRIPT_HEADER_BYTES);

    // As Execute compiles it: up to the first zero byte, one line on a refusal.
    if (pBuffer)
    {
        Check(pcData[uRead] == '\0');
        std::unique_ptr<Nx::CLuaFunction> pChunk(state.LoadBuffer(sPath.c_str(), pcData));
        Check(state.GetTop() == iTop);
        Check(pChunk ? sink.iLines == 0 : sink.iLines == 1);
        Check(!pChunk || pcData[0] != '\033');
    }
    pBuffer.reset();

    // As the loaders compile it; precompiled chunks never load.
    const std::string sPlain = LoadAndDescribe(state, sPath);
    Check(state.GetTop() == iTop);
    if (!bSigned && uSize > 0 && pData[0] == '\033')
        Check(sPlain[0] == '!');
    if (!bSigned)
    {
        Check(dvtest::PutFile(sPath, Nx::ScrambleScript(sFile, FuzzKeys())));
        Check(LoadAndDescribe(state, sPath) == sPlain);
    }
    return 0;
}
