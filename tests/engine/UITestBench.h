// The bench the UI toolkit's tests run on: Nx::UI over the recording graphics
// and audio with one call log, the engine clock on a manual clock, textures by
// name with a size and a validity the test sets, and a test widget that draws
// one quad of its texture per draw.
#pragma once

#include "testkit/engine/RecordingFakes.h"

#include "audio/NxISound.h"
#include "basic/NxPlatform.h"
#include "font/NxIFont.h"
#include "basic/NxTreeNode.h"
#include "platform/Clock.h"
#include "ui/NxUI.h"
#include "ui/NxUIQueue.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NxTest
{
// A texture with a name, a size and a validity the test controls.
class UITexture : public FakeTexture
{
public:
    // Valid by default; a test clears m_bValid to make IsValid fail.
    UITexture(const char* pcName, int16_t w, int16_t h) : FakeTexture(1), m_sName(pcName), m_size(w, h) {}
    const Nx::String& GetName() const override { return m_sName; }
    Nx::Vector2i GetSize() const override { return m_size; }
    bool IsValid() override { return m_bValid; }

    Nx::String m_sName;
    Nx::Vector2i m_size;
    bool m_bValid = true;
};

// A vertex buffer that keeps what it was given and logs its uploads.
class UIVBO : public FakeVBO
{
public:
    explicit UIVBO(CallLog* pLog) : FakeVBO(Nx::IVBO::KIND_VERTEX), m_pLog(pLog) {}
    void Release() override { m_pLog->Add("vbo.Release"); }
    void Lock() override { m_pLog->Add("vbo.Lock"); }
    // Logs the size, kind and dynamic flag, then copies exactly uSize bytes so Vertices can read
    // back the last upload; each call replaces the data before it.
    bool SetData(const void* p, uint32_t uSize, uint32_t uKind, bool bDynamic) override
    {
        m_pLog->Add("vbo.SetData(" + std::to_string(uSize) + "," + std::to_string(uKind) + "," +
                    (bDynamic ? "1" : "0") + ")");
        const auto* pBytes = static_cast<const unsigned char*>(p);
        m_data.assign(pBytes, pBytes + uSize);
        return true;
    }
    void Unlock() override { m_pLog->Add("vbo.Unlock"); }
    // The vertices of the last upload.
    std::vector<Nx::IUI::Vertex> Vertices() const
    {
        // The integer division drops trailing bytes that do not make a whole vertex, and an empty
        // upload returns an empty list without a copy.
        std::vector<Nx::IUI::Vertex> out(m_data.size() / sizeof(Nx::IUI::Vertex));
        if (!out.empty())
            std::memcpy(out.data(), m_data.data(), out.size() * sizeof(Nx::IUI::Vertex));
        return out;
    }
    std::vector<unsigned char> m_data;

private:
    CallLog* m_pLog;
};

// The draw-logging graphics with the UI's calls logged too: texture units,
// vertex streams, buffers; quad lists report two triangles a quad.
class UIGraphics : public DrawLogGraphics
{
public:
    using DrawLogGraphics::DrawLogGraphics;
    using DrawLogGraphics::SetTexture;
    // The graphics owns every buffer it created and has not released, and deletes those still live
    // here.
    ~UIGraphics() override
    {
        for (UIVBO* p : m_live)
            delete p;
    }

    void SetTexture(uint32_t uUnit, Nx::ITexture* p) override
    {
        // A null texture is logged as "null", so unbinds show in the log.
        m_pLog->Add("SetTexture(" + std::to_string(uUnit) + "," + (p ? p->GetName().c_str() : "null") + ")");
    }
    bool SetMaterial(Nx::IMaterial* p) override
    {
        m_pLog->Add(p ? "SetMaterial(material)" : "SetMaterial(null)");
        return true;
    }
    void SetVertexStream(uint32_t uAttribute, Nx::IVBO* pBuffer, const void* pOffset, uint32_t uType,
                         uint32_t uSize, uint32_t uStride) override
    {
        // A null buffer with a null offset turns the attribute off and is logged as "off".
        if (!pBuffer && !pOffset)
        {
            m_pLog->Add("SetVertexStream(" + std::to_string(uAttribute) + ",off)");
            return;
        }
        // The offset is logged as an integer. With a buffer bound it is an offset into the buffer,
        // so the logged number is stable from run to run.
        m_pLog->Add("SetVertexStream(" + std::to_string(uAttribute) + "," + (pBuffer ? "vbo" : "memory") +
                    "," + std::to_string(reinterpret_cast<uintptr_t>(pOffset)) + "," + std::to_string(uType) +
                    "," + std::to_string(uSize) + "," + std::to_string(uStride) + ")");
    }
    // With primitive 5, eight vertices report 4; any other primitive reports its vertex count.
    uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) override
    {
        DrawLogGraphics::DrawArrays(uPrimitive, uCount);
        return uPrimitive == 5 ? uCount / 2 : uCount;
    }
    bool SupportsVBO() override { return true; }
    // Each buffer stays in m_live until ReleaseVBO or until the graphics is destroyed.
    Nx::IVBO* CreateVBO() override
    {
        m_pLog->Add("CreateVBO");
        UIVBO* p = new UIVBO(m_pLog);
        m_live.push_back(p);
        return p;
    }
    // Deletes only a buffer this graphics made; any other pointer is logged and left alone.
    void ReleaseVBO(Nx::IVBO* p) override
    {
        m_pLog->Add("ReleaseVBO");
        for (size_t i = 0; i < m_live.size(); ++i)
            if (m_live[i] == p)
            {
                delete m_live[i];
                m_live.erase(m_live.begin() + long(i));
                break;
            }
    }
    // A texture is made at 128x128 on its first request and kept under its lower-cased name, so
    // names that differ only in case share one object, which keeps the first request's spelling.
    // An empty name gives null.
    Nx::ITexture* GetTexture(const Nx::String& sName, bool) override
    {
        if (sName.IsEmpty())
            return nullptr;
        std::unique_ptr<UITexture>& p = m_textures[Lower(sName.c_str())];
        if (!p)
            p.reset(new UITexture(sName.c_str(), 128, 128));
        return p.get();
    }
    // Lets a test reach the texture the UI receives, for example to change its size or validity.
    UITexture* Texture(const char* pcName) { return static_cast<UITexture*>(GetTexture(pcName, true)); }
    Nx::IFont* GetFont(const Nx::String& sName, bool) override
    {
        // Only fonts added with AddFont exist, and lookup ignores ASCII case.
        auto it = m_fonts.find(Lower(sName.c_str()));
        return it == m_fonts.end() ? nullptr : it->second;
    }
    void AddFont(const char* pcName, Nx::IFont* pFont) { m_fonts[Lower(pcName)] = pFont; }
    // The live buffers, oldest first.
    const std::vector<UIVBO*>& Buffers() const { return m_live; }

private:
    // Lowers each byte through the engine's ASCII mapping.
    static std::string Lower(std::string s)
    {
        for (char& c : s)
            c = char(Nx::ToLowerAscii(uint8_t(c)));
        return s;
    }
    std::vector<UIVBO*> m_live;
    std::map<std::string, std::unique_ptr<UITexture>> m_textures;
    std::map<std::string, Nx::IFont*> m_fonts;
};

