// A scratch install folder for the script host's tests: it is the install
// folder while the test runs, the script words are test constants, the core
// library's reports are recorded and script messages are kept.
#pragma once

#include "LineSink.h"

#include "script/CLuaScript.h"
#include "script/ScriptFile.h"

#include "platform/KeyFile.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ClientTest
{
// Words of the tests' own, not those of the install.
inline Nx::ScriptKeys TestScriptKeys()
{
    return Nx::ScriptKeys{0x5C7E1A2B, 7, 'A', 'Z'};
}

class ScriptInstallTest : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        plat::SetInstallFolder(m_sDir);
        ASSERT_TRUE(Nx::SetScriptKeys(TestScriptKeys()));
        m_oldSettings = Nx::GetScriptFileSettings();
    }
    void TearDown() override
    {
        Nx::SetScriptFileSettings(m_oldSettings);
        Nx::ResetScriptKeys();
        plat::SetInstallFolder(".");
        ScratchTest::TearDown();
    }

    // Writes a plain script, or its scrambled form, under the install.
    void PutScript(const std::string& sName, const std::string& sText, bool bScrambled = false)
    {
        Put(P(sName), bScrambled ? Nx::ScrambleScript(sText, TestScriptKeys()) : sText);
    }

    // Reports of one title.
    size_t CountReports(const char* pcTitle) const
    {
        size_t u = 0;
        for (const FileReport& report : m_reports.All())
            u += report.sTitle == pcTitle;
        return u;
    }

    // Compiles and runs a chunk in the state; its first result as text ("" for
    // none), or the error line the sink got.
    static std::string Run(Nx::CLuaState& state, LineSink& sink, const std::string& sText)
    {
        sink.lines.clear();
        std::unique_ptr<Nx::CLuaFunction> pChunk(state.LoadBuffer("test", sText.c_str()));
        if (!pChunk)
            return "compile: " + (sink.lines.empty() ? std::string() : sink.lines[0]);
        const int iCount = pChunk->CallNoArgs();
        if (!sink.lines.empty())
            return sink.lines[0];
        if (iCount < 1)
            return "";
        const Nx::CLuaValue& value = pChunk->GetResults()[0];
        switch (value.GetType())
        {
        case Nx::CLuaValue::TYPE_STRING:
            return value.GetString();
        case Nx::CLuaValue::TYPE_NUMBER:
            return std::to_string(value.GetNumber());
        case Nx::CLuaValue::TYPE_BOOLEAN:
        {
            bool b = false;
            value.GetBool(b);
            return b ? "true" : "false";
        }
        case Nx::CLuaValue::TYPE_NIL:
            return "nil";
        default:
            return "(type " + std::to_string(value.GetType()) + ")";
        }
    }

    FileReports m_reports;
    Nx::ScriptFileSettings m_oldSettings;
};
} // namespace ClientTest
