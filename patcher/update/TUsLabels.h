// The user-visible texts of the patcher: each is looked up by its key in the
// patcher's configuration, with a built-in default.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

struct TUsLabel
{
    const char* pcKey;
    const char* pcDefault;
};

// The labels with one default. "LABEL_Receiving_" has two (the special files and
// the planned files), so its callers name their default themselves.
namespace TUsLabels
{
extern const TUsLabel Cancel, Play, Setup, WebSite, Rebuild, EntireProgress, CurrentProgress, IndexRebuilding,
    AreYouSureToStopToReBuildIdx, SendBackInfo, PatchFail, ConnectToServer, ServerOffLine, PatchFinished,
    VersionMotMatch, YouHaveBeenDisconnect, DataTransmitError, NotNewPatchFileInServer, ReceiveUnExpectFile_,
    CanNotOpenFile_, CanNotWriteFile_, CanNotWriteToDisk, CanNotReadConfigFile_, CanNotExecuteLauncher,
    CanNotExecuteGameAP;
extern const char* const ReceivingKey;
extern const char* const ReceivingSpecialDefault;
extern const char* const ReceivingPlannedDefault;
} // namespace TUsLabels

// The key's value in the configuration (null: none loaded), else the default.
TUtString TUsGetLabel(const TUtConfiguration* pConfig, const char* pcKey, const char* pcDefault);
inline TUtString TUsGetLabel(const TUtConfiguration* pConfig, const TUsLabel& label)
{
    return TUsGetLabel(pConfig, label.pcKey, label.pcDefault);
}
