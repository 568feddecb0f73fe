// A property document: a tree of named nodes, each with an optional typed value
// and children in document order. Stored as text (first line "//NxA") or as a
// scrambled binary ".bcs" file; loading accepts both and tries several names.
//
// Binary file: the document signature word (config/keys.cfg), then the root in
// binary node form scrambled with that word as seed and a key of 32 bytes.
// Binary node: name (count and bytes), value (in the binary form of
// NxTreeValue.h), the number of named children (count encoding), then those
// children.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxByteBuffer.h"
#include "basic/NxString.h"
#include "basic/NxTreeValue.h"

#include <cstdint>

namespace Nx
{
class TreeNode
{
public:
    // Nesting deeper than this is refused by both readers.
    static constexpr uint32_t MAX_DEPTH = 256;
    // Key length of the scrambler over binary documents.
    static constexpr uint32_t SCRAMBLE_KEY_LENGTH = 32;

    TreeNode() {}
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // Empties the node: name (and its buffer), value, children and their storage.
    void Clear();

    String& Name() { return m_sName; }
    const String& Name() const { return m_sName; }
    TreeValue& Value() { return m_value; }
    const TreeValue& Value() const { return m_value; }

    uint32_t Count() const { return m_children.Count(); }
    TreeNode* ElementAt(uint32_t i) { return m_children.ElementAt(i); }
    const TreeNode* ElementAt(uint32_t i) const { return m_children.ElementAt(i); }
    bool HasChildren() const { return m_children.Count() != 0; }
    // A new, empty child at the end.
    TreeNode* AddChild();
    // A new child with a name.
    TreeNode* AddChild(const char* pcName);
    // The first child of that name (ASCII case ignored), or null.
    const TreeNode* FindChild(const char* pcName) const;
    TreeNode* FindChild(const char* pcName);

    // Finds the file (the path, path.bcs, path without extension .bcs, path.cs,
    // path without extension .cs), reads it and parses it. False with a log line
    // when no file is found, the content is not a document or it is damaged.
    bool Load(const char* pcPath);
    // The file-level read of a whole document's bytes: the mark (the signature
    // of a scrambled binary document, descrambled here in place, or "//NxA" of
    // a text one), then the body. pcFile names it in the log lines.
    bool LoadDocument(uint8_t* pBytes, uint32_t uSize, const char* pcFile);
    // Parses a document body already in memory: a binary body (descrambled,
    // after the signature) or a text body (after "//NxA").
    bool LoadFromMemory(const void* pData, uint32_t uSize, bool bBinary);
    // Writes this node as a whole document. False when the root has no name, the
    // text form cannot carry a name or string of the tree, or the file cannot
    // be written.
    bool Save(const char* pcPath, bool bBinary) const;
    // The whole document's bytes, as Save writes them, appended to out (pcFile
    // names it in the log lines).
    bool WriteDocument(ByteBuffer& out, bool bBinary, const char* pcFile) const;
    // Text for ".cs" and ".txt" (ASCII case ignored), else binary.
    bool SaveByExtension(const char* pcPath) const;

    bool WriteBinary(ByteBuffer& buffer) const;
    bool ReadBinary(const uint8_t*& p, uint32_t& uLeft) { return ReadBinaryAt(p, uLeft, 0); }
    bool WriteText(String& out, uint32_t uDepth) const;
    bool ReadText(const String& text);

    // Whether a name can be written in the text form and read back.
    static bool IsTextSafeName(const String& sName);

private:
    bool ReadBinaryAt(const uint8_t*& p, uint32_t& uLeft, uint32_t uDepth);
    bool ReadBody(const String& text, uint32_t& uPos, uint32_t uEnd, uint32_t uDepth);

    String m_sName;
    TreeValue m_value;
    Array<TreeNode> m_children;
};

// A node holds its name, value and children through pointers: it moves
// bitwise, and a zeroed node is an empty node.
NX_BITWISE_MOVABLE(TreeNode);
} // namespace Nx
