#include "core/NxResource.h"

#include "basic/NxFile.h"
#include "basic/NxLog.h"

namespace Nx
{
Resource::Resource(const char* pcName) : m_sName(pcName)
{
    LoadFrom(pcName);
    m_bSerializable = false;
}

bool Resource::LoadFrom(const char* pcPath)
{
    m_document.Clear();
    if (pcPath && *pcPath && !PathStaysInDataFolder(pcPath))
    {
        LogPrintf("[WARNING] Resource::LoadFrom(): \"%s\" lies outside the data folder", pcPath);
        return false;
    }
    if (!m_document.Load(pcPath))
    {
        m_document.Clear();
        return false;
    }
    SpinGuard guard(m_uSaveLock);
    m_bSerializable = true;
    m_sSource = pcPath;
    return true;
}

bool Resource::HasContent() const
{
    return m_sName.IsNotEmpty() && m_document.HasChildren();
}

bool Resource::Load(const TreeNode& entry, bool bForce)
{
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& key = *entry.ElementAt(i);
        if (key.Name().IsEqualNoCase("Source"))
        {
            // The lock is held while a loader thread runs the document or
            // another thread reads it in: replacing it then would free it
            // under that thread, and waiting could be for good (a document
            // naming its own resource). Its content is there or coming.
            if (!SpinTryLock(m_uLock))
            {
                if (bForce)
                    LogPrintf("[WARNING] Resource \"%s\" is in use: its source is not read again",
                              m_sName.c_str());
                continue;
            }
            if (!HasContent() || bForce)
            {
                String sPath;
                key.Value().ToString(sPath);
                LoadFrom(sPath.c_str());
            }
            SpinUnlock(m_uLock);
        }
        else if (key.Name().IsEqualNoCase("Serializable"))
        {
            bool b;
            if (key.Value().GetBool(b))
                SetSerializable(b);
        }
    }
    return true;
}

bool Resource::ShouldSave() const
{
    SpinGuard guard(m_uSaveLock);
    return m_bSerializable && m_sSource.IsNotEmpty();
}

bool Resource::Save(TreeNode& parent) const
{
    String sSource;
    {
        SpinGuard guard(m_uSaveLock);
        if (!m_bSerializable || m_sSource.IsEmpty())
            return true;
        sSource = m_sSource;
    }
    TreeNode* pEntry = parent.AddChild("Resource");
    pEntry->Value().SetString(m_sName);
    pEntry->AddChild("Source")->Value().SetString(sSource);
    return true;
}
} // namespace Nx