// A font of fixed advance: 8 pixels a character, size 12, one page. Glyph
// quads are 8 x 12 with the baseline 10 pixels below their top; characters
// below 32 are skipped; a colour tag is eight characters of no width when
// tags are skipped, and with TAGS_APPLY it colours what follows.
class FixedFont : public Nx::IFont
{
public:
    static constexpr float ADVANCE = 8;
    explicit FixedFont(Nx::ITexture* pPage, const char* pcName = "Fixed 12") : m_pPage(pPage), m_sName(pcName)
    {
    }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_FONT; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_FONT; }
    const Nx::String& GetName() const override { return m_sName; }
    uint32_t GetSize() const override { return 12; }
    uint32_t GetPages(Nx::ITexture** ppFirst) const override
    {
        if (ppFirst)
            *ppFirst = m_pPage;
        return 1;
    }
    Nx::ITexture* GetPage(uint32_t u) const override { return u == 0 ? m_pPage : nullptr; }
    bool Load(const Nx::String&, uint32_t) override { return false; }
    // Adds ADVANCE for each character in [uFrom, uTo), with uTo clamped to the length. With
    // bSkipTags an eight-character colour tag adds nothing, so "ab" followed by one tag measures
    // 16.
    float GetWidth(const Nx::WString& s, uint32_t uFrom, uint32_t uTo, bool bSkipTags) override
    {
        float w = 0;
        uTo = std::min(uTo, s.Length());
        for (uint32_t i = uFrom; i < uTo; ++i)
        {
            if (bSkipTags && IsColorTag(s, i))
            {
                i += 7;
                continue;
            }
            w += ADVANCE;
        }
        return w;
    }
    // Walks forward from uFrom, or backward from uTo-1 when bFromEnd, until the next character
    // would not fit in uWidth. With bCountHalf a character counts once half of it fits: at uWidth
    // 12, two characters count (8+4 ≤ 12), while without it only one does (8+8 > 12).
    uint32_t CountCharsInWidth(const Nx::WString& s, uint32_t uWidth, uint32_t uFrom, uint32_t uTo,
                               bool bFromEnd, bool bCountHalf, bool bSkipTags) override
    {
        uTo = std::min(uTo, s.Length());
        uint32_t uCount = 0;
        float fUsed = 0;
        // Runs uTo minus min(uFrom, uTo) times, so a uFrom past uTo counts nothing.
        for (uint32_t k = 0; k < uTo - std::min(uFrom, uTo); ++k)
        {
            const uint32_t i = bFromEnd ? uTo - 1 - k : uFrom + k;
            // Walking backward, the tag is tested as starting seven characters back, so it is met
            // on its last character and skipped whole.
            const uint32_t uTagStart = bFromEnd && i >= 7 ? i - 7 : i;
            if (bSkipTags && IsColorTag(s, uTagStart) && (!bFromEnd || i == uTagStart + 7))
            {
                // A skipped tag counts as eight characters but uses no width.
                uCount += 8;
                k += 7;
                continue;
            }
            const float fNeed = bCountHalf ? ADVANCE / 2 : ADVANCE;
            if (fUsed + fNeed > float(uWidth))
                break;
            fUsed += ADVANCE;
            ++uCount;
        }
        return uCount;
    }
    // With ink, every character has a glyph as its quads draw it.
    void SetInk(bool bOn) { m_bInk = bOn; }
    // Without ink there is no glyph; with ink every character shares the one 8x12 glyph.
    Nx::IGlyph* GetGlyph(char16_t) override { return m_bInk ? &m_ink : nullptr; }
    // Tests every start at which a whole eight-character tag fits before min(uTo, length). Later
    // tags overwrite the colour of earlier ones, and c is left unchanged when no tag is found.
    bool FindColorTag(const Nx::WString& s, Nx::Color4ub& c, uint32_t uFrom, uint32_t uTo) const override
    {
        bool bFound = false;
        for (uint32_t i = uFrom; i + 8 <= std::min(uTo, s.Length()) + 0; ++i)
            if (IsColorTag(s, i))
            {
                c = TagColour(s, i, c);
                bFound = true;
            }
        return bFound;
    }
    // Pushes four vertices for each drawn character: top-left, bottom-left, bottom-right,
    // top-right, from pen.y-10 to pen.y+2. Returns false only for an empty range, and true even
    // when no quad was pushed.
    bool BuildQuads(Nx::Array<Nx::IUI::Vertex>& out, Nx::ITexture* pPage, const Nx::Vector2f& pen,
                    const Nx::Color4ub& colour, const Nx::WString& s, uint32_t uFrom, uint32_t uTo,
                    uint32_t uTagMode, const Nx::ClipRect* pClip) override
    {
        uTo = std::min(uTo, s.Length());
        if (uFrom >= uTo)
            return false;
        Nx::Color4ub c = colour;
        float x = pen.x;
        for (uint32_t i = uFrom; i < uTo; ++i)
        {
            // TAGS_AS_TEXT draws a tag's characters. Any other mode skips all eight, and
            // TAGS_APPLY also gives its colour to the characters after it.
            if (uTagMode != TAGS_AS_TEXT && IsColorTag(s, i))
            {
                if (uTagMode == TAGS_APPLY)
                    c = TagColour(s, i, c);
                i += 7;
                continue;
            }
            // Characters below 32 neither draw nor advance the pen.
            if (s.CharAt(i) < 32)
                continue;
            const float l = x, t = pen.y - 10, r = x + ADVANCE, b = pen.y + 2;
            x += ADVANCE;
            // The pen advances before the page check, so drawing another page keeps later
            // positions the same but pushes nothing.
            if (pPage != m_pPage)
                continue;
            // A quad is dropped only when neither its top-left nor its bottom-right corner is
            // inside the clip; a partly visible quad is kept whole.
            if (pClip && !pClip->Contains(Nx::Vector2i(int16_t(l), int16_t(t))) &&
                !pClip->Contains(Nx::Vector2i(int16_t(r), int16_t(b))))
                continue;
            out.Push(Nx::IUI::Vertex{l, t, 0, 0, c});
            out.Push(Nx::IUI::Vertex{l, b, 0, 1, c});
            out.Push(Nx::IUI::Vertex{r, b, 1, 1, c});
            out.Push(Nx::IUI::Vertex{r, t, 1, 0, c});
        }
        return true;
    }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return false; }
    bool Save(Nx::TreeNode&) override { return false; }

