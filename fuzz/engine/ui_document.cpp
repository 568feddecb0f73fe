// UI documents from untrusted bytes: the whole input goes through the
// file-level read into a UI root, which lays the trees out at two screen
// sizes and renders them, with one widget of every registered type added.
// Every visible area keeps finite edges; what the root saves reads back to a
// root that saves the same document.
#include "basic/NxByteBuffer.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "platform/KeyFile.h"
#include "ui/NxUI.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

bool Init()
{
    Nx::LogOpen(nullptr);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    return true;
}

void CheckEdges(Nx::UIArea* pArea)
{
    const Nx::UIRegion& r = pArea->mRegion;
    if (r.IsVisible())
        for (float f : r.mRect)
            Check(std::isfinite(f));
    for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
        if (Nx::UIArea* pChild = pArea->GetChildAt(i))
            CheckEdges(pChild);
}

void Frame(Nx::UI& ui, int16_t w, int16_t h)
{
    Nx::Vector2i size(w, h), point(w / 2, h / 2), move(1, 1);
    ui.OnResize(&size);
    ui.Update();
    ui.Render();
    ui.OnMouseMove(&point, &move);
    ui.OnKey(&point, 240, true);
    ui.OnChar(0x4E2D);
    ui.OnKey(&point, 240, false);
    ui.Update();
    ui.Render();
    for (uint32_t i = 0; i < ui.GetAreaCount(); ++i)
        CheckEdges(ui.GetAreaAt(i));
}

std::vector<uint8_t> Saved(Nx::UI& ui)
{
    Nx::TreeNode root;
    root.Name() = "Root";
    ui.Save(root);
    Nx::ByteBuffer buffer;
    Check(root.WriteBinary(buffer));
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (uSize > (1u << 16))
        return 0;
    std::vector<uint8_t> bytes(pData, pData + uSize);
    Nx::TreeNode node;
    if (!node.LoadDocument(bytes.data(), uint32_t(bytes.size()), "fuzz"))
        return 0;
    Nx::UI ui(nullptr, nullptr);
    ui.Load(node);

    // Save, Load, Save: the same document.
    Nx::TreeNode first;
    first.Name() = "Root";
    ui.Save(first);
    const std::vector<uint8_t> saved = Saved(ui);
    Nx::UI again(nullptr, nullptr);
    again.Load(first);
    Check(Saved(again) == saved);

    for (uint32_t i = 0; i < ui.GetWidgetTypeCount(); ++i)
    {
        Nx::UIArea* pArea = ui.GetArea(ui.GetWidgetTypeName(i).c_str(), "fuzz widget", false);
        if (pArea)
            pArea->mRegion.SetRect(10, 10, 200, 100, true);
    }
    Frame(ui, 800, 600);
    Frame(ui, 1, 1);
    return 0;
}
