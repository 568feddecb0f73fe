/*
 * Reads and writes a tree of named nodes in a text form and a binary form, and as files. The text
 * form is parsed by hand-written scanners over byte offsets: ReadText reads the root name, then
 * ReadBody takes an optional "= value", which it hands to TreeValue::Parse, and an optional brace
 * block whose children it reads recursively up to the matching '}'. WriteText emits the same shape
 * with tab indentation, and WriteBinary and ReadBinaryAt walk the tree depth-first. Load tries
 * several file names, LoadDocument tells the scrambled binary form from the text form by the
 * leading bytes, and Save and WriteDocument build the matching bytes.
 */
#include "basic/NxTreeNode.h"

#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "basic/NxRandom.h"

#include <cstring>
#include <string>

namespace Nx
{
namespace
{
// Leading bytes of every text document: LoadDocument compares the first TEXT_MARK_BYTES of a file
// with it, and WriteDocument starts text output with it.
const char TEXT_MARK[] = "//NxA";
const uint32_t TEXT_MARK_BYTES = 5;

// Bytes of the text form, all compared as unsigned: bytes from 0x80 up are
// text, and a GBK lead byte with its trail byte is one character.
inline uint8_t At(const String& text, uint32_t i)
{
    return uint8_t(text.CharAt(i));
}
// Bytes 123 to 127 ('{', '|', '}', '~' and DEL) end names and plain values, so a brace right after
// a token is never taken into it; bytes from 128 up are not stopped here.
inline bool IsAboveZ(uint8_t c)
{
    return c >= 123 && c <= 127;
}
// Ends a token: a control character other than the tab.
inline bool IsLineControl(uint8_t c)
{
    return c < 32 && c != '\t';
}
// True for "//" at i; the length check comes before the second byte is read.
inline bool IsSlashes(const String& text, uint32_t i, uint32_t uEnd)
{
    return At(text, i) == '/' && i + 1 < uEnd && At(text, i + 1) == '/';
}

// Advances uPos over whatever IsBlankChar accepts, never past uEnd.
void SkipBlanks(const String& text, uint32_t& uPos, uint32_t uEnd)
{
    while (uPos < uEnd && IsBlankChar(At(text, uPos)))
        ++uPos;
}

// Skips a comment: the rest of the line.
uint32_t SkipComment(const String& text, uint32_t i, uint32_t uEnd)
{
    while (i < uEnd && !IsLineControl(At(text, i)))
        ++i;
    return i;
}

// The closing quote of a string that opens at i, on the same line; END when none.
uint32_t ClosingQuote(const String& text, uint32_t i, uint32_t uEnd)
{
    // Steps by CharUnitsAt, so the second byte of a two-byte character is never taken for a quote;
    // a control character such as the line's end stops the search, so a quoted string never spans
    // lines.
    for (uint32_t j = i + 1; j < uEnd; j += text.CharUnitsAt(j))
    {
        uint8_t c = At(text, j);
        if (c == '"')
            return j;
        if (IsLineControl(c))
            break;
    }
    return String::END;
}

// A value written in double quotes, read to its closing quote so that '=',
// braces and "//" inside it stay part of it. Only when the quote is followed by
// the end of the line, a comment or a brace; otherwise false (read as a token).
bool ReadQuoted(const String& text, uint32_t& uPos, uint32_t uEnd, String& out)
{
    uint32_t uClose = ClosingQuote(text, uPos, uEnd);
    if (uClose == String::END)
        return false;
    // Example: `"a b" // note` is accepted, out is `"a b"` and uPos moves past the comment; `"a"
    // b` fails here and is then read by ReadName as the plain token `"a" b`.
    uint32_t k = uClose + 1;
    while (k < uEnd && (At(text, k) == ' ' || At(text, k) == '\t'))
        ++k;
    bool bComment = k < uEnd && IsSlashes(text, k, uEnd);
    if (k < uEnd && !IsLineControl(At(text, k)) && At(text, k) != '{' && At(text, k) != '}' && !bComment)
        return false;
    // The quotes stay in out; TreeValue::GuessType removes them later.
    text.SubString(out, uPos, uClose + 1);
    uPos = bComment ? SkipComment(text, k, uEnd) : k;
    SkipBlanks(text, uPos, uEnd);
    return true;
}

// A name or a plain value: a token up to a control character, '=', an ASCII
// byte above 'z' or the end; "//" after its first byte starts a comment.
bool ReadName(const String& text, uint32_t& uPos, uint32_t uEnd, String& out, bool bValue)
{
    uint32_t uStart = uPos;
    SkipBlanks(text, uStart, uEnd);
    // False at the end of the range, which is what stops the child loop in ReadBody.
    if (uStart >= uEnd)
        return false;
    uint8_t c = At(text, uStart);
    // A token may not begin with '=' or a byte from 123 to 127, so a lone "}" or "= 5" gives no
    // name.
    if (c == '=' || IsAboveZ(c))
        return false;
    if (bValue && c == '"' && ReadQuoted(text, uStart, uEnd, out))
    {
        uPos = uStart;
        return true;
    }
    uint32_t i = uStart, uTokenEnd = uStart;
    while (i < uEnd)
    {
        c = At(text, i);
        if (IsLineControl(c) || c == '=' || IsAboveZ(c))
            break;
        // "//" at the first byte is kept as part of the token; only a comment after some text is
        // cut off.
        if (i > uStart && IsSlashes(text, i, uEnd))
        {
            i = SkipComment(text, i, uEnd);
            break;
        }
        uint32_t n = text.CharUnitsAt(i);
        i += n;
        // Blanks inside a token are kept but trailing ones are not: for "Max Speed = 3" the name
        // is "Max Speed", uTokenEnd stopping after the 'd'.
        if (c != ' ' && c != '\t')
            uTokenEnd = i;
    }
    text.SubString(out, uStart, uTokenEnd);
    // uPos moves past any comment, while out ends at the last byte that is not a blank.
    uPos = i;
    SkipBlanks(text, uPos, uEnd);
    return true;
}

// The '}' that brings the depth, starting at iDepth, below 1; strings in double
// quotes are passed over. With comments on, "//" outside strings skips the
// rest of the line and onComment receives where the comment starts and ends.
// END when the end comes first.
template <typename OnComment>
uint32_t ClosingBrace(const String& text, uint32_t i, uint32_t uEnd, int32_t iDepth, bool bComments,
                      OnComment onComment)
{
    while (i < uEnd)
    {
        uint8_t c = At(text, i);
        if (c == '"')
        {
            uint32_t uClose = ClosingQuote(text, i, uEnd);
            // An unclosed quote counts as a single byte and the scan goes on after it.
            i = uClose == String::END ? i + 1 : uClose + 1;
            continue;
        }
        if (bComments && IsSlashes(text, i, uEnd))
        {
            uint32_t uAfter = SkipComment(text, i, uEnd);
            onComment(i, uAfter);
            i = uAfter;
            continue;
        }
        // Example from depth 0: "{ a { b } }" raises the depth to 1 and then 2, and returns at the
        // second '}', where the depth falls to 0.
        if (c == '{')
            ++iDepth;
        else if (c == '}' && --iDepth < 1)
            return i;
        i += text.CharUnitsAt(i);
    }
    return String::END;
}

// An array value: from the first '{' to the brace that closes it. Strings in
// double quotes are copied whole with their quotes, so their elements read back
// exactly; comments are left out.
bool ReadBlockValue(const String& text, uint32_t& uPos, uint32_t uEnd, String& out)
{
    uint32_t i = uPos;
    SkipBlanks(text, i, uEnd);
    out.Clear();
    // uRun marks the start of text not yet copied; each comment callback copies up to the comment
    // and moves uRun past it.
    uint32_t uRun = i;
    uint32_t uClose = ClosingBrace(text, i, uEnd, 0, true,
                                   [&](uint32_t uComment, uint32_t uAfter)
                                   {
                                       out.Append(text.c_str() + uRun, uComment - uRun);
                                       uRun = uAfter;
                                   });
    if (uClose == String::END)
    {
        out.Clear();
        return false;
    }
    // Copies the last run with the closing brace, so out holds the type word, the braces and the
    // elements.
    out.Append(text.c_str() + uRun, uClose + 1 - uRun);
    uPos = uClose + 1;
    SkipBlanks(text, uPos, uEnd);
    return true;
}

// The '}' that closes the block whose content starts at i; braces inside
// strings in double quotes do not count.
uint32_t MatchingBrace(const String& text, uint32_t i, uint32_t uEnd)
{
    // The depth starts at 1 because i is already inside the block.
    return ClosingBrace(text, i, uEnd, 1, false, [](uint32_t, uint32_t) {});
}

String Indent(uint32_t uDepth)
{
    String s;
    for (uint32_t i = 0; i < uDepth; ++i)
        s.AppendChar('\t');
    return s;
}
} // namespace

void TreeNode::Clear()
{
    m_sName.Free();
    m_value.Clear();
    m_children.Free();
}

TreeNode* TreeNode::AddChild()
{
    TreeNode* pChild = m_children.Append();
    pChild->Clear(); // a slot used before still holds its old node
    return pChild;
}

TreeNode* TreeNode::AddChild(const char* pcName)
{
    TreeNode* pChild = AddChild();
    pChild->m_sName = pcName;
    return pChild;
}

// Linear search in document order; when names repeat, only the first is found.
const TreeNode* TreeNode::FindChild(const char* pcName) const
{
    for (const TreeNode& child : m_children)
        if (child.m_sName.IsEqualNoCase(pcName))
            return &child;
    return nullptr;
}

// Shares the const search; the constness of the result is dropped only because this overload is
// reached from a non-const node.
TreeNode* TreeNode::FindChild(const char* pcName)
{
    return const_cast<TreeNode*>(static_cast<const TreeNode*>(this)->FindChild(pcName));
}

// ---------------------------------------------------------------- binary form

bool TreeNode::WriteBinary(ByteBuffer& buffer) const
{
    // A nameless node writes nothing and returns false; its parent counts only named children, so
    // the count and the bytes that follow stay in step.
    if (m_sName.IsEmpty())
        return false;
    buffer.WriteString(m_sName);
    m_value.WriteBinary(buffer);
    uint32_t uNamed = 0;
    for (const TreeNode& child : m_children)
        uNamed += child.m_sName.IsNotEmpty();
    buffer.WriteCount(uNamed);
    for (const TreeNode& child : m_children)
        child.WriteBinary(buffer);
    // A child's false result is ignored, since for children the name check is the only way
    // WriteBinary fails and those children were left out of the count.
    return true;
}

bool TreeNode::ReadBinaryAt(const uint8_t*& p, uint32_t& uLeft, uint32_t uDepth)
{
    // Cleared first so no earlier content mixes with what is read.
    Clear();
    // The depth is counted from the root at 0, which bounds the recursion on deeply nested input.
    if (uDepth > MAX_DEPTH)
        return false;
    uint32_t uCount;
    // A child count larger than the bytes left is refused before any child is created.
    if (!ByteBuffer::ReadString(p, uLeft, m_sName) || !m_value.ReadBinary(p, uLeft) ||
        !ByteBuffer::ReadCount(p, uLeft, uCount) || uCount > uLeft)
        return false;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // The half-read child is removed and the failure passes up to the root; children read
        // before it remain.
        if (!AddChild()->ReadBinaryAt(p, uLeft, uDepth + 1))
        {
            m_children.RemoveLast();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- text form

bool TreeNode::IsTextSafeName(const String& sName)
{
    uint32_t uLen = sName.Length();
    // Mirrors ReadName: a name with leading or trailing blanks would come back trimmed.
    if (sName.IsEmpty() || IsBlankChar(At(sName, 0)) || IsBlankChar(At(sName, uLen - 1)))
        return false;
    for (uint32_t i = 0; i < uLen; i += sName.CharUnitsAt(i))
    {
        uint8_t c = At(sName, i);
        // Refuses bytes that would end or split the name when ReadName reads it back, and the
        // double quote; "//" is checked only after the first byte, as ReadName does.
        if (IsLineControl(c) || c == '=' || c == '"' || IsAboveZ(c) || (i > 0 && IsSlashes(sName, i, uLen)))
            return false;
    }
    return true;
}

bool TreeNode::WriteText(String& out, uint32_t uDepth) const
{
    if (m_sName.IsEmpty())
        return false;
    if (!IsTextSafeName(m_sName))
    {
        LogPrintf("[WARNING] TreeNode::WriteText(): the name \"%s\" cannot be written as text",
                  m_sName.c_str());
        return false;
    }
    // uStart lets any failure below cut out back to where this node began, so a failed write
    // appends nothing.
    const uint32_t uStart = out.Length();
    String sIndent = Indent(uDepth);
    out.Append(sIndent).Append(m_sName);
    // IsSet is false for an empty string or array, so such values are left out of the text form.
    if (m_value.IsSet())
    {
        out.Append(" = ");
        // uDepth is passed on so that an array's braces line up with the name's indentation.
        if (!m_value.Print(out, uDepth))
        {
            LogPrintf(
                "[WARNING] TreeNode::WriteText(): the string of \"%s\" holds a double quote or a control "
                "character, which the text form cannot carry",
                m_sName.c_str());
            out.SetLength(uStart);
            return false;
        }
    }
    out.AppendChar('\n');
    if (HasChildren())
    {
        out.Append(sIndent).Append("{\n");
        // A child with children or an array value gets a blank line before it and after it: for
        // children a = 1, b { … }, c = 2 a blank line comes before b and before c.
        bool bPreviousBig = false;
        for (uint32_t i = 0; i < m_children.Count(); ++i)
        {
            const TreeNode& child = m_children[i];
            // Nameless children are skipped, as in WriteBinary.
            if (child.m_sName.IsEmpty())
                continue;
            bool bBig = child.HasChildren() || child.m_value.IsArray();
            if (i != 0 && (bBig || bPreviousBig))
                out.AppendChar('\n');
            if (!child.WriteText(out, uDepth + 1))
            {
                // One unwritable descendant fails the whole node, and each ancestor cuts its own
                // output in turn.
                out.SetLength(uStart);
                return false;
            }
            bPreviousBig = bBig;
        }
        out.Append(sIndent).Append("}\n");
    }
    return true;
}

bool TreeNode::ReadText(const String& text)
{
    Clear();
    uint32_t uPos = 0;
    // The root name is read as a plain token; blanks before it, such as the lines after the mark,
    // are skipped by ReadName.
    if (!ReadName(text, uPos, text.Length(), m_sName, false))
        return false;
    return ReadBody(text, uPos, text.Length(), 0);
}

bool TreeNode::ReadBody(const String& text, uint32_t& uPos, uint32_t uEnd, uint32_t uDepth)
{
    // The node then fails, and its parent drops it with the rest of its block.
    if (uDepth > MAX_DEPTH)
    {
        LogPrintf("[WARNING] TreeNode::ReadText(): \"%s\" is nested deeper than %u", m_sName.c_str(),
                  MAX_DEPTH);
        return false;
    }
    // A name at the end of the range is a node with no value and no children.
    if (uPos >= uEnd)
        return true;
    if (At(text, uPos) == '=')
    {
        ++uPos;
        // A type word ending in "[]" opens an array block; a value in double
        // quotes is a string whatever it holds.
        String sWord, sValue;
        // uFirst looks past the blanks without moving uPos.
        uint32_t uFirst = uPos;
        SkipBlanks(text, uFirst, uEnd);
        bool bQuoted = uFirst < uEnd && At(text, uFirst) == '"';
        if (!bQuoted)
            text.NextWord(sWord, uPos, uEnd);
        // Example: "Pts = Float2[] { … }" goes to ReadBlockValue, while "Speed = 1.5" and "Title =
        // \"A {b}\"" go to ReadName.
        bool bRead = sWord.EndsWithNoCase("[]") ? ReadBlockValue(text, uPos, uEnd, sValue)
                                                : ReadName(text, uPos, uEnd, sValue, true);
        // When nothing can be read after '=' the value stays unset; a value that Parse refuses
        // fails the node.
        if (bRead && !m_value.Parse(sValue))
            return false;
        SkipBlanks(text, uPos, uEnd);
    }
    if (uPos >= uEnd || At(text, uPos) != '{')
        return true;
    // The block's end is found before any child is read, so the children are bounded by uClose and
    // none can read past its parent's brace.
    uint32_t uClose = MatchingBrace(text, uPos + 1, uEnd);
    if (uClose == String::END)
        return false;
    ++uPos;
    String sName;
    // Ends when ReadName finds no token, as when only blanks remain before uClose.
    while (uPos < uClose && ReadName(text, uPos, uClose, sName, false))
    {
        TreeNode* pChild = AddChild();
        pChild->m_sName = sName;
        if (!pChild->ReadBody(text, uPos, uClose, uDepth + 1))
        {
            // The child and the rest of its block are dropped; the document still loads.
            LogPrintf(
                "[WARNING] TreeNode::ReadText(): \"%s\" in \"%s\" is damaged and dropped with the rest of "
                "its block",
                sName.c_str(), m_sName.c_str());
            m_children.RemoveLast();
            break;
        }
    }
    // Moves past the closing brace whether or not a child failed, so the parent carries on after
    // this block.
    uPos = uClose + 1;
    return true;
}

// ---------------------------------------------------------------- files

bool TreeNode::LoadFromMemory(const void* pData, uint32_t uSize, bool bBinary)
{
    if (bBinary)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pData);
        uint32_t uLeft = uSize;
        return ReadBinary(p, uLeft);
    }
    String text(static_cast<const char*>(pData), uSize);
    return ReadText(text);
}

bool TreeNode::Load(const char* pcPath)
{
    // Cleared first so a failed load leaves an empty node.
    Clear();
    if (!pcPath || !*pcPath)
        return false;
    // Example for "ui/main.cs": the candidates are "ui/main.cs", "ui/main.cs.bcs", "ui/main.bcs",
    // "ui/main.cs.cs" and "ui/main.cs", tried in that order.
    String sPath(pcPath), sBare = RemoveExtension(sPath);
    const String candidates[5] = {sPath, String(sPath, ".bcs"), String(sBare, ".bcs"), String(sPath, ".cs"),
                                  String(sBare, ".cs")};
    ByteBuffer buffer;
    const String* pFound = nullptr;
    for (const String& candidate : candidates)
    {
        if (LoadFileToBuffer(buffer, candidate.c_str()))
        {
            pFound = &candidate;
            break;
        }
    }
    if (!pFound)
    {
        LogPrintf("[WARNING] TreeNode::Load(): no document \"%s\"", pcPath);
        return false;
    }
    // pFound names the file in LoadDocument's log lines; the buffer is passed writable because a
    // binary body is descrambled in place.
    return LoadDocument(buffer.Data(), buffer.Size(), pFound->c_str());
}

bool TreeNode::LoadDocument(uint8_t* pBytes, uint32_t uSize, const char* pcFile)
{
    Clear();
    if (uSize < 4)
    {
        LogPrintf("[WARNING] TreeNode::Load(): \"%s\" is not a property document", pcFile);
        return false;
    }
    // The first four bytes as a little-endian word, for comparison with the signature.
    uint32_t uMark = uint32_t(pBytes[0]) | (uint32_t(pBytes[1]) << 8) | (uint32_t(pBytes[2]) << 16) |
                     (uint32_t(pBytes[3]) << 24);
    std::string sKeyError;
    uint32_t uSignature = 0;
    // Without a signature only binary documents are ruled out; text documents still load, and
    // sKeyError goes into the log.
    bool bHaveSignature = GetDocumentSignature(uSignature, &sKeyError);
    bool bOk;
    if (bHaveSignature && uMark == uSignature)
    {
        // Descrambles the caller's bytes in place, so the buffer holds the plain body afterwards.
        if (!ScrambleBuffer(pBytes + 4, uSize - 4, uSignature, SCRAMBLE_KEY_LENGTH))
        {
            LogPrintf("[WARNING] TreeNode::Load(): \"%s\" cannot be read without the generator's words",
                      pcFile);
            return false;
        }
        bOk = LoadFromMemory(pBytes + 4, uSize - 4, true);
    }
    else if (uSize >= TEXT_MARK_BYTES && std::memcmp(pBytes, TEXT_MARK, TEXT_MARK_BYTES) == 0)
        bOk = LoadFromMemory(pBytes + TEXT_MARK_BYTES, uSize - TEXT_MARK_BYTES, false);
    else
    {
        if (!bHaveSignature)
            LogPrintf(
                "[WARNING] TreeNode::Load(): \"%s\" is not a text document, and binary documents cannot be "
                "read: %s",
                pcFile, sKeyError.c_str());
        else
            LogPrintf("[WARNING] TreeNode::Load(): \"%s\" is not a property document", pcFile);
        return false;
    }
    if (!bOk)
        LogPrintf("[WARNING] TreeNode::Load(): \"%s\" is damaged", pcFile);
    return bOk;
}

bool TreeNode::Save(const char* pcPath, bool bBinary) const
{
    if (!pcPath)
        return false;
    ByteBuffer buffer;
    if (!WriteDocument(buffer, bBinary, pcPath))
        return false;
    return SaveBufferToFile(buffer, pcPath);
}

bool TreeNode::WriteDocument(ByteBuffer& out, bool bBinary, const char* pcFile) const
{
    if (m_sName.IsEmpty())
        return false;
    if (!bBinary)
    {
        // Text output is the mark, two newlines, then the tree.
        String text(TEXT_MARK);
        text.Append("\n\n");
        if (!WriteText(text, 0))
            return false;
        out.WriteBytes(text.c_str(), text.Length());
        return true;
    }
    std::string sKeyError;
    uint32_t uSignature;
    if (!GetDocumentSignature(uSignature, &sKeyError))
    {
        LogPrintf("[WARNING] TreeNode::Save(): \"%s\" cannot be written: %s", pcFile, sKeyError.c_str());
        return false;
    }
    // uStart allows out to hold bytes already; only this document's body, after its four signature
    // bytes, is scrambled.
    const uint32_t uStart = out.Size();
    out.WriteU32(uSignature);
    // The body is scrambled only after the whole tree is written, and the pointer into out is
    // taken after those writes.
    return WriteBinary(out) &&
           ScrambleBuffer(out.Data() + uStart + 4, out.Size() - uStart - 4, uSignature, SCRAMBLE_KEY_LENGTH);
}

bool TreeNode::SaveByExtension(const char* pcPath) const
{
    String sPath(pcPath);
    // Example: "a.CS" and "notes.txt" are saved as text, "a.bcs" or a path with no extension as
    // binary.
    bool bText = sPath.EndsWithNoCase(".cs") || sPath.EndsWithNoCase(".txt");
    return Save(pcPath, !bText);
}
} // namespace Nx
