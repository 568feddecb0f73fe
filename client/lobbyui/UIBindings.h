// What the UI script package reaches beyond the widgets' and panels' own
// functions: the conversions of script strings (nil is an empty text) and
// packed colours, the members scripts read and write directly, the typed
// panels of the room, and the calls the UI system leaves unchecked made
// harmless for a nil argument. Plus the open function of the generated
// package.
#pragma once

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIProgress.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUISystem.h"

#include "basic/NxString.h"
#include "basic/NxVector.h"
#include "font/NxIFont.h"
#include "ui/NxUIArea.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIRegion.h"
#include "ui/NxUISkin.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cstdint>

struct lua_State;

namespace Nx
{
// A script's text as an engine string; nil is empty.
inline String UIScriptText(const char* pcText)
{
    return String(pcText ? pcText : "");
}
// A packed 0xBBGGRR colour, red in the lowest byte, each byte over 255.
inline Vector3f UIPackedColour(uint32_t uColour)
{
    return Vector3f(float(uColour & 0xFF) / 255.0f, float((uColour >> 8) & 0xFF) / 255.0f,
                    float((uColour >> 16) & 0xFF) / 255.0f);
}
inline Vector3f UIColour(const Color3f& colour)
{
    return Vector3f(colour.r, colour.g, colour.b);
}

// Skins.
inline void UISkin_SetName(UISkin* self, const char* pcName)
{
    self->SetName(UIScriptText(pcName));
}
inline UIFace* UISkin_GetFace(UISkin* self, const char* pcName)
{
    return self->GetFace(UIScriptText(pcName), true);
}

// Areas: the region is the area's own, not the one it lays children out in.
inline int UIArea_GetLayer(UIArea* self)
{
    return int(self->GetLayer());
}
inline void UIArea_SetLayer(UIArea* self, int iLayer, bool bRedraw)
{
    self->SetLayer(uint32_t(iLayer), bRedraw);
}
inline UIRegion* UIArea_GetRegion(UIArea* self)
{
    return &self->mRegion;
}
inline void UIArea_GetRect(UIArea* self, float& rfLeft, float& rfTop, float& rfWidth, float& rfHeight)
{
    self->GetRect(rfLeft, rfTop, rfWidth, rfHeight);
}
inline UIArea* UIArea_FindChild(UIArea* self, const Vector2i& point)
{
    return self->HitTest(point);
}

// Buttons: their caption is their label's.
inline void UIButton_SetColor(UIButton* self, const Color3f& colour)
{
    self->mLabel.SetColor(UIColour(colour));
}
inline void UIButton_SetText(UIButton* self, const char* pcText)
{
    self->SetText(UIScriptText(pcText));
}
inline void UIButton_SetFont(UIButton* self, IFont* pFont)
{
    self->mLabel.SetFont(pFont);
}
inline void UIButton_SetAlignment(UIButton* self, int iAlignment)
{
    self->mLabel.SetAlignment(int8_t(iAlignment));
}

// Labels.
inline void UILabel_SetText(UILabel* self, const char* pcText)
{
    self->SetText(UIScriptText(pcText));
}
inline void UILabel_SetPackedColor(UILabel* self, unsigned int uColour)
{
    self->SetColor(UIPackedColour(uColour));
}
// The alpha byte is not a text colour's.
inline void UILabel_SetByteColor(UILabel* self, const Color4ub& colour)
{
    self->SetColor(Vector3f(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f));
}
inline void UILabel_SetColor(UILabel* self, const Color3f& colour)
{
    self->SetColor(UIColour(colour));
}
inline void UILabel_SetAlignment(UILabel* self, int iAlignment)
{
    self->SetAlignment(int8_t(iAlignment));
}

inline void UISlider_SetColor(UISlider* self, const Color3f& colour)
{
    self->SetColor(UIColour(colour));
}

// Fonts: the size is a byte (300 is 44).
inline const char* IFont_GetName(IFont* self)
{
    return self->GetName().c_str();
}
inline bool IFont_Load(IFont* self, const char* pcFile, int iSize)
{
    return self->Load(UIScriptText(pcFile), uint8_t(iSize));
}

// Inputs: the text is the editable line's.
inline void UIInput_SetText(UIInput* self, const char* pcText)
{
    self->SetText(UIScriptText(pcText));
}
inline const char* UIInput_GetText(UIInput* self)
{
    return self->GetText().c_str();
}
inline void UIInput_AddToHistory(UIInput* self, const char* pcText)
{
    self->AddToHistory(UIScriptText(pcText));
}

inline void UITextArea_AddParagraph(UITextArea* self, const char* pcText, IFont* pFont, const Color3f& colour,
                                    bool bShadow)
{
    self->AddParagraph(UIScriptText(pcText), pFont, UIColour(colour), bShadow);
}

// Pictures and sub-pictures.
inline void UIImage_Set(UIImageBase* self, UISkin* pSkin, const char* pcFace, bool bRedraw)
{
    self->Set(pSkin, UIScriptText(pcFace), bRedraw);
}
inline void UIImage_SetFace(UIImageBase* self, const char* pcFace, bool bRedraw)
{
    self->SetFace(UIScriptText(pcFace), bRedraw);
}
inline const ITexture* UIPicture_GetTexture(UIPicture* self)
{
    return self->GetTexture();
}

// Movie clips: the setters of one member store it and nothing else.
inline const char* UIMovieClip_GetSource(UIMovieClip* self)
{
    return self->mSource.c_str();
}
inline const Vector2i& UIMovieClip_GetDimension(UIMovieClip* self)
{
    return self->mDimension;
}
inline unsigned int UIMovieClip_GetFrame(UIMovieClip* self)
{
    return self->mFrameCount;
}
inline float UIMovieClip_GetInterval(UIMovieClip* self)
{
    return self->mInterval;
}
inline bool UIMovieClip_GetLooping(UIMovieClip* self)
{
    return self->mLoop;
}
inline bool UIMovieClip_GetReverse(UIMovieClip* self)
{
    return self->mReverse;
}
inline const ITexture* UIMovieClip_GetTexture(UIMovieClip* self)
{
    return self->mTexture;
}
inline void UIMovieClip_SetSource(UIMovieClip* self, const char* pcSource)
{
    self->SetSource(UIScriptText(pcSource));
}
inline void UIMovieClip_SetDimension(UIMovieClip* self, const Vector2i& dimension)
{
    self->mDimension = dimension;
}
inline void UIMovieClip_SetFrame(UIMovieClip* self, unsigned int uFrames)
{
    self->mFrameCount = uFrames;
}
inline void UIMovieClip_SetInterval(UIMovieClip* self, float fInterval)
{
    self->mInterval = fInterval;
}
inline void UIMovieClip_SetLooping(UIMovieClip* self, bool bOn)
{
    self->mLoop = bOn;
}
inline void UIMovieClip_SetReverse(UIMovieClip* self, bool bOn)
{
    self->mReverse = bOn;
}
// A first frame below 1 counts as 1, as one past the frame count does.
inline void UIMovieClip_Start(UIMovieClip* self, int iFirst)
{
    self->Start(iFirst < 1 ? 1u : uint32_t(iFirst));
}

// The UI system: a nil name is an empty one, a nil parent the root.
bool CtUISystem_LoadLayout(CtUISystem* self, const char* pcPath);
UIArea* CtUISystem_FindArea(CtUISystem* self, UIArea* pParent, const char* pcName);
UIFrame* CtUISystem_FindFrame(CtUISystem* self, UIArea* pParent, const char* pcName);
UIWindow* CtUISystem_FindWindow(CtUISystem* self, UIArea* pParent, const char* pcName);
UIButton* CtUISystem_FindButton(CtUISystem* self, UIArea* pParent, const char* pcName);
UILabel* CtUISystem_FindLabel(CtUISystem* self, UIArea* pParent, const char* pcName);
UIInput* CtUISystem_FindInput(CtUISystem* self, UIArea* pParent, const char* pcName);
UITextArea* CtUISystem_FindTextArea(CtUISystem* self, UIArea* pParent, const char* pcName);
UISlider* CtUISystem_FindSlider(CtUISystem* self, UIArea* pParent, const char* pcName);
UISubPicture* CtUISystem_FindSubPicture(CtUISystem* self, UIArea* pParent, const char* pcName);
UICheckbox* CtUISystem_FindCheckbox(CtUISystem* self, UIArea* pParent, const char* pcName);
UIPicture* CtUISystem_FindPicture(CtUISystem* self, UIArea* pParent, const char* pcName);
UIMovieClip* CtUISystem_FindMovieClip(CtUISystem* self, UIArea* pParent, const char* pcName);
UIArea* CtUISystem_AddArea(CtUISystem* self, UIArea* pParent, const char* pcName);
UIFrame* CtUISystem_AddFrame(CtUISystem* self, UIArea* pParent, const char* pcName);
UIWindow* CtUISystem_AddWindow(CtUISystem* self, UIArea* pParent, const char* pcName);
UIButton* CtUISystem_AddButton(CtUISystem* self, UIArea* pParent, const char* pcName);
UILabel* CtUISystem_AddLabel(CtUISystem* self, UIArea* pParent, const char* pcName);
UIInput* CtUISystem_AddInput(CtUISystem* self, UIArea* pParent, const char* pcName);
UITextArea* CtUISystem_AddTextArea(CtUISystem* self, UIArea* pParent, const char* pcName);
UISubPicture* CtUISystem_AddSubPicture(CtUISystem* self, UIArea* pParent, const char* pcName);
UICheckbox* CtUISystem_AddCheckbox(CtUISystem* self, UIArea* pParent, const char* pcName);
UIPicture* CtUISystem_AddPicture(CtUISystem* self, UIArea* pParent, const char* pcName);
UIMovieClip* CtUISystem_AddMovieClip(CtUISystem* self, UIArea* pParent, const char* pcName);
bool CtUISystem_CopyUILayout(CtUISystem* self, UIArea* pTarget, UIArea* pSource);
IFont* CtUISystem_GetFont(CtUISystem* self, const char* pcName);
IFont* CtUISystem_GetDefaultFont(CtUISystem* self);
// The root's own record: it follows the mouse.
Vector2i& CtUISystem_GetMousePos(CtUISystem* self);
UISkin* CtUISystem_GetSkin(CtUISystem* self, const char* pcName);
// A nil widget or action binds nothing and logs nothing.
void CtUISystem_ActionListener(CtUISystem* self, UIArea* pArea, const char* pcAction);
CtUIRoom* CtUISystem_GetUIRoom(CtUISystem* self);
CtUIChat* CtUISystem_GetUIChat(CtUISystem* self);
bool CtUISystem_OpenProgress(CtUISystem* self, int iTextID, const char* pcLayout, bool bPassThrough);
void CtUISystem_CloseProgress(CtUISystem* self);

// The room's panels of each kind; null when the slot holds none of it.
CtUIFriend* CtUIRoom_GetUIFriend(CtUIRoom* self);
CtUIItemBag* CtUIRoom_GetItemBag(CtUIRoom* self);
CtUIMarket* CtUIRoom_GetMarket(CtUIRoom* self);
CtUIBank* CtUIRoom_GetBank(CtUIRoom* self);
CtUIMail* CtUIRoom_GetMail(CtUIRoom* self);

// Chat: the colour is a signed number taken as its 32 bits.
void CtUIChat_AddGeneralParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour);
void CtUIChat_AddRegionParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour);
void CtUIChat_AddDeskParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour);
void CtUIChat_AddSpeakerParagraph(CtUIChat* self, const char* pcText, IFont* pFont, int iColour);
// Nil sends nothing.
bool CtUIChat_SendChatMsg(CtUIChat* self, const char* pcText);
void CtUIChat_SetChatChannel(CtUIChat* self, const char* pcName);
} // namespace Nx

int tolua_UIPackage_open(lua_State* L);
int luaopen_UIPackage(lua_State* L);
