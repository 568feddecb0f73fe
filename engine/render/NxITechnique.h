// A named set of fixed-function render states, applied by the controller's
// SetTechnique; the scene reads its lighting and sorting to render a pass.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxString.h"

#include <cstdint>

namespace Nx
{
class TreeNode;

NX_CLASS_NAME(CLASS_TECHNIQUE, "Technique");

// Applied by the controller's SetTechnique, whose flip flag exchanges front and back culling;
// passing null there forgets the current technique.
class ITechnique
{
public:
    enum : uint8_t
    {
        LIGHTING_NONE = 0,
        LIGHTING_ONE_SIDED = 1,
        LIGHTING_TWO_SIDED = 2,
    };
    enum : uint8_t
    {
        BLENDING_NONE = 0,
        BLENDING_NORMAL = 1,
        BLENDING_ADD = 2,
        BLENDING_SUBTRACT = 3,
        BLENDING_MODULATE = 4,
    };
    // CULLING_FRONT and CULLING_BACK are the pair that the flip flag of SetTechnique exchanges;
    // CULLING_NONE is left as it is.
    enum : uint8_t
    {
        CULLING_NONE = 0,
        CULLING_FRONT = 1,
        CULLING_BACK = 2,
    };
    // The controller has no sorting state to set, so sorting reaches a pass only through the scene
    // reading GetSorting.
    enum : uint8_t
    {
        SORTING_NONE = 0,
        SORTING_FRONT_TO_BACK = 1,
        SORTING_BACK_TO_FRONT = 2,
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~ITechnique() {}
    virtual const String& GetName() const = 0;
    virtual uint32_t GetMask() const = 0;
    virtual bool GetFog() const = 0;
    virtual bool GetDepthWrite() const = 0;
    virtual bool GetDepthTest() const = 0;
    virtual bool GetColorWrite() const = 0;
    virtual bool GetAlphaTest() const = 0;
    virtual bool GetWireframe() const = 0;
    virtual uint8_t GetLighting() const = 0;
    virtual uint8_t GetBlending() const = 0;
    virtual uint8_t GetCulling() const = 0;
    virtual uint8_t GetSorting() const = 0;
    // Each setter also marks the technique serialisable.
    virtual void SetFog(bool bOn) = 0;
    virtual void SetDepthWrite(bool bOn) = 0;
    virtual void SetDepthTest(bool bOn) = 0;
    virtual void SetColorWrite(bool bOn) = 0;
    virtual void SetAlphaTest(bool bOn) = 0;
    virtual void SetWireframe(bool bOn) = 0;
    virtual void SetLighting(uint8_t uMode) = 0;
    virtual void SetBlending(uint8_t uMode) = 0;
    virtual void SetCulling(uint8_t uMode) = 0;
    virtual void SetSorting(uint8_t uMode) = 0;
    // Each setter above sets this to true, so a technique changed in code becomes serialisable.
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    // The overwrite flag is the one IGraphics::LoadSettings receives and passes on to every
    // resource's Load.
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) const = 0;
};
} // namespace Nx
