// The progress panel: a frame with a caption ("progress_lb") and an
// animation ("progress_mc"), shown while the client waits. Its layout is the
// UI folder's "progress" unless a path is given, and the frame is the one
// named as the path's last part. A frame that does not let input pass
// through answers every key and pointer move that reaches it.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>
#include <string>

namespace Nx
{
class CtUISystem;
class UIArea;
class UIFrame;
class UILabel;
class UIMovieClip;

class CtUIProgress
{
public:
    explicit CtUIProgress(CtUISystem* pOwner) : m_pOwner(pOwner) {}
    CtUIProgress(const CtUIProgress&) = delete;
    CtUIProgress& operator=(const CtUIProgress&) = delete;

    // Loads the layout when it is not the one held (false when it cannot be
    // read or lacks the frame), then shows the caption of the text id.
    bool Open(uint32_t uTextID, const char* pcLayout, bool bPassThrough);
    void Update(uint32_t uTextID);
    // bForget drops the widgets (the layout is read again at the next open);
    // otherwise the frame is hidden at once.
    void Close(bool bForget);

    UIFrame* GetFrame() const { return m_pFrame; }
    UILabel* GetCaption() const { return m_pCaption; }
    UIMovieClip* GetAnimation() const { return m_pAnimation; }
    const std::string& GetLayoutPath() const { return m_sPath; }

private:
    bool OnKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnMouseMove(UIArea* pArea, const Vector2i* pPosition, const Vector2i* pMovement);

    CtUISystem* m_pOwner;
    UIFrame* m_pFrame = nullptr;
    UILabel* m_pCaption = nullptr;
    UIMovieClip* m_pAnimation = nullptr;
    std::string m_sPath;
    bool m_bPassThrough = false;
};
} // namespace Nx
