// The engine core's documents: every key of a core section, saving and the
// file forms, the registries and their release, and background execution on
// loader threads (held at known points by the gate clock).
#include "CoreLoadSupport.h"

#include "core/NxResource.h"
#include "render/NxIMaterial.h"
#include "scene/NxCamera.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxModelTemplate.h"
#include "scene/NxSkeleton.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::String;
using Nx::TreeNode;

namespace
{
class CoreLoadThreads : public CoreLoadFixture
{
protected:
    bool Has(const std::string& sEntry)
    {
        const std::vector<std::string> v = m_entries.Entries();
        return std::find(v.begin(), v.end(), sEntry) != v.end();
    }
    std::vector<std::string> Executed()
    {
        std::vector<std::string> v;
        for (const String& s : m_pCore->GetExecutedNames())
            v.push_back(s.c_str());
        return v;
    }
};

const char* const kTriangle = "\t\tVertices = Float3[]\n\t\t{\n\t\t\t0 0 0\n\t\t\t1 0 0\n\t\t\t0 1 0\n\t\t}\n"
                              "\t\tTriangles = UShort[]\n\t\t{\n\t\t\t0 1 2\n\t\t}\n";
} // namespace

// Loads one document that holds every key a core section takes, with a Serializable = false in the
// middle and a nested Core after it, then checks where each entry landed.
TEST_F(CoreLoadThreads, EveryKeyOfACoreSection)
{
    // src.cs gives the Resource entries a source to read, and job.cs is the executed document;
    // each run of job records one "Ran" entry, so counting "Ran" counts loader runs.
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    WriteDoc("job.cs", "Root\n{\n\tRan = 1\n}\n");
    MakeCore();
    const std::string sDoc = std::string("Root\n{\n"
                                         "\tWindow\n\t{\n\t\tTitle = \"w\"\n\t}\n"
                                         "\tGraphics\n\t{\n\t\tMaterial = \"mat\"\n\t}\n"
                                         "\tUI\n\t{\n\t}\n"
                                         "\tScene\n\t{\n\t}\n"
                                         "\tMesh = \"tri\"\n\t{\n") +
                             kTriangle +
                             "\t}\n"
                             "\tSkeleton = \"body\"\n\t{\n\t\tBone = 0\n\t}\n"
                             "\tResource = \"kept\"\n\t{\n\t\tSource = \"src\"\n\t}\n"
                             "\tModel Template = \"shape\"\n\t{\n\t\tLayer = 3\n\t}\n"
                             "\tModel = \"later\"\n"
                             "\tExecute = \"job\"\n"
                             "\tSleep = \"soon\"\n"
                             "\tSleep = 7\n"
                             "\tCustom = 1\n"
                             "\tSerializable = false\n"
                             "\tResource = \"hidden\"\n\t{\n\t\tSource = \"src\"\n\t}\n"
                             "\tModel Template = \"quiet\"\n"
                             "\tExecute = \"job\"\n"
                             "\tCore\n\t{\n\t\tResource = \"nested\"\n\t\t{\n\t\t\tSource = \"src\"\n\t\t}\n"
                             "\t\tExecute = \"job\"\n\t}\n"
                             "}\n";
    // The Sleep added here becomes the document's last child and carries a UInt value rather than
    // parsed text; it is the day-long sleep that the check below expects to be cut to 60000.
    std::unique_ptr<TreeNode> pDoc = Doc(sDoc.c_str());
    pDoc->AddChild("Sleep")->Value().SetUInt(4000000000u);
    m_clock.Open(); // long sleeps pass
    // The false argument leaves reloads unforced; AResourceInUseKeepsItsDocument passes true to
    // force them.
    ASSERT_TRUE(m_pCore->Load(*pDoc, false));

    // Window and UI each record one load, and the Graphics section creates material "mat" on the
    // fake graphics.
    EXPECT_EQ(1u, m_window.m_loads.size());
    EXPECT_EQ(1u, m_ui.m_loads.size());
    EXPECT_NE(nullptr, m_graphics.GetMaterial("mat", false));
    // The mesh was declared as "tri" but is found as "TRI", so registry names match regardless of
    // case; the false second argument looks up without creating.
    Nx::Mesh* pMesh = m_pCore->GetMesh("TRI", false);
    ASSERT_NE(nullptr, pMesh);
    EXPECT_EQ(1u, pMesh->GetPrimitiveCount());
    ASSERT_NE(nullptr, m_pCore->GetSkeleton("body", false));
    EXPECT_EQ(1u, m_pCore->GetSkeleton("body", false)->GetBones().Count());
    // The template keeps its Layer and points back at the core that loaded it.
    EXPECT_EQ(3, m_pCore->GetModelTemplate("shape", false)->GetLayer());
    EXPECT_EQ(m_pCore.get(), m_pCore->GetModelTemplate("shape", false)->GetCore());

    // Serializable false reaches the resources, templates and executed names after it only.
    EXPECT_TRUE(m_pCore->GetResource("kept", false)->IsSerializable());
    EXPECT_FALSE(m_pCore->GetResource("hidden", false)->IsSerializable());
    EXPECT_FALSE(m_pCore->GetModelTemplate("quiet", false)->IsSerializable());
    // A nested section starts again at true.
    EXPECT_TRUE(m_pCore->GetResource("nested", false)->IsSerializable());
    // There are three Execute = "job" entries, but only two names are recorded: the top-level one
    // before Serializable = false and the one in the nested Core, which starts serializable again.
    EXPECT_EQ((std::vector<std::string>{"job", "job"}), Executed());

    // A String sleeps not at all; only unknown keys reach the hook ("Model" is known).
    EXPECT_EQ(1u, m_clock.CountSleeps(7));
    EXPECT_EQ(1u, m_clock.CountSleeps(60000)); // days are cut to a minute
    // Executed documents run on loader threads, so the test waits until one has recorded "Ran"
    // instead of reading at once.
    EXPECT_TRUE(m_entries.WaitFor("Ran"));
    // Custom is unknown to the core and reaches the entry hook, while Model is handled by the core
    // and never does.
    EXPECT_TRUE(Has("Custom"));
    EXPECT_FALSE(Has("Model"));

    // An empty name yields null even when the second argument asks for creation.
    EXPECT_EQ(nullptr, m_pCore->GetResource("", true));
    EXPECT_EQ(nullptr, m_pCore->GetMesh("", true));
    EXPECT_EQ(nullptr, m_pCore->GetSkeleton("", true));
    EXPECT_EQ(nullptr, m_pCore->GetModelTemplate("", true));
    EXPECT_EQ(nullptr, m_pCore->GetMesh("absent", false));
    m_pCore.reset(); // waits for the three loaders
    // The loader count is static on Nx::Core, so it falls back to zero only after every loader of
    // this core has finished.
    EXPECT_EQ(0, Nx::Core::GetLoaderCount());
    const std::vector<std::string> entries = m_entries.Entries();
    // Three runs counted although only two names were recorded: the unlisted Execute after
    // Serializable = false still ran.
    EXPECT_EQ(3, std::count(entries.begin(), entries.end(), "Ran"));
}

