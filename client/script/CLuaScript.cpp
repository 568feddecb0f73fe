/*
 * Runs script files and global script functions on top of CLuaState. Execute reads a file,
 * compiles it into a main-chunk function and calls it with no arguments. ExecuteFunction looks the
 * global up, calls it through CLuaFunction::Call and, in its third form, copies the kept results
 * out of the function's own result slots before the handle is destroyed.
 */
#include "script/CLuaScript.h"

#include "script/ScriptFile.h"

#include "Utility/TUtReport.h"

#include <memory>

namespace Nx
{
namespace
{
const char* const EXECUTE_TITLE = "CLuaScript::Execute";
const char* const FUNCTION_TITLE = "CLuaScript::ExecuteFunction";

// A handle on the global function, or null with the warning.
std::unique_ptr<CLuaFunction> FindFunction(CLuaState& state, const char* pcName)
{
    // A null name skips the lookup and is reported as "(null)".
    std::unique_ptr<CLuaFunction> pFunction = pcName ? state.GetFunction(pcName) : nullptr;
    if (!pFunction)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, FUNCTION_TITLE, "can't find the function %s",
                  pcName ? pcName : "(null)");
    return pFunction;
}
} // namespace

int CLuaScript::Execute(const char* pcPath)
{
    const char* pcData = nullptr;
    size_t uSize = 0;
    std::unique_ptr<char[]> pBuffer = ReadScriptFile(pcPath, pcData, uSize);
    if (!pBuffer)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, EXECUTE_TITLE, "fail to open script file %s",
                  pcPath ? pcPath : "(null)");
        return -1;
    }
    // The buffer ends in a zero byte: the text stops at the first one.
    std::unique_ptr<CLuaFunction> pChunk(LoadBuffer(pcPath, pcData));
    // The compiled chunk no longer needs the text, so the buffer is freed before the call runs.
    pBuffer.reset();
    if (!pChunk)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, EXECUTE_TITLE, "fail to parse script file %s",
                  pcPath);
        return -2;
    }
    pChunk->CallNoArgs();
    return 0;
}

int CLuaScript::ExecuteFunction(const char* pcName)
{
    return ExecuteFunction(pcName, CLuaValueList());
}

int CLuaScript::ExecuteFunction(const char* pcName, const CLuaValueList& arguments)
{
    std::unique_ptr<CLuaFunction> pFunction = FindFunction(*this, pcName);
    if (!pFunction)
        return -1;
    return pFunction->Call(arguments);
}

int CLuaScript::ExecuteFunction(const char* pcName, const CLuaValueList& arguments, CLuaValueList& results)
{
    std::unique_ptr<CLuaFunction> pFunction = FindFunction(*this, pcName);
    if (!pFunction)
        return -1;
    const int iCount = pFunction->Call(arguments);
    // A call that left 12 values keeps 10; one that left 3 keeps 3 and leaves entries 3 to 9
    // untouched.
    const size_t uKept =
        iCount < CLuaFunction::RESULT_SLOTS ? size_t(iCount) : size_t(CLuaFunction::RESULT_SLOTS);
    if (results.size() < CLuaFunction::RESULT_SLOTS)
        results.resize(CLuaFunction::RESULT_SLOTS);
    for (size_t i = 0; i < uKept; ++i)
        results[i] = pFunction->GetResults()[i];
    return iCount;
}
} // namespace Nx
