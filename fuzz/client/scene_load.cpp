// Game scene documents from untrusted bytes, as a file holds them (the text
// mark or the scrambled binary signature first), loaded by the client scene
// over a core without graphics, window, audio or UI. The load answers; a
// loaded scene names its object after the path, and its camera and lights
// are of the classes asked for; the same path loads again without reading;
// and the release leaves the core's scene empty.
#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"

#include "Utility/TUtReport.h"
#include "basic/NxLog.h"
#include "core/NxCore.h"
#include "platform/KeyFile.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{
void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

void Quiet(int, int, const char*, const char*) {}

std::string s_sFolder;
std::string s_sHome;

void RemoveFolder()
{
    std::remove((s_sFolder + "/doc").c_str());
    std::remove((s_sFolder + "/scene").c_str());
    rmdir(s_sFolder.c_str());
}

// A data folder of its own: the document beside the sample scene's files,
// which documents may name.
bool Init()
{
    Nx::LogOpen(nullptr); // no log file for the fuzzer
    TUtSetReportHook(&Quiet);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    const char* pcTemp = std::getenv("TMPDIR");
    std::string sTemplate = std::string(pcTemp && *pcTemp ? pcTemp : "/tmp") + "/scene_load_XXXXXX";
    if (!mkdtemp(&sTemplate[0]))
        __builtin_trap();
    s_sFolder = sTemplate;
    std::atexit(&RemoveFolder);
    Check(symlink(DV_SOURCE_DIR "/data/scene", (s_sFolder + "/scene").c_str()) == 0);
    char ac[4096];
    Check(getcwd(ac, sizeof ac) != nullptr);
    s_sHome = ac;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (uSize > (1u << 16))
        return 0;
    // In the data folder for this input only: the fuzzer's own paths are relative.
    Check(chdir(s_sFolder.c_str()) == 0);
    std::FILE* pFile = std::fopen("doc", "wb");
    Check(pFile != nullptr);
    Check(std::fwrite(pData, 1, uSize, pFile) == uSize);
    std::fclose(pFile);

    Nx::Core core(nullptr, nullptr, nullptr, nullptr);
    Nx::CtScene scene(&core, nullptr, nullptr);
    const bool bLoaded = scene.Load("doc");
    Check(scene.IsLoaded() == bLoaded);
    if (bLoaded)
    {
        Check(std::strcmp(scene.GetSceneFile(), "doc") == 0);
        if (Nx::DebugCamera* pCamera = scene.GetCamera())
            Check(pCamera->IsOfClass(Nx::CLASS_DEBUG_CAMERA) && pCamera->GetName() == Nx::String("docc"));
        if (Nx::PointLight* pLight = scene.GetPointLight())
            Check(pLight->IsOfClass(Nx::CLASS_POINT_LIGHT));
        if (Nx::DirectionalLight* pLight = scene.GetDirectionalLight())
            Check(pLight->IsOfClass(Nx::CLASS_DIRECTIONAL_LIGHT));
        // Game objects go where the document left room for them.
        GameObject* pObject = scene.AddObject(1, Nx::OBJECT_GAME);
        Check(!pObject || scene.FindObject(1) == pObject);
        std::remove("doc");
        Check(scene.Load("DOC"));
    }
    scene.Release();
    Check(!scene.IsLoaded() && scene.GetCamera() == nullptr && scene.GetObjects().empty());
    Check(core.GetScene()->GetChildCount() == 0);
    Check(chdir(s_sHome.c_str()) == 0);
    return 0;
}
