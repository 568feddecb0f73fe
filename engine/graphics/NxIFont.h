// A named font of the graphics object's font list. This is the part the
// graphics object uses (naming and settings); the glyph and drawing
// operations come with the font implementation.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxString.h"

namespace Nx
{
class TreeNode;

NX_CLASS_NAME(CLASS_FONT, "Font");

class IFont
{
public:
    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IFont() {}
    virtual const String& GetName() const = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) = 0;
};
} // namespace Nx
