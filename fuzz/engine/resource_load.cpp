// Resource entries of a property document, as a core document read from the
// data brings them: the bytes are a text document body; each "Resource" entry
// names a resource (its name is read as a document) and its "Source" children
// name documents to read into it, with and without force. The data folder is
// the current folder of the run; a document beside it ("Outside") and one
// above a sub-folder must never be read, and a resource's source is always
// a name that was given and loaded, or the old one.
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxResource.h"
#include "testkit/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

void WriteDocument(const std::string& sPath, const char* pcKey)
{
    Nx::TreeNode doc;
    doc.Name() = "Root";
    doc.AddChild(pcKey)->Value().SetInt(1);
    Check(doc.Save(sPath.c_str(), false));
}

// The run's own folder and the data folder, as open handles for fchdir.
int g_iRunFolder = -1;
int g_iDataFolder = -1;

// <tmp>/outside.cs and the data folder <tmp>/data with "a" and "sub/b"; it is
// the current folder while an input runs (libFuzzer keeps its own paths).
bool Init()
{
    Nx::LogOpen(nullptr);
    static dvtest::ScratchFolder s_root("dv_fuzz_resource"); // removed when the run ends
    const std::string sRoot = s_root.Path();
    Check(!sRoot.empty());
    WriteDocument(sRoot + "/outside.cs", "Outside");
    Check(mkdir((sRoot + "/data").c_str(), 0700) == 0 && mkdir((sRoot + "/data/sub").c_str(), 0700) == 0);
    WriteDocument(sRoot + "/data/a.cs", "A");
    WriteDocument(sRoot + "/data/sub/b.cs", "B");
    g_iRunFolder = open(".", O_RDONLY | O_DIRECTORY);
    g_iDataFolder = open((sRoot + "/data").c_str(), O_RDONLY | O_DIRECTORY);
    Check(g_iRunFolder >= 0 && g_iDataFolder >= 0);
    return true;
}

void CheckInside(const Nx::Resource& r)
{
    Check(!r.GetDocument().FindChild("Outside"));
    if (r.HasContent())
        Check(r.GetSource().IsNotEmpty() || r.GetName().IsNotEmpty());
}

void LoadEntry(const Nx::TreeNode& entry, bool bForce)
{
    Nx::String sName;
    entry.Value().ToString(sName);
    Nx::Resource r(sName.c_str());
    CheckInside(r);
    Check(!r.IsSerializable() && !r.ShouldSave());
    const Nx::String sOld = r.GetSource();
    Check(r.Load(entry, bForce));
    CheckInside(r);
    // The source changes only to one of the entry's "Source" values.
    if (!(r.GetSource() == sOld))
    {
        bool bGiven = false;
        for (uint32_t i = 0; i < entry.Count() && !bGiven; ++i)
        {
            Nx::String sSource;
            entry.ElementAt(i)->Value().ToString(sSource);
            bGiven = entry.ElementAt(i)->Name().IsEqualNoCase("Source") && sSource == r.GetSource();
        }
        Check(bGiven);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (uSize > (1u << 16))
        return 0;
    Nx::TreeNode doc;
    if (!doc.LoadFromMemory(pData, uint32_t(uSize), false))
        return 0;
    Check(fchdir(g_iDataFolder) == 0);
    // The entries at the top and one level down (a core section).
    for (uint32_t i = 0; i < doc.Count(); ++i)
    {
        const Nx::TreeNode& top = *doc.ElementAt(i);
        if (top.Name().IsEqualNoCase("Resource"))
        {
            LoadEntry(top, false);
            LoadEntry(top, true);
        }
        for (uint32_t j = 0; j < top.Count(); ++j)
            if (top.ElementAt(j)->Name().IsEqualNoCase("Resource"))
                LoadEntry(*top.ElementAt(j), true);
    }
    Check(fchdir(g_iRunFolder) == 0);
    return 0;
}