// A section that fails makes Load return false; the entries before it stay loaded, and none after
// it are applied.
TEST_F(CoreLoadThreads, AFailingSectionStopsTheLoadWithTheEarlierEntriesApplied)
{
    // Not initialised: its settings cannot load.
    RecordedGraphics idle(&m_log);
    // Case 0 fails a Graphics section on uninitialised graphics. Case 1 fails a Window load
    // because m_bLoads is false. Case 2 fails the same Window inside a nested Core, which fails
    // the outer load too.
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        SCOPED_TRACE(iCase);
        m_window.m_bLoads = iCase == 0;
        // Each case builds a fresh core, and case 0 hands it the idle graphics in place of
        // m_graphics.
        MakeCore(iCase == 0 ? static_cast<Nx::IGraphics*>(&idle) : &m_graphics);
        const char* pcFailing = iCase == 0 ? "\tGraphics\n\t{\n\t}\n"
                                : iCase == 1
                                    ? "\tWindow\n\t{\n\t}\n"
                                    : "\tCore\n\t{\n\t\tWindow\n\t\t{\n\t\t}\n\t}\n"; // stops its parent
        const std::string sDoc = std::string("Root\n{\n\tMesh = \"before\"\n") + pcFailing +
                                 "\tMesh = \"after\"\n\tCustom = 1\n}\n";
        // In every case, "before" exists, while neither "after" nor the Custom hook entry is
        // reached.
        EXPECT_FALSE(m_pCore->Load(*Doc(sDoc.c_str()), false));
        EXPECT_NE(nullptr, m_pCore->GetMesh("before", false));
        EXPECT_EQ(nullptr, m_pCore->GetMesh("after", false));
        EXPECT_FALSE(Has("Custom"));
        // Resetting here empties the registries, so no case sees meshes left by the previous one.
        m_pCore.reset();
    }
}

