// The bench the lobby UI's panel tests run on: the client's UI system over no
// graphics and no audio, its text table read from a scratch file, the
// process clock on a manual clock, a font of fixed advance for every font
// name, and the working folder in a scratch folder holding the install's
// lobby UI documents (or a test's own).
#pragma once

#include "TableTestSupport.h"

#include "base/Settings.h"
#include "lobbyui/CtUISystem.h"
#include "tables/ClientTables.h"

#include "basic/NxPlatform.h"
#include "font/NxIFont.h"
#include "render/NxITexture.h"
#include "platform/Clock.h"
#include "ui/NxUIRegion.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PanelTest
{
// A font of 8 pixels a character and size 12 that draws nothing.
class FixedAdvanceFont : public Nx::IFont
{
public:
    // Every width is the character count times 8: three characters measure 24 pixels.
    static constexpr float ADVANCE = 8;
    explicit FixedAdvanceFont(const char* pcName) : m_sName(pcName) {}
    Nx::ClassID GetClassID() const override { return Nx::CLASS_FONT; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_FONT; }
    const Nx::String& GetName() const override { return m_sName; }
    uint32_t GetSize() const override { return 12; }
    // There are no glyph pages: the count is 0, and the out pointer is cleared when one is given.
    uint32_t GetPages(Nx::ITexture** ppFirst) const override
    {
        if (ppFirst)
            *ppFirst = nullptr;
        return 0;
    }
    Nx::ITexture* GetPage(uint32_t) const override { return nullptr; }
    bool Load(const Nx::String&, uint32_t) override { return false; }
    // The end is clamped to the string's length, and an empty or reversed range measures 0: for a
    // 5-character string, 2 to 10 becomes 2 to 5, which is 24 pixels.
    float GetWidth(const Nx::WString& s, uint32_t uFrom, uint32_t uTo, bool) override
    {
        uTo = std::min(uTo, s.Length());
        return uFrom < uTo ? ADVANCE * float(uTo - uFrom) : 0.0f;
    }
    uint32_t CountCharsInWidth(const Nx::WString& s, uint32_t uWidth, uint32_t uFrom, uint32_t uTo, bool,
                               bool, bool) override
    {
        uTo = std::min(uTo, s.Length());
        // The float division truncates, so a width of 20 fits 2 characters (2.5 rounded down),
        // capped at the characters left in the range.
        const uint32_t uFit = uint32_t(float(uWidth) / ADVANCE);
        return uFrom < uTo ? std::min(uFit, uTo - uFrom) : 0;
    }
    Nx::IGlyph* GetGlyph(char16_t) override { return nullptr; }
    bool FindColorTag(const Nx::WString&, Nx::Color4ub&, uint32_t, uint32_t) const override { return false; }
    // No quads are ever built, so text on the bench never reaches a vertex list.
    bool BuildQuads(Nx::Array<Nx::UIVertex>&, Nx::ITexture*, const Nx::Vector2f&, const Nx::Color4ub&,
                    const Nx::WString&, uint32_t, uint32_t, uint32_t, const Nx::ClipRect*) override
    {
        return false;
    }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return false; }
    bool Save(Nx::TreeNode&) override { return false; }

private:
    Nx::String m_sName;
};

// A texture that is never drawn: panels on the bench only hand it on.
class BenchTexture : public Nx::ITexture
{
public:
    // Every texture is a valid 32 by 32 image whose loads, creates and updates fail, and whose
    // Release does nothing.
    explicit BenchTexture(const std::string& sName) : m_sName(sName.c_str()) {}
    Nx::ClassID GetClassID() const override { return Nx::CLASS_TEXTURE; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_TEXTURE; }
    void Release() override {}
    const Nx::String& GetName() const override { return m_sName; }
    Nx::Vector2i GetSize() const override { return Nx::Vector2i(32, 32); }
    bool IsValid() override { return true; }
    uint32_t GetDepth() const override { return 1; }
    uint32_t GetFormat() const override { return 0; }
    uint32_t GetFiltering() const override { return 0; }
    uint32_t GetWrapMode() const override { return 0; }
    uint32_t GetSizeInMemory() const override { return 0; }
    uint32_t GetMaxSize() const override { return 0; }
    uint32_t GetHandle() const override { return 0; }
    uint32_t Prepare() override { return 0; }
    uint32_t GetType() const override { return 0; }
    uint32_t GetLastUsedTime() const override { return 0; }
    // The name serves as the source for every index.
    const Nx::String& GetSource(uint32_t) const override { return m_sName; }
    void SetWrapMode(uint32_t) override {}
    void SetFiltering(uint32_t) override {}
    void InvalidateMipmaps() override {}
    bool LoadCube(const Nx::String&, const Nx::String&, const Nx::String&, const Nx::String&,
                  const Nx::String&, const Nx::String&, uint32_t) override
    {
        return false;
    }
    bool Load(const Nx::String&, uint32_t) override { return false; }
    bool Create(const void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool Update(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return false; }
    bool Save(Nx::TreeNode&) override { return false; }

private:
    Nx::String m_sName;
};

// The UI system with a fixed font under every name; it keeps every message
// box and fading message asked for.
class BenchUI : public Nx::CtUISystem
{
public:
    // No graphics and no audio back this system; texts come only through fnTexts.
    explicit BenchUI(TextSource fnTexts) : CtUISystem(nullptr, nullptr, std::move(fnTexts)) {}
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        m_kBoxes.push_back(kBox);
        // The box is recorded first and then passed on, so the base system still opens it and its
        // result is returned.
        return CtUISystem::ShowMsgBox(kBox);
    }
    void ShowUpperFadeMsg(const char* pcText) override
    {
        // A null text is kept as an empty string, because a std::string can't be built from a null
        // pointer.
        m_kFades.push_back(pcText ? pcText : "");
        CtUISystem::ShowUpperFadeMsg(pcText);
    }
    std::vector<Nx::MsgBoxRequest> m_kBoxes;
    std::vector<std::string> m_kFades;
    Nx::IFont* GetFont(const Nx::String& sName) override
    {
        // The map's operator[] adds an empty slot on a name's first request, so each name gets one
        // font, reused after that and owned by the map for as long as the system lives.
        std::unique_ptr<FixedAdvanceFont>& p = m_fonts[sName.c_str()];
        if (!p)
            p.reset(new FixedAdvanceFont(sName.c_str()));
        return p.get();
    }

private:
    std::map<std::string, std::unique_ptr<FixedAdvanceFont>> m_fonts;
};

