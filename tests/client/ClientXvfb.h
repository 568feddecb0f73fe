// The base of the client's tests that draw for real (Mesa's software
// renderer under Xvfb): the program's engine objects (window, graphics,
// audio on OpenAL's null output, the engine core) with the lobby's UI
// system, in a copy of the install's lobby folder (with the install's
// scenes beside it) as the working folder, on a manual clock.
//
// A failed assertion between a frame's begin and end returns from the test
// with the window's lock held; the next frame and the tear-down would spin
// on it until the suite's timeout. Frames begun through this base are ended
// before the next one and before the objects go, so a failure stays a
// failure.
#pragma once

#include "PanelBench.h"

#include "program/GLClientEngine.h"
#include "script/ScriptUtility.h"

#include "Utility/TUtReport.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "core/NxCore.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Window.h"
#include "window/NxGLWindow.h"

#include "testkit/MesaPreload.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ClientXvfbTest
{
// The window system over the test's X server, drawing with Mesa and
// playing on OpenAL's null output; null, with the reason, without one.
inline std::unique_ptr<plat::WindowSystem> OpenXvfbWindows(std::string& sWhyNot)
{
    if (!std::getenv("DISPLAY"))
    {
        sWhyNot = "no display";
        return nullptr;
    }
    dvtest::PreloadMesa();
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::string sError;
    std::unique_ptr<plat::WindowSystem> pSystem = plat::OpenSdlWindowSystem(&sError);
    if (!pSystem)
        sWhyNot = "no SDL video: " + sError;
    return pSystem;
}

// Rows bottom-up as OpenGL reads them (RGBA); a PNG is top-down.
inline bool WritePng(const std::string& sPath, int iWidth, int iHeight, const std::vector<uint8_t>& vecPixels)
{
    const size_t uRow = size_t(iWidth) * 4;
    std::vector<uint8_t> vecRaw;
    for (int y = iHeight - 1; y >= 0; --y)
    {
        vecRaw.push_back(0);
        vecRaw.insert(vecRaw.end(), vecPixels.begin() + long(uRow * size_t(y)),
                      vecPixels.begin() + long(uRow * size_t(y + 1)));
    }
    uLongf uPacked = compressBound(uLong(vecRaw.size()));
    std::vector<uint8_t> vecPacked(uPacked);
    if (compress2(vecPacked.data(), &uPacked, vecRaw.data(), uLong(vecRaw.size()), 6) != Z_OK)
        return false;
    vecPacked.resize(uPacked);
    std::string sFile("\x89PNG\r\n\x1a\n", 8);
    auto word = [](std::string& s, uint32_t u)
    {
        for (int i = 3; i >= 0; --i)
            s.push_back(char((u >> (8 * i)) & 0xFF));
    };
    auto chunk = [&](const char* pcType, const std::string& sData)
    {
        word(sFile, uint32_t(sData.size()));
        const std::string sTyped = std::string(pcType, 4) + sData;
        sFile += sTyped;
        word(sFile, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(sTyped.data()), uInt(sTyped.size()))));
    };
    std::string sHeader;
    word(sHeader, uint32_t(iWidth));
    word(sHeader, uint32_t(iHeight));
    sHeader += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", sHeader);
    chunk("IDAT", std::string(vecPacked.begin(), vecPacked.end()));
    chunk("IEND", std::string());
    std::ofstream out(sPath, std::ios::binary);
    out << sFile;
    return bool(out);
}

// The frame being drawn, read back whole (opaque, as the window shows it).
inline bool SaveFrame(const std::string& sPath, int iWidth, int iHeight)
{
    std::vector<uint8_t> vecPixels(size_t(iWidth) * size_t(iHeight) * 4);
    Nx::gl.glReadPixels(0, 0, iWidth, iHeight, GL_RGBA, GL_UNSIGNED_BYTE, vecPixels.data());
    for (size_t i = 3; i < vecPixels.size(); i += 4)
        vecPixels[i] = 255;
    return WritePng(sPath, iWidth, iHeight, vecPixels);
}

class ClientXvfb : public testing::Test
{
protected:
    int m_iWidth = 800, m_iHeight = 600;
    // The graphics' capability level, as engine.cfg gives it to the program.
    float m_fCapabilityLevel = 1.0f;