TEST_F(CoreLoadThreads, SavedCoreSectionIsGoldenAndWrittenOnlyWithResourcesOrExecutedNames)
{
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    MakeCore();
    // A template that would save itself does not make a core section.
    ASSERT_TRUE(m_pCore->Load(
        *Doc("Root\n{\n\tModel Template = \"base\"\n"
             "\tModel Template = \"derived\"\n\t{\n\t\tSource = \"base\"\n\t\tLayer = 2\n\t}\n}\n"),
        false));
    // Only "derived" has a body, yet saving with nothing else loaded adds no Core child.
    TreeNode empty;
    ASSERT_TRUE(m_pCore->Save(empty));
    EXPECT_EQ(nullptr, empty.FindChild("Core"));

    // "unsaved" has no body, so it is left out of the golden text, while the Execute name "src" is
    // written.
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tResource = \"res\"\n\t{\n\t\tSource = \"src\"\n\t}\n"
                                   "\tResource = \"unsaved\"\n"
                                   "\tExecute = \"src\"\n}\n"),
                              false));
    TreeNode root;
    // Save adds its section as a child of the given node; the root is named so the tree reads like
    // a loaded document.
    root.Name() = "Root";
    ASSERT_TRUE(m_pCore->Save(root));
    ASSERT_NE(nullptr, root.FindChild("Core"));
    // In the golden text, resources come first, then executed names, then templates, with a blank
    // line after each resource and each executed name. "base", having no body, is not written.
    EXPECT_EQ("Core\n{\n"
              "\tResource = \"res\"\n\t{\n\t\tSource = \"src\"\n\t}\n\n"
              "\tExecute = \"src\"\n\n"
              "\tModel Template = \"derived\"\n\t{\n\t\tSource = \"base\"\n\t\tLayer = 2\n\t}\n"
              "}\n",
              Text(*root.FindChild("Core")));
    m_pCore.reset();
}

TEST_F(CoreLoadThreads, FilesAreTextOrBinaryByExtensionAndFoundByTheDocumentLookup)
{
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    MakeCore();
    ASSERT_TRUE(
        m_pCore->Load(*Doc("Root\n{\n\tResource = \"res\"\n\t{\n\t\tSource = \"src\"\n\t}\n}\n"), false));
    // ".cs" and ".TXT" are written as text that starts with "//NxA", so the extension check
    // ignores case; ".bcs" is written without that header.
    ASSERT_TRUE(m_pCore->SaveFile("text.cs"));
    ASSERT_TRUE(m_pCore->SaveFile("also.TXT"));
    ASSERT_TRUE(m_pCore->SaveFile("packed.bcs"));
    EXPECT_EQ("//NxA", ReadFile("text.cs").substr(0, 5));
    EXPECT_EQ("//NxA", ReadFile("also.TXT").substr(0, 5));
    EXPECT_NE("//NxA", ReadFile("packed.bcs").substr(0, 5));
    // SaveFile returns false when the file cannot be created, as with a missing folder.
    EXPECT_FALSE(m_pCore->SaveFile("no/such/folder/doc.cs"));

    // The path, path + ".bcs", stem + ".bcs", path + ".cs", stem + ".cs".
    for (const char* pcPath : {"text.cs", "packed", "packed.x", "text", "text.y"})
    {
        // Each path reaches a file through a different step of the lookup. "text.cs" is found as
        // given. "packed" becomes packed.bcs. "packed.x" becomes stem plus ".bcs". "text" becomes
        // text.cs. "text.y" becomes stem plus ".cs".
        SCOPED_TRACE(pcPath);
        // Release empties the registries first, so the resource found afterwards must have come
        // from the loaded file.
        m_pCore->Release();
        ASSERT_TRUE(m_pCore->LoadFile(pcPath));
        ASSERT_NE(nullptr, m_pCore->GetResource("res", false));
        EXPECT_STREQ("src", m_pCore->GetResource("res", false)->GetSource().c_str());
    }
    // None of the five candidate names exists for "missing", so LoadFile fails.
    EXPECT_FALSE(m_pCore->LoadFile("missing"));
}

