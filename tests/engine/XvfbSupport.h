// What every test that draws for real under Xvfb does first.
#pragma once

#include "gl/NxGlApi.h"
#include "platform/Window.h"
#include "testkit/LeakProbe.h"
#include "testkit/MesaPreload.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace NxTest
{
// The SDL window system on the display, or null with the reason to skip.
// llvmpipe renders on the calling thread (no worker threads whose blocks
// outlive the driver, the same result every run), and Mesa's libraries stay
// mapped after SDL unloads them so that the leak check can name what they keep.
inline std::unique_ptr<plat::WindowSystem> OpenXvfbWindowSystem(std::string& sSkip)
{
    if (!std::getenv("DISPLAY"))
    {
        sSkip = "no display";
        return nullptr;
    }
    dvtest::PreloadMesa();
    std::string sError;
    std::unique_ptr<plat::WindowSystem> pSystem = plat::OpenSdlWindowSystem(&sError);
    if (!pSystem)
        sSkip = "no SDL video: " + sError;
    return pSystem;
}

// A fixture whose tests draw for real: the window system opens before each
// test, which skips without one. A derived SetUp calls this one first and
// returns if IsSkipped(); its TearDown resets m_pSystem after its windows.
class XvfbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string sSkip;
        m_pSystem = OpenXvfbWindowSystem(sSkip);
        if (!m_pSystem)
            GTEST_SKIP() << sSkip;
    }

    std::unique_ptr<plat::WindowSystem> m_pSystem;
};

// The back buffer of the current context as screenshots/<name>.png in the working folder.
inline void SaveScreenshot(const char* pcName, int iWidth, int iHeight)
{
    std::vector<uint8_t> rgba(size_t(iWidth) * size_t(iHeight) * 4);
    Nx::gl.glReadPixels(0, 0, iWidth, iHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    mkdir("screenshots", 0755);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(iWidth);
    image.height = uint32_t(iHeight);
    image.format = PNG_FORMAT_RGBA;
    std::string sPath = std::string("screenshots/") + pcName + ".png";
    png_image_write_to_file(&image, sPath.c_str(), 0, rgba.data(), -iWidth * 4, nullptr);
}
} // namespace NxTest
