/*
 * Flat functions that expose CtUISystem, CtUIRoom and CtUIChat calls to callers that pass the
 * object as self. self is used without a check, so it must be non-null, except in
 * CtUISystem_CopyUILayout, which ignores it. For finds and adds, a null name is passed on as an
 * empty string. A null path, chat text, area or action makes the call answer false or do nothing
 * before it reaches the UI system. Integer text ids and colours from the caller are converted to
 * uint32_t.
 */
#include "lobbyui/UIBindings.h"

namespace Nx
{
namespace
{
// Maps a null name to an empty string, so the UI system never receives a null name.
const char* UIBindingName(const char* pcName)
{
    return pcName ? pcName : "";
}
} // namespace

bool CtUISystem_LoadLayout(CtUISystem* self, const char* pcPath)
{
    // A null path answers false without loading anything.
    return pcPath && self->LoadLayout(pcPath);
}

UIArea* CtUISystem_FindArea(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    // The parent is passed through as given, null included. What a null parent searches is up to
    // the UI system.
    return self->FindArea(pParent, UIBindingName(pcName));
}
UIFrame* CtUISystem_FindFrame(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindFrame(pParent, UIBindingName(pcName));
}
UIWindow* CtUISystem_FindWindow(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindWindow(pParent, UIBindingName(pcName));
}
UIButton* CtUISystem_FindButton(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindButton(pParent, UIBindingName(pcName));
}
UILabel* CtUISystem_FindLabel(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindLabel(pParent, UIBindingName(pcName));
}
UIInput* CtUISystem_FindInput(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindInput(pParent, UIBindingName(pcName));
}
UITextArea* CtUISystem_FindTextArea(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindTextArea(pParent, UIBindingName(pcName));
}
UISlider* CtUISystem_FindSlider(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindSlider(pParent, UIBindingName(pcName));
}
UISubPicture* CtUISystem_FindSubPicture(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindSubPicture(pParent, UIBindingName(pcName));
}
UICheckbox* CtUISystem_FindCheckbox(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindCheckbox(pParent, UIBindingName(pcName));
}
UIPicture* CtUISystem_FindPicture(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindPicture(pParent, UIBindingName(pcName));
}
UIMovieClip* CtUISystem_FindMovieClip(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->FindMovieClip(pParent, UIBindingName(pcName));
}

// Adds use the same name mapping as finds, so a null name becomes an empty name.
UIArea* CtUISystem_AddArea(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddArea(pParent, UIBindingName(pcName));
}
UIFrame* CtUISystem_AddFrame(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddFrame(pParent, UIBindingName(pcName));
}
UIWindow* CtUISystem_AddWindow(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddWindow(pParent, UIBindingName(pcName));
}
UIButton* CtUISystem_AddButton(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddButton(pParent, UIBindingName(pcName));
}
UILabel* CtUISystem_AddLabel(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddLabel(pParent, UIBindingName(pcName));
}
UIInput* CtUISystem_AddInput(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddInput(pParent, UIBindingName(pcName));
}
UITextArea* CtUISystem_AddTextArea(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddTextArea(pParent, UIBindingName(pcName));
}
UISubPicture* CtUISystem_AddSubPicture(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddSubPicture(pParent, UIBindingName(pcName));
}
UICheckbox* CtUISystem_AddCheckbox(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddCheckbox(pParent, UIBindingName(pcName));
}
UIPicture* CtUISystem_AddPicture(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddPicture(pParent, UIBindingName(pcName));
}
UIMovieClip* CtUISystem_AddMovieClip(CtUISystem* self, UIArea* pParent, const char* pcName)
{
    return self->AddMovieClip(pParent, UIBindingName(pcName));
}

bool CtUISystem_CopyUILayout(CtUISystem*, UIArea* pTarget, UIArea* pSource)
{
    // This is a static copy. Both areas must be non-null, or false is returned without copying.
    return pTarget && pSource && CtUISystem::CopyUILayout(pTarget, pSource);
}

IFont* CtUISystem_GetFont(CtUISystem* self, const char* pcName)
{
    // Font and skin names are wrapped in UIScriptText before the lookup, unlike area names, which
    // go through the null-to-empty mapping.
    return self->GetFont(UIScriptText(pcName));
}

IFont* CtUISystem_GetDefaultFont(CtUISystem* self)
{
    return self->GetDefaultFont();
}

Vector2i& CtUISystem_GetMousePos(CtUISystem* self)
{
    // Returns a reference to the system's own mouse position, so a write through it changes the
    // stored point.
    return self->mMouse;
}

UISkin* CtUISystem_GetSkin(CtUISystem* self, const char* pcName)
{
    return self->GetSkin(UIScriptText(pcName));
}

void CtUISystem_ActionListener(CtUISystem* self, UIArea* pArea, const char* pcAction)
{
    // A null area or action drops the call.
    if (pArea && pcAction)
        self->ActionListener(pArea, pcAction);
}

CtUIRoom* CtUISystem_GetUIRoom(CtUISystem* self)
{
    return self->GetUIRoom();
}

CtUIChat* CtUISystem_GetUIChat(CtUISystem* self)
{
    return self->GetUIChat();
}

bool CtUISystem_OpenProgress(CtUISystem* self, int iTextID, const char* pcLayout, bool bPassThrough)
{
    CtUIProgress* pProgress = self->GetProgress();
    // False when the UI system has no progress window. Otherwise the answer is whatever Open
    // returns.
    return pProgress && pProgress->Open(uint32_t(iTextID), pcLayout, bPassThrough);
}

void CtUISystem_CloseProgress(CtUISystem* self)
{
    self->CloseProgress(0);
}

CtUIFriend* CtUIRoom_GetUIFriend(CtUIRoom* self)
{
    return self->GetFriend();
}
CtUIItemBag* CtUIRoom_GetItemBag(CtUIRoom* self)
{
    return self->GetItemBag();
}
CtUIMarket* CtUIRoom_GetMarket(CtUIRoom* self)
{
    return self->GetMarket();
}
CtUIBank* CtUIRoom_GetBank(CtUIRoom* self)
{
    return self->GetBank();
}
CtUIMail* CtUIRoom_GetMail(CtUIRoom* self)
{
    return self->GetMail();
}

void CtUIChat_AddGeneralParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour)
{
    // The int colour is converted to uint32_t, which keeps its bit pattern for negative values as
    // well.
    self->AddGeneralParagraph(pcText, pFont, uint32_t(iColour));
}
void CtUIChat_AddRegionParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour)
{
    self->AddRegionParagraph(pcText, pFont, uint32_t(iColour));
}
void CtUIChat_AddDeskParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour)
{
    self->AddDeskParagraph(pcText, pFont, uint32_t(iColour));
}
void CtUIChat_AddSpeakerParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour)
{
    self->AddSpeakerParagraph(pcText, pFont, uint32_t(iColour));
}

bool CtUIChat_SendChatMsg(CtUIChat* self, const char* pcText)
{
    // A null text answers false without sending.
    return pcText && self->SendChatMsg(pcText);
}

void CtUIChat_SetChatChannel(CtUIChat* self, const char* pcName)
{
    // A null channel name becomes an empty string.
    self->SetChatChannel(pcName ? pcName : "");
}
} // namespace Nx