private:
    // 12 tall, its top 10 above the baseline.
    class Ink : public Nx::IGlyph
    {
    public:
        Nx::Vector2i GetOffset() const override { return Nx::Vector2i(0, 10); }
        Nx::Vector2i GetSize() const override { return Nx::Vector2i(8, 12); }
        Nx::Vector2f GetTexCoordMin() const override { return Nx::Vector2f(0, 0); }
        Nx::Vector2f GetTexCoordMax() const override { return Nx::Vector2f(1, 1); }
        Nx::Vector2f GetAdvance() const override { return Nx::Vector2f(ADVANCE, 0); }
        Nx::ITexture* GetPage() const override { return nullptr; }
    };
    Ink m_ink;
    bool m_bInk = false;
    // Reads the six characters after the tag's first as RRGGBB, each a digit 0-9 or a letter A-F,
    // and keeps c's alpha.
    static Nx::Color4ub TagColour(const Nx::WString& s, uint32_t i, Nx::Color4ub c)
    {
        auto hex = [&](uint32_t k)
        {
            char16_t ch = s.CharAt(i + 1 + k);
            return uint8_t(ch <= '9' ? ch - '0' : ch - 'A' + 10);
        };
        c.r = uint8_t(hex(0) * 16 + hex(1));
        c.g = uint8_t(hex(2) * 16 + hex(3));
        c.b = uint8_t(hex(4) * 16 + hex(5));
        return c;
    }
    Nx::ITexture* m_pPage;
    Nx::String m_sName;
};