TEST_F(CoreLoadThreads, ReleaseRunsInOrderUnderTheMeshLock)
{
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    // While Release calls the UI's Clear, the probe records whether the mesh registry's spin lock
    // is held and how many meshes remain.
    struct LockProbe : LoadUI
    {
        using LoadUI::LoadUI;
        Nx::Core* pCore = nullptr;
        bool bMeshLockHeld = false;
        uint32_t uMeshesLeft = 0;
        void Clear() override
        {
            Nx::LockWord& word = pCore->GetMeshes().LockWordRef();
            // A failed try means another holder has the lock. A successful try took it, so it is
            // given back at once to leave the state unchanged.
            bMeshLockHeld = !Nx::SpinTryLock(word);
            if (!bMeshLockHeld)
                Nx::SpinUnlock(word);
            uMeshesLeft = pCore->GetMeshes().Count();
            LoadUI::Clear();
        }
    } ui(&m_log);
    FakeAudio audio(&m_log);
    // The core is built by hand so that the probe stands in as its UI; pCore is set before any
    // Release can call Clear.
    m_pCore.reset(new Nx::Core(&m_window, &m_graphics, &audio, &ui));
    ui.pCore = m_pCore.get();
    const std::string sDoc = std::string("Root\n{\n\tMesh = \"tri\"\n\t{\n") + kTriangle +
                             "\t}\n\tSkeleton = \"s\"\n\tModel Template = \"t\"\n"
                             "\tResource = \"r\"\n\t{\n\t\tSource = \"src\"\n\t}\n}\n";
    ASSERT_TRUE(m_pCore->Load(*Doc(sDoc.c_str()), false));
    m_log.Clear();
    m_pCore->Release();
    // The UI is cleared before audio, and graphics resources go last.
    EXPECT_EQ((std::vector<std::string>{"ui.Clear", "audio.Release", "graphics.ReleaseResources"}),
              m_log.Calls());
    EXPECT_TRUE(ui.bMeshLockHeld);
    // One mesh is still registered while the UI clears, so meshes are released after the UI under
    // the same lock.
    EXPECT_EQ(1u, ui.uMeshesLeft);
    // A capacity of zero shows that the registries' storage is freed, not just emptied.
    EXPECT_EQ(0u, m_pCore->GetMeshes().Capacity());
    EXPECT_EQ(0u, m_pCore->GetSkeletons().Capacity());
    EXPECT_EQ(0u, m_pCore->GetModelTemplates().Capacity());
    EXPECT_EQ(0u, m_pCore->GetResources().Capacity());
    // After Release the mesh lock is free again.
    EXPECT_TRUE(Nx::SpinTryLock(m_pCore->GetMeshes().LockWordRef()));
    Nx::SpinUnlock(m_pCore->GetMeshes().LockWordRef());
    // Released registries fill again.
    EXPECT_NE(nullptr, m_pCore->GetMesh("again", true));
    m_pCore.reset();
}

