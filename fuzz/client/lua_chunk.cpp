// Script text as the client loads it: any bytes either compile to a function
// or are refused with exactly one message line, the stack is left as found,
// precompiled chunks never load, and a refusal leaves the state usable.
#include "script/CLuaState.h"

#include <cstdint>
#include <cstdlib>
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
        if (!pcText || !*pcText)
            std::abort();
    }
    int iLines = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // The chunk is compiled only, never run: scripts have the standard
    // libraries and may loop for ever.
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    CountingSink sink;
    Nx::CLuaState state;
    state.SetMessageSink(&sink);
    const int iTop = state.GetTop();

    std::unique_ptr<Nx::CLuaFunction> pChunk(state.LoadBuffer("fuzz", sText.c_str()));
    if (state.GetTop() != iTop)
        std::abort();
    if (pChunk ? sink.iLines != 0 : sink.iLines != 1)
        std::abort();
    if (pChunk && (pChunk->GetType() != Nx::CLuaValue::TYPE_FUNCTION || sText.c_str()[0] == '\033'))
        std::abort();
    if (!pChunk)
    {
        std::unique_ptr<Nx::CLuaFunction> pAfter(state.LoadBuffer("after", "return 1"));
        if (!pAfter || pAfter->CallNoArgs() != 1 || pAfter->GetResults()[0].GetNumber() != 1.0 ||
            state.GetTop() != iTop)
            std::abort();
    }
    return 0;
}