// The fixed font at another pixel size.
class SizedFont : public FixedFont
{
public:
    // Reports uSize but otherwise measures and draws exactly like FixedFont, under the name
    // "Sized".
    SizedFont(Nx::ITexture* pPage, uint32_t uSize) : FixedFont(pPage, "Sized"), m_uSize(uSize) {}
    uint32_t GetSize() const override { return m_uSize; }

private:
    uint32_t m_uSize;
};

// Sounds by name for the names the test made; instances log their making and
// their playing in the call log.
class TestSoundInstance : public Nx::ISoundInstance
{
public:
    // Only Play logs; the other calls do nothing, and the getters return fixed values.
    TestSoundInstance(Nx::ISound* pSound, CallLog* pLog) : m_pSound(pSound), m_pLog(pLog) {}
    Nx::ISound* GetSound() const override { return m_pSound; }
    bool Is3D() const override { return false; }
    bool IsPlaying() const override { return false; }
    bool IsPaused() const override { return false; }
    void Update(uint32_t) override {}
    void DestroySelf() override {}
    void Play() override { m_pLog->Add(std::string("sound.Play(") + m_pSound->GetName().c_str() + ")"); }
    void Pause(float) override {}
    void Stop(float) override {}
    void SetPosition(const Nx::Vector3f&) override {}
    void SetVolume(float, float) override {}
    void SetRepeat(bool) override {}
    void SetRange(const Nx::Vector2f&) override {}
    void SetEffect() override {}
    float GetVolume() const override { return 1; }
    bool GetRepeat() const override { return false; }
    const Nx::Vector3f& GetPosition() const override { return m_position; }
    uint32_t GetLayer() const override { return 0; }
    const Nx::Vector2f& GetRange() const override { return m_range; }
    bool GetEffect() const override { return false; }

private:
    Nx::ISound* m_pSound;
    CallLog* m_pLog;
    Nx::Vector3f m_position;
    Nx::Vector2f m_range;
};

