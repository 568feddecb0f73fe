// Helpers of the patcher application's tests: the message boxes and questions
// shown, the program's configuration written as the install keeps it
// (config/Updater.bcc, enciphered), and a name space for the shared objects.
#pragma once

#include "Utility/TUtConfig.h"
#include "platform/KeyFile.h"
#include "platform/MessageBox.h"

#include "testkit/IpcNamespace.h"

#include "UpdateTestSupport.h"

#include <string>
#include <vector>

// Records every message box ("title|text") and answers questions as told.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        Boxes().clear();
        Questions().clear();
        Answer() = true;
        m_pfnOldBox = plat::SetMessageBoxHook(&OnBox);
        m_pfnOldQuestion = plat::SetQuestionHook(&OnQuestion);
    }
    ~BoxRecorder()
    {
        plat::SetMessageBoxHook(m_pfnOldBox);
        plat::SetQuestionHook(m_pfnOldQuestion);
    }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> s;
        return s;
    }
    static std::vector<std::string>& Questions()
    {
        static std::vector<std::string> s;
        return s;
    }
    static bool& Answer()
    {
        static bool s = true;
        return s;
    }

private:
    static void OnBox(const char* pcTitle, const char* pcText)
    {
        Boxes().push_back(std::string(pcTitle) + "|" + pcText);
    }
    static bool OnQuestion(const char* pcTitle, const char* pcText, bool)
    {
        Questions().push_back(std::string(pcTitle) + "|" + pcText);
        return Answer();
    }
    plat::MessageBoxHook m_pfnOldBox;
    plat::QuestionHook m_pfnOldQuestion;
};

// A scratch folder that is the current folder and holds the program's
// configuration, enciphered with the sample install's key.
class PatcherInstallDir : public UpdateDir
{
protected:
    void SetUp() override
    {
        UpdateDir::SetUp();
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        WriteConfig("");
    }
    void TearDown() override
    {
        plat::SetInstallFolder(".");
        UpdateDir::TearDown();
    }
    // config/Updater.bcc below folder (relative to the scratch folder) from plain text.
    void WriteConfig(const std::string& sText, const std::string& sFolder = ".")
    {
        MkDir(P(sFolder + "/config"));
        TUtConfiguration config(false);
        ASSERT_TRUE(config.ParseText(sText.c_str()));
        ASSERT_TRUE(config.SaveAs(P(sFolder + "/config/Updater.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
    }

    dvtest::ScopedIpcNamespace m_space;
};