TEST_F(CoreLoadThreads, LoadResourceEntriesSkipsEmptyKeys)
{
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    MakeCore();
    TreeNode node;
    // The unnamed child has a valid Source but is skipped, leaving only "named" in the registry.
    node.AddChild("")->AddChild("Source")->Value().SetString("src");
    node.AddChild("named")->AddChild("Source")->Value().SetString("src");
    m_pCore->LoadResourceEntries(node);
    ASSERT_EQ(1u, m_pCore->GetResources().Count());
    EXPECT_TRUE(m_pCore->GetResource("named", false)->HasContent());
}

// Held, as while a loader thread runs it, the resource keeps its document
// even when a reload is forced; once free it is read anew.
TEST_F(CoreLoadThreads, AResourceInUseKeepsItsDocument)
{
    // The two sources differ in their first entry, A or B, which shows which document the resource
    // holds.
    WriteDoc("first.cs", "Root\n{\n\tA = 1\n}\n");
    WriteDoc("second.cs", "Root\n{\n\tB = 1\n}\n");
    MakeCore();
    const char* const kSecond = "Root\n{\n\tResource = \"r\"\n\t{\n\t\tSource = \"second\"\n\t}\n}\n";
    ASSERT_TRUE(
        m_pCore->Load(*Doc("Root\n{\n\tResource = \"r\"\n\t{\n\t\tSource = \"first\"\n\t}\n}\n"), false));
    Nx::Resource* pResource = m_pCore->GetResource("r", false);
    ASSERT_NE(nullptr, pResource);
    // Locking the resource mimics a loader thread holding it.
    pResource->Lock();
    // A forced reload while the resource is locked keeps source "first" and its document, and logs
    // that the source is not read again.
    ASSERT_TRUE(m_pCore->Load(*Doc(kSecond), true));
    pResource->Unlock();
    EXPECT_STREQ("first", pResource->GetSource().c_str());
    EXPECT_EQ("A", std::string(pResource->GetDocument().ElementAt(0)->Name().c_str()));
    EXPECT_NE(m_capture.Text().find("Resource \"r\" is in use: its source is not read again"),
              std::string::npos);

    // Once unlocked, the same forced reload switches to "second" and reads B.
    ASSERT_TRUE(m_pCore->Load(*Doc(kSecond), true));
    EXPECT_STREQ("second", pResource->GetSource().c_str());
    EXPECT_EQ("B", std::string(pResource->GetDocument().ElementAt(0)->Name().c_str()));
}

// ---- background execution ----

TEST_F(CoreLoadThreads, ExecuteWithoutContentStartsNothing)
{
    // "nowhere" names no source file, so Execute starts no loader and records no name.
    MakeCore();
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"nowhere\"\n}\n"), false));
    EXPECT_EQ(0, Nx::Core::GetLoaderCount());
    EXPECT_TRUE(Executed().empty());
    // ExecuteAsync refuses both a null resource and one without content.
    EXPECT_FALSE(m_pCore->ExecuteAsync(nullptr));
    EXPECT_FALSE(m_pCore->ExecuteAsync(m_pCore->GetResource("nowhere", false)));
}

TEST_F(CoreLoadThreads, AnExecutedDocumentRunsWhileFramesGoOnAndTheCoreWaitsForIt)
{
    WriteDoc("slow.cs", "Root\n{\n\tSleep = 200\n\tDone = 1\n}\n");
    MakeCore();
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"slow\"\n}\n"), false));
    // The gate clock holds the loader at its 200 ms sleep, so the checks below run while it is
    // known to be blocked.
    ASSERT_TRUE(m_clock.WaitForSleep(200));
    EXPECT_EQ(1, Nx::Core::GetLoaderCount());
    // Frames keep returning true while the loader waits, and Done is not yet recorded.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_pCore->Frame(nullptr));
    EXPECT_FALSE(Has("Done"));
    m_clock.Open();
    // Destroying the core after opening the gate waits for the loader, so Done is recorded by the
    // time reset returns.
    m_pCore.reset();
    EXPECT_TRUE(Has("Done"));
    EXPECT_EQ(0, Nx::Core::GetLoaderCount());
}

