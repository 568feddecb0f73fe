// A named property document kept by the engine core: read from the file of its
// name, or from the "Source" of a "Resource" entry in a core document.
#pragma once

#include "basic/NxLock.h"
#include "basic/NxString.h"
#include "basic/NxTreeNode.h"

namespace Nx
{
class Resource
{
public:
    // Reads the document of that name; a resource read from its own file is
    // not written back, whatever the outcome.
    explicit Resource(const char* pcName);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Empties the document and reads it from the path (the document lookup
    // tries the document extensions too). On failure the document stays empty
    // and the source unchanged; on success the resource is serializable. A path
    // that leaves the data folder (absolute, with a drive or a ".." part) is
    // refused with a log line: names and sources come from documents.
    bool LoadFrom(const char* pcPath);
    // A name and at least one entry in the document.
    bool HasContent() const;
    // The children of a "Resource" entry, in order: "Source" (skipped when the
    // resource has content, unless forced) and "Serializable". Always true.
    bool Load(const TreeNode& entry, bool bForce);
    bool ShouldSave() const;
    // Appends "Resource" = name with its "Source" when the resource is saved. Always true.
    bool Save(TreeNode& parent) const;

    const String& GetName() const { return m_sName; }
    // The core's own thread only (a loader may be setting it).
    const String& GetSource() const { return m_sSource; }
    TreeNode& GetDocument() { return m_document; }
    const TreeNode& GetDocument() const { return m_document; }
    bool IsSerializable() const
    {
        SpinGuard guard(m_uSaveLock);
        return m_bSerializable;
    }
    void SetSerializable(bool bSerializable)
    {
        SpinGuard guard(m_uSaveLock);
        m_bSerializable = bSerializable;
    }

    // Held by the core's background loader while it runs the document, and
    // by Load while it reads the source in.
    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }

private:
    String m_sName;
    String m_sSource;
    TreeNode m_document;
    bool m_bSerializable = false;
    LockWord m_uLock = 0;
    // Guards the source and the flag, which a save on the core's thread reads
    // while a loader thread may set them.
    mutable LockWord m_uSaveLock = 0;
};
} // namespace Nx
