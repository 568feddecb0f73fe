// The face of the patcher's dialog. The dialog is a model (controls, timers,
// commands); a skin shows it. The dialog asks its skin factory for one once it
// knows the mode: game mode shows nothing, and without a skin nothing is shown
// either. Every call has an empty default.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

#include "platform/Clock.h"

#include <cstdint>

class CMD5LogMFCDlg;

class IPatcherSkin
{
public:
    virtual ~IPatcherSkin() = default;

    // Builds the widgets from the program's configuration (keys of the skin),
    // then shows the checking label and hides the progress widgets.
    virtual void BuildSkin(const TUtConfiguration& config) {}
    virtual void ShowCheckingLabel(bool bShow) {}
    virtual void ShowProgressWidgets(bool bShow) {}
    // Percentages 0..100 and the text of the file in transfer.
    virtual void UpdateSkinProgress(int iTotalPercent, int iFilePercent, const TUtString& sFileText) {}
    // The window needs painting (the next wait paints it).
    virtual void Invalidate() {}
    // Paints now.
    virtual void Paint() {}
    // The index rebuild window: shown before the rebuild, hidden after; its text
    // and percent are in the model (which can also name a progress observer).
    virtual void ShowRebuild(CMD5LogMFCDlg& rebuild, bool bShow) {}
    // The dialog waits here until its next timer is due: a windowed skin handles
    // its events meanwhile (handing commands to CPellorDlg::OnCommand, a close
    // as IDCANCEL) and may return early. The default sleeps.
    virtual void Wait(uint32_t uMilliseconds) { plat::SleepMilliseconds(uMilliseconds); }
};
