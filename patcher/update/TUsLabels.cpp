/*
 * Defines each label's configuration key and built-in default, plus the lookup that prefers the
 * configured value over the default.
 */
#include "update/TUsLabels.h"

namespace TUsLabels
{
const TUsLabel Cancel{"LABEL_Cancel", "Cancel"};
const TUsLabel Play{"LABEL_Play", "Play"};
const TUsLabel Setup{"LABEL_Setup", "Setup"};
const TUsLabel WebSite{"LABEL_WebSite", "Web Site"};
const TUsLabel Rebuild{"LABEL_Rebuild", "Rebuild Idx"};
const TUsLabel EntireProgress{"LABEL_EntireProgress", "总体进度"};
const TUsLabel CurrentProgress{"LABEL_CurrentProgress", "当前进度"};
const TUsLabel IndexRebuilding{"LABEL_IndexRebuilding", "正在修复，请稍候..."};
const TUsLabel AreYouSureToStopToReBuildIdx{"LABEL_AreYouSureToStopToReBuildIdx",
                                            "Are you sure you want to rebuild file'Index ?"};
// This default is empty, so without a configured value the label shows nothing.
const TUsLabel SendBackInfo{"LABEL_SendBackInfo", ""};
const TUsLabel PatchFail{"LABEL_PatchFail", "更新失败!"};
const TUsLabel ConnectToServer{"LABEL_ConnectToServer", "连接服务器，请稍候..."};
const TUsLabel ServerOffLine{"LABEL_ServerOffLine", "服务器忙，请稍候再试..."};
const TUsLabel PatchFinished{"LABEL_PatchFinished", "Patch Finished."};
const TUsLabel VersionMotMatch{"LABEL_VersionMotMatch", "Version not match."};
const TUsLabel YouHaveBeenDisconnect{"LABEL_YouHaveBeenDisconnect", "You have been disconnect..."};
const TUsLabel DataTransmitError{"LABEL_DataTransmitError", "Data transmit error !"};
const TUsLabel NotNewPatchFileInServer{"LABEL_NotNewPatchFileInServer", "No new patch files in server"};
const TUsLabel ReceiveUnExpectFile_{"LABEL_ReceiveUnExpectFile_", "Receiving an Unexpect file - "};
const TUsLabel CanNotOpenFile_{"LABEL_CanNotOpenFile_", "Can't open file - "};
const TUsLabel CanNotWriteFile_{"LABEL_CanNotWriteFile_", "Can't write file - "};
const TUsLabel CanNotWriteToDisk{"LABEL_CanNotWriteToDisk", "Can't write received data to disk"};
const TUsLabel CanNotReadConfigFile_{"LABEL_CanNotReadConfigFile_", "Can't read config file - "};
const TUsLabel CanNotExecuteLauncher{"LABEL_CanNotExecuteLauncher", "Can't execute launcher"};
const TUsLabel CanNotExecuteGameAP{"LABEL_CanNotExecuteGameAP", "Can't execute Game AP"};
// The receiving key has two defaults, one for special files and one for planned files. It is kept
// as bare strings rather than a TUsLabel, and each caller passes its own default to TUsGetLabel.
const char* const ReceivingKey = "LABEL_Receiving_";
const char* const ReceivingSpecialDefault = "Receiving - ";
const char* const ReceivingPlannedDefault = "接收 - ";
} // namespace TUsLabels

TUtString TUsGetLabel(const TUtConfiguration* pConfig, const char* pcKey, const char* pcDefault)
{
    // A null configuration and a missing key both fall back to the default. A key that is present
    // wins even when its value is empty, because only a null pointer selects the default.
    const TUtString* pValue = pConfig ? pConfig->GetValue(pcKey) : nullptr;
    return pValue ? *pValue : TUtString(pcDefault);
}
