// Scratch folders for tests, benchmarks and fuzz targets, and whole-file helpers.
#pragma once

#include <string>

namespace dvtest
{
// The folder scratch files go in: $TMPDIR when it is set, else /tmp.
std::string TempRoot();

// A fresh folder <TempRoot>/<prefix>_XXXXXX, removed with everything in it
// (read-only entries included) when the object goes, so also when a test's
// assertion leaves it early. A failed assertion of the core library ends the
// process at once: RemoveScratchFolders, called from its crash path, removes
// the folders the process still holds.
class ScratchFolder
{
public:
    explicit ScratchFolder(const char* pcPrefix = "dv_scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_sPath; }
    // Path()/rel
    std::string operator/(const std::string& rel) const { return m_sPath + "/" + rel; }

private:
    std::string m_sPath;
};

// Removes every scratch folder this process made and still holds (a forked
// child leaves its parent's alone).
void RemoveScratchFolders();

// Removes a folder and everything in it, giving folders their write bit back first.
void RemoveTree(const std::string& path);

// Writes bytes as the whole file (false when it cannot be written).
bool PutFile(const std::string& path, const std::string& bytes);
// The whole file ("" when it cannot be read).
std::string GetFile(const std::string& path);
// Makes the folder "to" (mode 0700; false when it exists) holding a copy of
// every ".tab" file of "from": a test's own game tables, started from a sample.
bool CopyTables(const std::string& from, const std::string& to);
// Whether the path names anything (a dangling link too).
bool PathExists(const std::string& path);
} // namespace dvtest