class TestSound : public Nx::ISound
{
public:
    TestSound(const char* pcName, CallLog* pLog) : m_sName(pcName), m_pLog(pLog) {}
    const Nx::String& GetName() const override { return m_sName; }
    Nx::IAudio* GetAudio() const override { return nullptr; }
    bool IsValid() override { return true; }
    bool SetSourceData(const void*, uint32_t) override { return false; }
    // The 3D Play gives no instance and logs nothing.
    Nx::ISoundInstance* Play(const Nx::Vector3f&, uint32_t, float, bool, bool) override { return nullptr; }
    // Logs the layer, fade, loop and play flags, then makes an instance that the sound keeps for
    // its own lifetime, so the returned pointer stays valid after the call.
    Nx::ISoundInstance* Play(uint32_t uLayer, float fFade, bool bLoop, bool bPlay) override
    {
        m_pLog->Add(std::string("sound.Instance(") + m_sName.c_str() + "," + std::to_string(uLayer) + "," +
                    Fmt(fFade) + "," + (bLoop ? "1" : "0") + "," + (bPlay ? "1" : "0") + ")");
        m_instances.emplace_back(new TestSoundInstance(this, m_pLog));
        return m_instances.back().get();
    }

private:
    Nx::String m_sName;
    CallLog* m_pLog;
    std::vector<std::unique_ptr<TestSoundInstance>> m_instances;
};

// The recording audio with the sounds a test names.
class UIAudio : public FakeAudio
{
public:
    explicit UIAudio(CallLog* pLog) : FakeAudio(pLog), m_pLog(pLog) {}
    // Adding a name again replaces that name's sound.
    void AddSound(const char* pcName) { m_sounds[pcName].reset(new TestSound(pcName, m_pLog)); }
    Nx::ISound* GetSound(const Nx::String& sName, bool) override
    {
        // Lookup is exact and case-sensitive, unlike textures and fonts.
        auto it = m_sounds.find(sName.c_str());
        return it == m_sounds.end() ? nullptr : it->second.get();
    }

private:
    CallLog* m_pLog;
    std::map<std::string, std::unique_ptr<TestSound>> m_sounds;
};

NX_CLASS_NAME(CLASS_TEST_WIDGET, "Test Widget");

// Draws one quad over its rectangle with its texture; a test may hook its layout.
class TestWidget : public Nx::UIArea
{
public:
    static Nx::ClassID TypeName() { return CLASS_TEST_WIDGET; }
    Nx::ClassID GetClassID() const override { return CLASS_TEST_WIDGET; }
    bool IsOfClass(Nx::ClassID id) const override { return id == CLASS_TEST_WIDGET || UIArea::IsOfClass(id); }
    // Without a texture it asks for no queue, so tests see only their own.
    void SetDirty() override
    {
        if (m_pTexture)
            AcquireQueue(m_pTexture);
    }
    // Only a change to its own texture marks the widget dirty again.
    void OnTextureChanged(Nx::ITexture* p) override
    {
        if (p == m_pTexture)
            SetDirty();
    }
    // Without a hook the layout reports false.
    bool OnLayout(bool bChanged) override { return m_onLayout ? m_onLayout(this, bChanged) : false; }
    // Every call counts as a draw, but the quad goes only into a queue that matches the widget's
    // texture and layer.
    void DrawSelf(Nx::UIQueue* pQueue) override
    {
        ++m_uDraws;
        if (!pQueue->Matches(m_pTexture, mLayer, nullptr))
            return;
        const Nx::UIRegion& r = mRegion;
        // Alpha is rounded to the nearest byte, so a computed alpha of 0.5 gives 128.
        pQueue->AddRect(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), 0, 1, 1, 0,
                        Nx::Color4ub(255, 255, 255, uint8_t(r.mComputedAlpha * 255 + 0.5f)));
    }
    // Handles only a "Texture" key, and only once the widget has a root; any other key returns
    // false and stays unhandled.
    bool LoadProperties(const Nx::TreeNode& node) override
    {
        if (!node.Name().IsEqualNoCase("Texture") || !mRoot)
            return false;
        Nx::String s;
        node.Value().ToString(s);
        m_pTexture = mRoot->GetTexture(s);
        return true;
    }
    // Writes the texture's name only when a texture is set.
    void SaveProperties(Nx::TreeNode& node) override
    {
        if (m_pTexture)
            node.AddChild("Texture")->Value().SetString(m_pTexture->GetName());
    }
    // Through SetDirty, setting a texture also acquires its queue.
    void SetTexture(Nx::ITexture* p)
    {
        m_pTexture = p;
        SetDirty();
    }
    // Raises the value-change delegate, as widgets do from their layout.
    bool RaiseValueChange() { return FireValueChange(); }

    Nx::ITexture* m_pTexture = nullptr;
    uint32_t m_uDraws = 0;
    std::function<bool(TestWidget*, bool)> m_onLayout;
};

