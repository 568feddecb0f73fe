// Named locks between processes: an exclusive flock on a file named after the
// lock in the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder). The
// lock goes with the process: it is released when the object closes or the
// process ends, however it ends. The descriptor is closed on exec, so started
// programs never hold it.
#pragma once

#include <string>

namespace plat
{
class NamedLock
{
public:
    explicit NamedLock(const std::string& sName);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Takes the lock without waiting: true when held now (also when held before
    // by this object), false while another holder has it or when the lock file
    // cannot be opened (see GetError).
    bool TryLock();
    void Unlock();
    bool IsHeld() const { return m_iDescriptor >= 0; }
    // The lock file's path.
    const std::string& GetPath() const { return m_sPath; }
    // errno of the last failed open (0 after a refusal by another holder).
    int GetError() const { return m_iError; }

private:
    std::string m_sPath;
    int m_iDescriptor;
    int m_iError;
};
} // namespace plat
