// Property documents as files hold them, from untrusted bytes: the whole input
// goes through the file-level read (the mark: the signature of a scrambled
// binary document, descrambled in place, or the "//NxA" text mark; then the
// body), with the install's keys. A document that reads is written back as a
// whole file in both forms, and each reads again to the same tree; text written
// once reads back to text that is the same again. The binary form may name its
// root with nothing: such a document reads, and both writers refuse it.
#include "basic/NxByteBuffer.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "platform/KeyFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
    Nx::LogOpen(nullptr); // no log file for the fuzzer
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    return true;
}

// The binary body of a tree: the form that keeps every name and value.
std::vector<uint8_t> Body(const Nx::TreeNode& node)
{
    Nx::ByteBuffer buffer;
    Check(node.WriteBinary(buffer));
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (uSize > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(pData, pData + uSize); // descrambled in place
    Nx::TreeNode node;
    if (!node.LoadDocument(bytes.data(), uint32_t(bytes.size()), "fuzz"))
        return 0;
    if (node.Name().IsEmpty())
    {
        Nx::ByteBuffer binary, text;
        Check(!node.WriteBinary(binary) && !node.WriteDocument(binary, true, "fuzz") &&
              !node.WriteDocument(text, false, "fuzz"));
        return 0;
    }
    const std::vector<uint8_t> body = Body(node);

    // The scrambled binary file reads back to the same tree.
    Nx::ByteBuffer file;
    if (node.WriteDocument(file, true, "fuzz"))
    {
        Nx::TreeNode again;
        Check(again.LoadDocument(file.Data(), file.Size(), "fuzz again"));
        Check(Body(again) == body);
    }
    // The text file reads back, and from the second writing on it is stable.
    Nx::ByteBuffer text;
    if (node.WriteDocument(text, false, "fuzz"))
    {
        Nx::TreeNode again, thrice;
        Nx::ByteBuffer second, third;
        Check(again.LoadDocument(text.Data(), text.Size(), "fuzz text"));
        Check(again.WriteDocument(second, false, "fuzz text"));
        const std::vector<uint8_t> secondBytes(second.Data(), second.Data() + second.Size());
        Check(thrice.LoadDocument(second.Data(), second.Size(), "fuzz text") &&
              thrice.WriteDocument(third, false, "fuzz text"));
        Check(std::vector<uint8_t>(third.Data(), third.Data() + third.Size()) == secondBytes);
    }
    return 0;
}