// The UI on the recording fakes, at a screen size, with the clock at 10 s.
struct UIBench
{
    // source(clock) points the engine clock at the manual clock. The clock is reset and advanced
    // 10 s before the UI is made, so the UI's first time is 10 s.
    explicit UIBench(int16_t w = 800, int16_t h = 600) : source(clock)
    {
        Nx::ResetClock();
        Nx::UpdateClock();
        Advance(10.0);
        ui.reset(new Nx::UI(&graphics, &audio));
        ui->RegisterWidget<TestWidget>();
        Resize(w, h);
    }
    // The UI goes first, while the fakes it uses still exist, and the clock is reset after it.
    ~UIBench()
    {
        ui.reset();
        Nx::ResetClock();
    }
    // Updating the engine clock after each step lets the UI see the new time at its next call.
    void Advance(double dSeconds)
    {
        clock.AdvanceSeconds(dSeconds);
        Nx::UpdateClock();
    }
    void Resize(int16_t w, int16_t h)
    {
        Nx::Vector2i size(w, h);
        ui->OnResize(&size);
    }
    // Lays out, then returns what Render reports.
    uint32_t Frame()
    {
        ui->Update();
        return ui->Render();
    }
    // A document from text ("//NxA" is added).
    static bool Parse(Nx::TreeNode& node, const std::string& sText)
    {
        // Adds the header line that the text needs to parse as a document.
        std::string s = "//NxA\n" + sText;
        return node.LoadDocument(reinterpret_cast<uint8_t*>(&s[0]), uint32_t(s.size()), "test");
    }
    bool LoadText(const std::string& sText)
    {
        Nx::TreeNode node;
        // Load runs only when the text parsed.
        return Parse(node, sText) && ui->Load(node);
    }
    // What the UI saves, under a node "Root", and as text (empty when the
    // text form cannot carry it).
    std::string Save(Nx::TreeNode& doc)
    {
        doc.Name() = "Root";
        ui->Save(doc);
        Nx::String sText;
        // Returns an empty string when WriteText fails, while doc still holds the saved tree.
        return doc.WriteText(sText, 0) ? std::string(sText.c_str()) : std::string();
    }
    // Input as the window gives it.
    bool Move(int16_t x, int16_t y, int16_t dx = 1, int16_t dy = 0)
    {
        // The default delta (1,0) gives every move a nonzero delta.
        Nx::Vector2i p(x, y), m(dx, dy);
        return ui->OnMouseMove(&p, &m);
    }
    bool Key(uint16_t uKey, bool bDown, int16_t x = 0, int16_t y = 0)
    {
        Nx::Vector2i p(x, y);
        return ui->OnKey(&p, uKey, bDown);
    }
    // Both the press and the release are always sent; the result is true if either was taken.
    bool Click(int16_t x, int16_t y)
    {
        bool b = Key(Nx::KEY_MOUSE_LEFT, true, x, y);
        return Key(Nx::KEY_MOUSE_LEFT, false, x, y) || b;
    }
    bool Wheel(float fSteps, int16_t x = 0, int16_t y = 0)
    {
        Nx::Vector2i p(x, y);
        return ui->OnMouseWheel(&p, fSteps);
    }
    // A top-level area or a child of the type, laid out by absolute anchors.
    template <typename T = Nx::UIArea>
    T* Make(const char* pcName, float x, float y, float w, float h, Nx::UIArea* pParent = nullptr)
    {
        // The rectangle is relative to the parent and set as absolute anchors; when no area is
        // returned the result is null and no rectangle is set.
        Nx::UIArea* p = pParent ? pParent->GetChild(T::TypeName(), pcName, false)
                                : ui->GetArea(T::TypeName(), pcName, false);
        if (p)
            p->mRegion.SetRect(x, y, w, h, true);
        return static_cast<T*>(p);
    }

    // Declared first because graphics and audio take its address when they are constructed.
    CallLog log;
    UIGraphics graphics{&log};
    UIAudio audio{&log};
    plat::ManualClock clock;
    plat::ScopedClockSource source;
    std::unique_ptr<Nx::UI> ui;
};
} // namespace NxTest
