// The string values that the system once read from the machine's registry
// live in a key/value file of the install instead:
//
//   # comment (also ';')
//   [SOFTWARE\Some\Key]
//   ValueName = text up to the end of the line
//
// Key paths accept '\' and '/' alike and, like value names, ignore letter
// case; blanks around names and values are dropped.
#pragma once

#include <string>

namespace plat
{
// The file read by ReadRegistryString; "config/registry.cfg" of the current
// folder (the install folder) unless set.
void SetRegistryFile(const std::string& path);
std::string GetRegistryFile();

// Largest file that is read; a longer one is refused as not ours.
const long REGISTRY_FILE_LIMIT = 1 << 20;

// Looks valueName up under subKey in the registry file. False when the file,
// the key or the value is missing; out is then left unchanged.
bool ReadRegistryString(const char* subKey, const char* valueName, std::string& out);

// The same over the text of such a file.
bool FindRegistryValue(const std::string& text, const char* subKey, const char* valueName, std::string& out);
} // namespace plat