TEST_F(CoreLoadThreads, TwoExecutesOfOneNameTakeTurnsOnTheResourceLock)
{
    WriteDoc("pair.cs", "Root\n{\n\tBegin = 1\n\tSleep = 150\n\tEnd = 1\n}\n");
    MakeCore();
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"pair\"\n\tExecute = \"pair\"\n}\n"), false));
    // Both Execute entries record their name even though they share one resource.
    EXPECT_EQ((std::vector<std::string>{"pair", "pair"}), Executed());
    // The first run is held at its sleep, and opening the gate lets both sleeps pass.
    ASSERT_TRUE(m_clock.WaitForSleep(150));
    m_clock.Open();
    m_pCore.reset();
    // Begin and End never interleave: the second run starts only after the first has released the
    // resource lock.
    EXPECT_EQ((std::vector<std::string>{"Begin", "End", "Begin", "End"}), m_entries.Entries());
}

TEST_F(CoreLoadThreads, ADocumentThatExecutesItselfRunsOnce)
{
    // self executes itself. ping executes pong through a nested Core, and pong executes ping and
    // self.
    WriteDoc("self.cs", "Root\n{\n\tSelf = 1\n\tExecute = \"self\"\n}\n");
    WriteDoc("ping.cs", "Root\n{\n\tPing = 1\n\tCore\n\t{\n\t\tExecute = \"pong\"\n\t}\n}\n");
    WriteDoc("pong.cs", "Root\n{\n\tPong = 1\n\tExecute = \"ping\"\n\tExecute = \"self\"\n}\n");
    MakeCore();
    // self runs Self and refuses its own Execute. ping runs Ping, then pong runs Pong, which
    // refuses ping (already in its chain) and starts self, which runs Self again.
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"self\"\n\tExecute = \"ping\"\n}\n"), false));
    m_pCore.reset();
    std::vector<std::string> entries = m_entries.Entries();
    // Loader threads finish in no fixed order, so the entries are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    // pong may start "self" afresh: it is not in pong's chain.
    EXPECT_EQ((std::vector<std::string>{"Ping", "Pong", "Self", "Self"}), entries);
    const std::string sLog = m_capture.Text();
    EXPECT_NE(sLog.find("\"self\" would execute itself again"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("\"ping\" would execute itself again"), std::string::npos) << sLog;
}

TEST_F(CoreLoadThreads, LoadersQueueWindowGraphicsAndUIForTheNextUpdate)
{
    WriteDoc("setup.cs", "Root\n{\n\tWindow\n\t{\n\t}\n\tGraphics\n\t{\n\t\tMaterial = \"queued\"\n\t}\n"
                         "\tUI\n\t{\n\t}\n\tDone = 1\n}\n");
    m_window.m_bLoads = false; // a queued failure no longer stops the loader's document
    MakeCore();
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"setup\"\n}\n"), false));
    // Done is recorded although the queued Window load will fail.
    ASSERT_TRUE(m_entries.WaitFor("Done"));
    // Nothing queued is applied on the loader thread: no Window or UI load, no material, and three
    // queued entries for Window, Graphics and UI.
    EXPECT_TRUE(m_window.m_loads.empty());
    EXPECT_TRUE(m_ui.m_loads.empty());
    EXPECT_EQ(nullptr, m_graphics.GetMaterial("queued", false));
    EXPECT_EQ(3u, m_pCore->GetQueuedEntryCount());

    // Update applies the queue and still returns true although the Window entry fails; both
    // failures and applications are logged.
    EXPECT_TRUE(m_pCore->Update());
    EXPECT_EQ(0u, m_pCore->GetQueuedEntryCount());
    // The loads are recorded with the calling thread's id, so queued entries run on the core's own
    // thread.
    EXPECT_EQ(std::vector<uint32_t>{Nx::GetThreadId()}, m_window.m_loads);
    EXPECT_EQ(std::vector<uint32_t>{Nx::GetThreadId()}, m_ui.m_loads);
    EXPECT_NE(nullptr, m_graphics.GetMaterial("queued", false));
    const std::string sLog = m_capture.Text();
    EXPECT_NE(sLog.find("applying the \"Graphics\" entry a loader queued"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("the queued \"Window\" entry failed to load"), std::string::npos) << sLog;
}

