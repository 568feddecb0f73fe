// Animations of the GUI toolkit: sprites whose region moves through frames
// over time, from rows of one image, the frames of an animated GIF, or a list
// of frames made one by one.
#pragma once

#include "gui/hgeSprite.h"

#include <cstdint>
#include <vector>

// Frames laid out in rows in one image, the first at the constructor's region.
class hgeAnimation : public hgeSprite
{
public:
    hgeAnimation(GuiTexture* pTexture, int nFrames, float fFps, float x, float y, float w, float h);

    bool IsAnimation() const override { return true; }
    void Play() override { _Play(); }
    void Update(float fDeltaTime) override;
    void SetPlayMode(int nMode) override { _SetPlayMode(nMode); }
    void SetFrame(int n) override;
    float GetLength() const override;
};

// The frames of an animated GIF with their own delays.
class hgeGifAnimation : public hgeSprite
{
public:
    hgeGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h);

    bool IsAnimation() const override { return true; }
    void Play() override { _Play(); }
    void Update(float fDeltaTime) override;
    void SetPlayMode(int nMode) override { _SetPlayMode(nMode); }
    void SetFrame(int n) override;
    float GetLength() const override;

    // Milliseconds (the file's hundredths x 10).
    int GetFrameDelay(int nFrame) const;
    bool FrameChanged() const { return m_bFrameChanged; }

private:
    std::vector<int> m_delays;
    bool m_bFrameChanged = false;
};

// A list of separately made frames with their own delays. Frames can only be
// added through SpriteAddFrame, which adds none, so it never shows a frame.
class hgeDiyAnimation : public hgeSprite
{
public:
    hgeDiyAnimation();

    bool IsAnimation() const override { return true; }
    void Play() override { _Play(); }
    void Update(float fDeltaTime) override;
    void SetPlayMode(int nMode) override { _SetPlayMode(nMode); }
    void SetFrame(int n) override;
    float GetLength() const override { return 0.0f; }

    // Adds nothing (see the class comment).
    void AddFrame(GuiTexture* pTexture, float x, float y, float w, float h, int nDelay) {}

private:
    bool _HasFrames() const
    {
        return nFrames >= 2 && (int)m_frames.size() == nFrames && (int)m_delays.size() == nFrames;
    }
    bool m_bFrameChanged = false;
    std::vector<hgeQuad> m_frames;
    std::vector<uint16_t> m_delays;
};
