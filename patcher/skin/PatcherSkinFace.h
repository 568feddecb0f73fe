// The patcher dialog's face in lobby mode: the skin (CPellorSkin) on its own
// window (CSkinWindow), the index rebuild's small window, and the choice of
// message boxes. Game mode, and lobby mode without a display, show nothing.
#pragma once

#include "app/PellorDlg.h"
#include "app/PatcherSkin.h"

#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>

struct PatcherFaceEnvironment
{
    // The desktop; default: plat::OpenSdlWindowSystem (null with the reason
    // when there is no display).
    std::function<std::unique_ptr<plat::WindowSystem>(std::string* psError)> fnOpenWindowSystem;
    // Installs the desktop's boxes (true) or only its clipboard (false);
    // default: plat::InstallSdlDesktopHooks.
    std::function<void(bool bMessageBoxes)> fnInstallDesktopHooks;
};

// Whether message boxes are the desktop's: with a display and the setting
// "MessageBoxes" of the configuration not 0 (the default is 0: a run that
// nobody watches, under a virtual display too, never waits for a click).
bool UseDesktopMessageBoxes(bool bDisplay);

// The skin factory of the patcher's dialog: null in game mode and without a
// display (logged), else a skin on a window of its own.
std::unique_ptr<IPatcherSkin> CreatePatcherFace(CPellorDlg& dlg, bool bLobby,
                                                const PatcherFaceEnvironment& env = PatcherFaceEnvironment());
