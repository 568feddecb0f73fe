// The UI root as the engine core sees it: it sees every input event first,
// is updated and rendered once per frame after the scene, and reads and
// writes the "UI" part of an engine document.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxEventReceiver.h"
#include "basic/NxVector.h"
#include "render/NxUIVertex.h"

#include <cstdint>

namespace Nx
{
class TreeNode;

NX_CLASS_NAME(CLASS_UI, "UI");

class IUI : public IEventReceiver
{
public:
    // One corner of a UI quad; quads are four consecutive vertices.
    typedef UIVertex Vertex;

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    // Per-frame UI work: layouts, the tooltip.
    virtual void Update() = 0;
    // Draws every top-level tree and the tooltip; the number drawn.
    virtual uint32_t Render() = 0;
    // True when Render would draw now exactly what its last call drew (the
    // same buffers and textures in the same order, none to be rebuilt, none
    // through a shader). The default never says so.
    virtual bool IsUnchangedSinceRender() { return false; }
    // Forgets hover, focus and capture and deletes every area: the UI is empty.
    virtual void Clear() = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node) = 0;
    virtual bool Save(TreeNode& parent) = 0;
};
} // namespace Nx
