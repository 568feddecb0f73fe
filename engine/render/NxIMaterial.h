// A material: colours, glow, alpha-test threshold and one rendering method
// (shader and textures by unit) per technique it is drawn in.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class TreeNode;
class ITechnique;
class IShader;
class ITexture;

NX_CLASS_NAME(CLASS_MATERIAL, "Material");

class IMaterial
{
public:
    struct RenderingMethod
    {
        ITechnique* pTechnique = nullptr; // null marks a free entry
        IShader* pShader = nullptr;
        Array<ITexture const*> textures; // by texture unit; null: none
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IMaterial() {}
    virtual void Reset() = 0;
    virtual const String& GetName() const = 0;
    virtual const ColorPair& GetDiffuse() const = 0;
    virtual const ColorPair& GetSpecular() const = 0;
    virtual float GetGlow() const = 0;
    virtual float GetADT() const = 0;
    virtual void SetName(const String& sName) = 0;
    virtual void SetDiffuse(const ColorPair& color) = 0;
    virtual void SetSpecular(const ColorPair& color) = 0;
    virtual void SetGlow(float fGlow) = 0;
    virtual void SetADT(float fThreshold) = 0;
    virtual uint32_t GetTechniqueMask() const = 0;
    virtual Array<RenderingMethod>& GetRenderingMethods() = 0;
    virtual RenderingMethod* GetRenderingMethod(ITechnique* pTechnique, bool bCreate) = 0;
    // The method to draw with: null when the diffuse byte alpha is 0.
    virtual RenderingMethod* FindRenderingMethod(ITechnique* pTechnique) = 0;
    virtual const RenderingMethod* FindRenderingMethod(ITechnique* pTechnique) const = 0;
    virtual void RemoveRenderingMethod(ITechnique* pTechnique) = 0;
    virtual void ClearRenderingMethods() = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) const = 0;
};

NX_BITWISE_MOVABLE(IMaterial::RenderingMethod);
} // namespace Nx
