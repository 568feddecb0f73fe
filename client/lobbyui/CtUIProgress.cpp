/*
 * Shows and hides the progress panel through the owner UI system. Open reads the layout only when
 * no frame is held or the path has changed, hooks the frame's key and pointer input, and shows it
 * in front. Close either hides the frame or forgets the widgets, so that the next Open reads the
 * layout again. The pass-through flag set at each Open decides whether the hooks keep the input.
 */
#include "lobbyui/CtUIProgress.h"

#include "base/Settings.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"

namespace Nx
{
bool CtUIProgress::Open(uint32_t uTextID, const char* pcLayout, bool bPassThrough)
{
    const std::string sPath = pcLayout ? std::string(pcLayout) : Pathes::Instance().ui + "progress";
    if (!m_pFrame || sPath != m_sPath)
    {
        if (!m_pOwner->LoadLayout(sPath.c_str()))
            return false;
        // The frame's name is the path's last part after either kind of slash: "ui/progress" gives
        // "progress", and a path without a slash is used whole.
        const size_t uSlash = sPath.find_last_of("/\\");
        const std::string sName = uSlash == std::string::npos ? sPath : sPath.substr(uSlash + 1);
        m_pFrame = FindAreaOfKind<UIFrame>(m_pOwner, sName.c_str());
        if (!m_pFrame)
            return false;
        m_pFrame->mOnKey = fastdelegate::MakeDelegate(this, &CtUIProgress::OnKey);
        m_pFrame->mOnMouseMove = fastdelegate::MakeDelegate(this, &CtUIProgress::OnMouseMove);
        m_pCaption = FindChildOfKind<UILabel>(m_pFrame, "progress_lb");
        m_pAnimation = FindChildOfKind<UIMovieClip>(m_pFrame, "progress_mc");
        // The path is stored only once the frame is found, so a failed load is tried again at the
        // next Open.
        m_sPath = sPath;
    }
    if (m_pCaption)
        m_pCaption->SetText(m_pOwner->GetText(uTextID));
    if (m_pAnimation)
        m_pAnimation->Start();
    m_bPassThrough = bPassThrough;
    m_pFrame->Show(0.0f);
    m_pOwner->BringToFront(m_pFrame);
    return true;
}

void CtUIProgress::Update(uint32_t uTextID)
{
    if (m_pFrame && m_pCaption)
        m_pCaption->SetText(m_pOwner->GetText(uTextID));
}

void CtUIProgress::Close(bool bForget)
{
    if (bForget)
    {
        m_pFrame = nullptr;
        m_pCaption = nullptr;
        m_pAnimation = nullptr;
        return;
    }
    if (!m_pFrame)
        return;
    if (m_pAnimation)
        m_pAnimation->Stop();
    m_pFrame->Hide(0.0f);
}

bool CtUIProgress::OnKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    // True marks the key as handled, so the frame keeps it unless pass-through was asked.
    return !m_bPassThrough;
}

bool CtUIProgress::OnMouseMove(UIArea*, const Vector2i*, const Vector2i*)
{
    return !m_bPassThrough;
}
} // namespace Nx