    void SetUp() override
    {
        std::string sWhyNot;
        m_pSystem = OpenXvfbWindows(sWhyNot);
        if (!m_pSystem)
            GTEST_SKIP() << sWhyNot;
        namespace fs = std::filesystem;
        fs::copy(DV_INSTALL_DIR "/lobby", m_scratch / "lobby", fs::copy_options::recursive);
        fs::copy(DV_INSTALL_DIR "/scene", m_scratch / "lobby/scene", fs::copy_options::recursive);
        char ac[4096];
        m_sOldFolder = getcwd(ac, sizeof ac) ? ac : ".";
        Nx::LogOpen((m_scratch / "engine.rep").c_str());
        ASSERT_EQ(0, chdir((m_scratch / "lobby").c_str()));
        m_bMoved = true;
        m_sOldUIFolder = ::Pathes::Instance().ui;
        ::Pathes::Instance().ui = "ui/";
        Nx::ResetClock();
        Nx::UpdateClock();
        Nx::ResetCapabilitiesForTests();
        std::vector<ClientTest::TableRow> kRows;
        for (int iID : {2060, 2061, 10601, 10602, 10603, 10604})
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "text.tab", ClientTest::TableText(kRows)).c_str(), 0));

        Nx::GLClientEngine::Settings kSettings;
        kSettings.pWindowSystem = m_pSystem.get();
        kSettings.fCapabilityLevel = m_fCapabilityLevel;
        m_pEngine.reset(new Nx::GLClientEngine(kSettings, &MakeUI, this));
        m_pEngine->CreateWindow();
        m_pEngine->CreateGraphics();
        m_pEngine->CreateAudio();
        m_pUI = m_pEngine->CreateUISystem();
        m_pEngine->CreateCore(m_pUI.get());
        const std::string sWindow = m_scratch / "window.cs";
        std::ofstream(sWindow, std::ios::binary)
            << "//NxA\n\nRoot\n{\n\tWindow\n\t{\n\t\tTitle = \"Game\"\n\t\tSize = " << m_iWidth << " "
            << m_iHeight << "\n\t\tFull Screen = false\n\t}\n}\n";
        ASSERT_TRUE(Core().LoadFile(sWindow.c_str()));
        ASSERT_EQ(Nx::Vector2i(int16_t(m_iWidth), int16_t(m_iHeight)), Window().GetSize(true));
        const Nx::Vector2i size{int16_t(m_iWidth), int16_t(m_iHeight)};
        UI().OnResize(&size);
    }
    void TearDown() override
    {
        EndOpenFrame();
        BeforeRelease();
        if (m_pUI)
            m_pUI->ClearRoot();
        if (m_pEngine)
        {
            if (Window().HasContext())
            {
                m_pEngine->ReleaseSounds();
                m_pEngine->ReleaseGraphicsResources(); // GL names go while the context lives
            }
            m_pEngine->DeleteCore();
        }
        m_pUI.reset();
        m_pEngine.reset();
        m_pSystem.reset();
        if (m_bMoved)
        {
            ::Pathes::Instance().ui = m_sOldUIFolder;
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
        }
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
        Nx::LogClose();
    }
    // What a test made on the engine goes before it.
    virtual void BeforeRelease() {}

    Nx::Core& Core() { return *m_pEngine->GetCore(); }
    Nx::GLWindow& Window() { return *static_cast<Nx::GLWindow*>(m_pEngine->GetWindow()); }
    Nx::GLGraphics& Graphics() { return *static_cast<Nx::GLGraphics*>(m_pEngine->GetGraphics()); }
    Nx::CtUISystem& UI() { return *static_cast<Nx::CtUISystem*>(m_pUI.get()); }

    // Whole frames as the program draws them, each 16 ms later on the clock.
    void Frames(int n, Nx::Camera* pCamera = nullptr)
    {
        EndOpenFrame();
        for (int i = 0; i < n; ++i)
        {
            m_clock.AdvanceNanoseconds(16000000);
            ASSERT_TRUE(m_pEngine->Frame(pCamera));
        }
    }
    // A frame drawn but not yet presented, for reading pixels back; the next
    // frame, CloseFrame or the tear-down ends it.
    void OpenFrame(Nx::Camera* pCamera = nullptr)
    {
        EndOpenFrame();
        m_clock.AdvanceNanoseconds(16000000);
        ASSERT_TRUE(Core().Update());
        Core().BeginFrame();
        m_bInFrame = true;
        Core().SetCamera(pCamera);
        Core().Clear(nullptr);
        m_uRendered = Core().Render(nullptr, false);
        Core().RenderUI();
    }
    void CloseFrame() { EndOpenFrame(); }
    // What the scene pass of the last OpenFrame drew.
    uint32_t RenderedInFrame() const { return m_uRendered; }
    bool IsInFrame() const { return m_bInFrame; }

    // The pixel at a window point (top-left origin) of the open frame.
    Nx::Color4ub Pixel(int x, int y)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(x, m_iHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return Nx::Color4ub(au[0], au[1], au[2], au[3]);
    }
    // The open frame as a PNG file; false when it cannot be written.
    bool SaveScreenshot(const std::string& sPath) { return SaveFrame(sPath, m_iWidth, m_iHeight); }

    // Input as the window hands it to the engine core.
    void Click(const Nx::Vector2i& at, uint16_t uKey = 240)
    {
        Nx::Vector2i p = at;
        Core().OnKey(&p, uKey, true);
        Core().OnKey(&p, uKey, false);
    }

    dvtest::ScratchFolder m_scratch{"clientxvfb"};
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    Nx::CtTextTable m_texts;
    FileReports m_kReports;
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    std::unique_ptr<Nx::GLClientEngine> m_pEngine;
    std::unique_ptr<Nx::ClientUI> m_pUI;

    // The folder the test program started in, where screenshots go.
    const std::string& StartFolder() const { return m_sOldFolder; }

private:
    static std::unique_ptr<Nx::ClientUI> MakeUI(void* pContext, Nx::GLClientEngine& rEngine)
    {
        ClientXvfb* pThis = static_cast<ClientXvfb*>(pContext);
        return std::unique_ptr<Nx::ClientUI>(new Nx::CtUISystem(rEngine.GetGraphics(), rEngine.GetAudio(),
                                                                [pThis] { return &pThis->m_texts; }));
    }
    void EndOpenFrame()
    {
        if (!m_bInFrame)
            return;
        m_bInFrame = false;
        Core().EndFrame();
    }

    std::string m_sOldFolder;
    std::string m_sOldUIFolder;
    bool m_bMoved = false;
    bool m_bInFrame = false;
    uint32_t m_uRendered = 0;
};
} // namespace ClientXvfbTest
