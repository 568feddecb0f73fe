/*
 * Puts the DV_IPC_NAMESPACE environment value, when set, in front of a shared-object name.
 */
#include "platform/IpcName.h"

#include <cstdlib>

namespace plat
{
std::string IpcName(const std::string& sName)
{
    const char* pcSpace = std::getenv("DV_IPC_NAMESPACE");
    return pcSpace ? std::string(pcSpace) + sName : sName;
}
} // namespace plat
