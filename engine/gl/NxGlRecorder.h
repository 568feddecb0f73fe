// A recording OpenGL table for tests and benchmarks: while a GlRecorder lives,
// Nx::gl holds entries that log every call with its arguments as text (or only
// count calls), and answer queries from a script: strings, integers, errors,
// names for glGen*, and any other return value by function name. Its
// get-address function serves the extension entries, so the capability check
// loads them as from a driver; names marked missing are not found.
//
// A recorder stands for a context of its own: while it lives its context
// state (gl/NxGLContextState.h) is the current one, fresh as a new context's.
//
// Only one recorder may live at a time; it restores the previous table,
// loader and context state when it goes.
#pragma once

#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Nx
{
namespace GlText
{
// Floats a pointer argument of the function points at (0: print the address).
uint32_t FloatArgCount(const char* pcFunction);

template <typename T> void Append(std::string& s, const char* pcFunction, const T& value)
{
    char ac[64];
    if constexpr (std::is_floating_point<T>::value)
        std::snprintf(ac, sizeof ac, "%.9g", double(float(value) + 0.0f)); // -0 shows as 0
    else if constexpr (std::is_integral<T>::value || std::is_enum<T>::value)
        std::snprintf(ac, sizeof ac, "%lld", static_cast<long long>(value));
    else if constexpr (std::is_same<T, std::string>::value)
    {
        s += value; // already text
        return;
    }
    else if constexpr (std::is_convertible<T, const char*>::value)
    {
        const char* pc = value;
        s += pc ? "\"" + std::string(pc) + "\"" : std::string("0");
        return;
    }
    else if constexpr (std::is_convertible<T, const float*>::value)
    {
        const float* pf = value;
        uint32_t n = FloatArgCount(pcFunction);
        if (pf && n)
        {
            s += '[';
            for (uint32_t i = 0; i < n; ++i)
            {
                if (i)
                    s += ',';
                Append(s, pcFunction, pf[i]);
            }
            s += ']';
            return;
        }
        std::snprintf(ac, sizeof ac, "%#llx", static_cast<unsigned long long>(uintptr_t(pf)));
    }
    else
        std::snprintf(ac, sizeof ac, "%#llx", static_cast<unsigned long long>(uintptr_t(value)));
    s += ac;
}
} // namespace GlText

// The text of one call as the recorder logs it: "glEnable(2912)", floats with
// nine digits, float arrays of the known functions as "[1,0,0,1]", other
// pointers as addresses ("0" for null), texts quoted.
template <typename... A> std::string GlCall(const char* pcName, const A&... args)
{
    std::string s(pcName);
    s += '(';
    bool bFirst = true;
    auto one = [&](const auto& value)
    {
        if (!bFirst)
            s += ',';
        bFirst = false;
        GlText::Append(s, pcName, value);
    };
    (one(args), ...);
    (void)one;
    s += ')';
    return s;
}

class GlRecorder
{
public:
    GlRecorder();
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    static GlRecorder* Active();
    GLContextState& ContextState() { return m_state; }

    // Script.
    void SetString(GLenum eName, const char* pcValue);
    // glGetIntegerv and glGetFloatv answer from one table (unset: untouched).
    void SetInteger(GLenum eName, GLint iValue);
    void PushError(GLenum eError);
    // The get-address function does not find this name.
    void SetMissing(const char* pcName);
    // Return value of any other function (default 0).
    void SetAnswer(const char* pcName, intptr_t iValue);

    // Off: calls are counted, not logged.
    void SetRecording(bool bRecording) { m_bRecording = bRecording; }
    const std::vector<std::string>& Calls() const { return m_vecCalls; }
    // The calls so far, and the log emptied.
    std::vector<std::string> Take();
    void Clear() { m_vecCalls.clear(); }
    uint64_t GetCallCount() const { return m_uCount; }
    uint32_t GetLastSwapInterval() const { return m_uSwapInterval; }

    // Used by the recording entries.
    template <typename... A> void Note(const char* pcName, const A&... args)
    {
        ++m_uCount;
        if (m_bRecording)
            m_vecCalls.push_back(GlCall(pcName, args...));
    }
    intptr_t Answer(const char* pcName) const;
    const GLubyte* String(GLenum eName) const;
    bool Integer(GLenum eName, GLint& iValue) const;
    GLenum PopError();
    GLuint NextName() { return m_uNextName++; }
    bool IsMissing(const char* pcName) const { return m_setMissing.count(pcName) != 0; }
    void SetSwapInterval(int i) { m_uSwapInterval = uint32_t(i); }

private:
    GlApi m_savedTable;
    GlLoader m_savedLoader;
    GLContextState m_state;
    GLContextState* m_pSavedState = nullptr;
    std::map<GLenum, std::string> m_mapStrings;
    std::map<GLenum, GLint> m_mapIntegers;
    std::map<std::string, intptr_t> m_mapAnswers;
    std::set<std::string> m_setMissing;
    std::deque<GLenum> m_deqErrors;
    std::vector<std::string> m_vecCalls;
    uint64_t m_uCount = 0;
    GLuint m_uNextName = 1;
    uint32_t m_uSwapInterval = 0;
    bool m_bRecording = true;
};
} // namespace Nx
