/*
 * Holds a property document read from a path, refusing paths that could leave the data folder, and
 * reads and writes its own Source key inside a scene document.
 */
#include "scene/NxResource.h"

#include "basic/NxLog.h"

#include <cstring>

namespace Nx
{
bool PathStaysInDataFolder(const char* pcPath)
{
    // Rooted paths are refused, and so is any path containing a colon.
    if (pcPath[0] == '/' || pcPath[0] == '\\' || std::strchr(pcPath, ':'))
        return false;
    for (const char* pc = pcPath; *pc;)
    {
        // Splits at either kind of slash. Example: "a/../b" yields the parts "a", "..", "b" and is
        // refused, while "a/..b" is accepted.
        const size_t uPart = std::strcspn(pc, "/\\");
        if (uPart == 2 && pc[0] == '.' && pc[1] == '.')
            return false;
        pc += uPart;
        if (*pc)
            ++pc;
    }
    return true;
}

Resource::Resource(const char* pcName) : m_sName(pcName)
{
    LoadFrom(pcName);
    // Set after LoadFrom, so even a successful load leaves a constructed resource not
    // serializable.
    m_bSerializable = false;
}

bool Resource::LoadFrom(const char* pcPath)
{
    m_document.Clear();
    // A null or empty path skips the check and goes straight to the document loader.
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
            // A resource that already has content keeps its document unless bForce is set.
            if (HasContent() && !bForce)
                continue;
            String sPath;
            key.Value().ToString(sPath);
            LoadFrom(sPath.c_str());
        }
        else if (key.Name().IsEqualNoCase("Serializable"))
        {
            bool b;
            if (key.Value().GetBool(b))
                m_bSerializable = b;
        }
    }
    return true;
}

bool Resource::Save(TreeNode& parent) const
{
    // Having nothing to save still counts as success.
    if (!ShouldSave())
        return true;
    TreeNode* pEntry = parent.AddChild("Resource");
    pEntry->Value().SetString(m_sName);
    pEntry->AddChild("Source")->Value().SetString(m_sSource);
    return true;
}
} // namespace Nx