class PanelBench : public testing::Test
{
protected:
    static constexpr int WIDTH = 800, HEIGHT = 600;

    // An ASSERT failure returns from SetUp early, which is why m_bMoved is set only after chdir
    // succeeds; TearDown then moves back only when the move happened.
    void SetUp() override
    {
        ASSERT_FALSE(m_scratch.Path().empty());
        char ac[4096];
        // If the old folder can't be read, "." is restored instead.
        m_sOldFolder = getcwd(ac, sizeof ac) ? ac : ".";
        ASSERT_EQ(0, chdir(m_scratch.Path().c_str()));
        m_bMoved = true;
        // m_source is built before SetUp runs, so the reset and first update read the manual
        // clock.
        Nx::ResetClock();
        Nx::UpdateClock();
        std::vector<ClientTest::TableRow> kRows;
        // Each id's text is "T" followed by the id, so 10601 reads "T10601".
        for (int iID : {2060, 2061, 10601, 10602, 10603, 10604, 10605, 10606, 10607, 10608})
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "text.tab", ClientTest::TableText(kRows)).c_str(), 0));
        // The lambda captures this, and m_texts is declared before m_pUI, so the table outlives
        // the UI on destruction as well.
        m_pUI.reset(new BenchUI([this] { return &m_texts; }));
        const Nx::Vector2i size(WIDTH, HEIGHT);
        m_pUI->OnResize(&size);
        // The old UI folder is kept for TearDown, and documents then resolve as "ui/" inside the
        // scratch folder.
        m_sOldUIFolder = ::Pathes::Instance().ui;
        ::Pathes::Instance().ui = "ui/";
        m_kReports.Clear();
    }
    void TearDown() override
    {
        // The UI goes first, while the UI folder and the working folder are still the bench's.
        m_pUI.reset();
        ::Pathes::Instance().ui = m_sOldUIFolder;
        if (m_bMoved)
        {
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
        }
    }

    // The install's lobby UI documents and skin image under "ui/".
    void CopyLobbyUI()
    {
        namespace fs = std::filesystem;
        // The tree's lobby UI folder is copied, with its subfolders, into the scratch folder's
        // "ui".
        fs::copy(DV_SOURCE_DIR "/data/lobby/ui", m_scratch / "ui", fs::copy_options::recursive);
    }
    void PutDocument(const std::string& sName, const std::string& sText)
    {
        // Parent folders are made first, so nested names such as "ui/a/b.xml" can be written.
        std::filesystem::create_directories(std::filesystem::path(m_scratch / sName).parent_path());
        dvtest::PutFile(m_scratch / sName, sText);
    }
    // Seconds on the manual clock, then one UI update (layouts and timers).
    void Advance(double dSeconds)
    {
        m_clock.AdvanceSeconds(dSeconds);
        // The clock is advanced, then published, then the UI is updated; in any other order,
        // timers would see the old time.
        Nx::UpdateClock();
        m_pUI->Update();
    }
    // A button press and release at a point, as the window hands them.
    bool Key(Nx::UIArea* pArea, uint16_t uKey, bool bPressed, const Nx::Vector2i& at)
    {
        // The point is copied because the handler takes a non-const pointer; an area with no
        // handler returns false.
        Nx::Vector2i p = at;
        return pArea->mOnKey && pArea->mOnKey(pArea, &p, uKey, bPressed);
    }
    static Nx::Vector2i Centre(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        // The centre is the midpoint of each axis: left 10 and right 30 give x 20.
        return Nx::Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2),
                            int16_t((r.GetTop() + r.GetBottom()) / 2));
    }

    // Members are built in this order, so the scratch folder exists before SetUp and the clock
    // before m_source binds it; the UI, declared last, is destroyed first.
    dvtest::ScratchFolder m_scratch{"panelbench"};
    std::string m_sOldFolder;
    std::string m_sOldUIFolder;
    bool m_bMoved = false;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    Nx::CtTextTable m_texts;
    FileReports m_kReports;
    std::unique_ptr<BenchUI> m_pUI;
};
} // namespace PanelTest
