// Names of objects that processes share (named locks, shared memory). A name
// space taken from the environment variable DV_IPC_NAMESPACE is put in front of
// every name, so that concurrent test processes never meet each other's objects;
// programs started from such a process inherit it.
#pragma once

#include <string>

namespace plat
{
// The name space (empty unless the variable is set) followed by name.
std::string IpcName(const std::string& sName);
} // namespace plat