namespace
{
// Two loader threads fill the same registries while the core's own thread
// runs frames and looks the entries up.
TEST_F(CoreLoadThreads, LoadersFillTheRegistriesWhileFramesRun)
{
    WriteDoc("src.cs", "Root\n{\n\tA = 1\n}\n");
    // The two documents differ only in their Model Instance name, so both loaders fill the same
    // mesh, skeleton, resource, template and model names.
    for (const char* pcName : {"left", "right"})
    {
        const std::string sDoc =
            std::string("Root\n{\n\tMesh = \"tri\"\n\t{\n") + kTriangle +
            "\t}\n\tSkeleton = \"body\"\n\t{\n\t\tBone = 0\n\t\tAnimation = \"wave\"\n\t\t{\n\t\t\tFrames = "
            "1 4\n\t\t\tLooping = true\n\t\t}\n\t}\n"
            "\tResource = \"kept\"\n\t{\n\t\tSource = \"src\"\n\t}\n"
            "\tModel Template = \"shape\"\n\t{\n\t\tLayer = 3\n\t\tLimb = \"body\"\n\t\t{\n\t\t\tMesh = "
            "\"tri\"\n\t\t\tMaterial = \"mat\"\n\t\t}\n\t}\n"
            "\tModel = \"thing\"\n\t{\n\t\tSource = \"shape\"\n\t\tLimb = \"arm\"\n\t\t{\n\t\t\tMesh = "
            "\"tri\"\n\t\t\tMaterial = \"mat2\"\n\t\t}\n\t}\n"
            "\tScene\n\t{\n\t\tModel Instance = \"" +
            pcName + "\"\n\t\t{\n\t\t\tModel = \"thing\"\n\t\t}\n\t}\n\tDone = 1\n}\n";
        WriteDoc((std::string(pcName) + ".cs").c_str(), sDoc.c_str());
    }
    MakeCore();
    Nx::Camera camera;
    ASSERT_TRUE(m_pCore->Load(*Doc("Root\n{\n\tExecute = \"left\"\n\tExecute = \"right\"\n}\n"), false));
    // The loop runs frames, lookups and saves on this thread until both loaders finish; the 100000
    // cap keeps a stuck loader from hanging the test, and the check after the loop then fails.
    for (int i = 0; i < 100000 && Nx::Core::GetLoaderCount() > 0; ++i)
    {
        ASSERT_TRUE(m_pCore->Frame(&camera));
        m_pCore->GetMesh("tri", false);
        m_pCore->GetModelTemplate("shape", false);
        ASSERT_TRUE(m_pCore->SaveFile("saved.cs"));
    }
    ASSERT_EQ(0, Nx::Core::GetLoaderCount());
    // One entry of each name, loaded whole.
    EXPECT_EQ(1u, m_pCore->GetMeshes().Count());
    EXPECT_EQ(1u, m_pCore->GetMesh("tri", false)->GetPrimitiveCount());
    EXPECT_EQ(3, m_pCore->GetModelTemplate("shape", false)->GetLayer());
    EXPECT_EQ(1u, m_pCore->GetModelTemplate("shape", false)->GetLimbs().Count());
    // The model's Source resolves to the registered template "shape".
    EXPECT_EQ(m_pCore->GetModelTemplate("shape", false), m_pCore->GetModel("thing", false)->GetSource());
    EXPECT_TRUE(m_pCore->GetResource("kept", false)->HasContent());
    const std::vector<std::string> entries = m_entries.Entries();
    // Two Done entries show that both documents ran to their end.
    EXPECT_EQ(2, std::count(entries.begin(), entries.end(), std::string("Done")));
}
} // namespace
