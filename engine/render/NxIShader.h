// A named GLSL program pair with one linked program per light count, and the
// uniforms its users register with a provider for their current values.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxClass.h"
#include "basic/NxString.h"

#include <cstdint>

namespace Nx
{
class TreeNode;

NX_CLASS_NAME(CLASS_SHADER, "Shader");

// What a uniform's provider fills. Type codes: 0 nothing; 1 to 4 floats, 9 a
// 3x3 and 16 a 4x4 matrix in the payload; 33 to 36 arrays of 1 to 4 floats,
// 41 of 3x3 and 48 of 4x4 matrices, and 64 of integers, at the pointer.
struct UniformValue
{
    float afPayload[16];
    uint8_t uType;
    const void* pElements; // pointer-sized: it holds an address
    uint32_t uCount;
};

class IShader
{
public:
    typedef fastdelegate::FastDelegate<void(const String&, UniformValue&)> UniformProvider;

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IShader() {}
    virtual const String& GetName() const = 0;
    virtual void Release() = 0;
    // Either source text is non-empty.
    virtual bool IsValid() const = 0;
    // Makes the program for that many lights current.
    virtual uint32_t Bind(uint32_t uLightCount, bool bForce) = 0;
    virtual void Unbind() = 0;
    // Uploads one uniform of the program in use; false without a uniform of that id.
    virtual bool ApplyUniform(uint32_t uId, const UniformProvider& provider) = 0;
    virtual void AddUniform(const String& sName, const UniformProvider& provider, uint32_t uId) = 0;
    virtual void SetSource(const String& sText, bool bFragment) = 0;
    virtual bool LoadSourceFile(const String& sPath, bool bFragment) = 0;
    virtual const String& GetSourceFile(bool bFragment) const = 0;
    virtual const String& GetSource(bool bFragment) const = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) = 0;

    // The users' own flag word; the shader never reads it.
    uint32_t m_uUserFlags = 0;
};
} // namespace Nx
