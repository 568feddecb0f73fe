// Property documents: MB/s reading a document of about 5 MB in the text form and
// in the binary form (the body, and the whole file with its descrambling).
#include "basic/NxKeys.h"
#include "basic/NxRandom.h"
#include "basic/NxTreeNode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Built once and shared by every benchmark below: one tree in three encodings, so each timed loop
// only parses or writes bytes prepared outside it.
struct Documents
{
    Nx::String text;
    Nx::ByteBuffer binary;    // the signature and the plain body
    Nx::ByteBuffer scrambled; // the file as stored

    Documents()
    {
        // Fixed words: the benchmark needs no install folder.
        const uint32_t auWords[3] = {0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu};
        const uint32_t uSignature = 0x5AC3E1F0u;
        // Both key tables are set before the tree is written and scrambled below.
        Nx::SetKeyWords(Nx::KEY_RANDOM_WORDS, 3, auWords);
        Nx::SetKeyWords(Nx::KEY_DOCUMENT_SIGNATURE, 1, &uSignature);

        // A UI-like document: many small windows of mixed values.
        Nx::TreeNode root;
        root.Name() = "Root";
        // The stop test reads text, which is only rewritten every 64 windows (at iWindow 63, 127,
        // ...). The tree can therefore grow by up to 64 windows past 5 MB before the loop ends.
        for (int iWindow = 0; text.Length() < 5 * 1024 * 1024; ++iWindow)
        {
            Nx::TreeNode* pWindow = root.AddChild("Layout");
            pWindow->Value().SetString(Nx::String(0, "Window%d", iWindow));
            for (int iArea = 0; iArea < 20; ++iArea)
            {
                Nx::TreeNode* pArea = pWindow->AddChild("Area");
                pArea->Value().SetString("Button");
                pArea->AddChild("Name")->Value().SetString(Nx::String(0, "btn%d_%d", iWindow, iArea));
                pArea->AddChild("Position")->Value().SetShort2(Nx::Vector2i(int16_t(iArea * 10), 20));
                pArea->AddChild("Size")->Value().SetFloat2(Nx::Vector2f(80.5f, 24));
                pArea->AddChild("Color")->Value().SetColor(Nx::Color4ub(255, 128, 0, 255));
                pArea->AddChild("Visible")->Value().SetBool(true);
                pArea->AddChild("Text")->Value().SetString("确定 OK");
                Nx::Array<int32_t>& anchors = pArea->AddChild("Anchors")->Value().IntArray();
                for (int32_t k = 0; k < 4; ++k)
                    anchors.Push(k);
            }
            if (iWindow % 64 == 63)
            {
                text.Clear();
                root.WriteText(text, 0);
            }
        }
        // text is cleared before each WriteText so that it holds a single copy of the tree.
        text.Clear();
        root.WriteText(text, 0);
        // binary is the 4-byte signature followed by the body; the readers skip the signature with
        // Data() + 4.
        binary.WriteU32(uSignature);
        root.WriteBinary(binary);
        // scrambled starts as a byte copy of binary, and then everything after the first 4 bytes
        // is scrambled in place, so the signature stays plain.
        scrambled.WriteBytes(binary.Data(), binary.Size());
        Nx::ScrambleBuffer(scrambled.Data() + 4, scrambled.Size() - 4, uSignature,
                           Nx::TreeNode::SCRAMBLE_KEY_LENGTH);
    }
};

// A function-local static, so the 5 MB tree is built on the first call, before any timed loop, and
// reused afterwards.
const Documents& TheDocuments()
{
    static Documents s_documents;
    return s_documents;
}

void BM_ReadTextDocument(benchmark::State& state)
{
    const Documents& docs = TheDocuments();
    for (auto _ : state)
    {
        Nx::TreeNode node;
        // false selects the text form; a fresh node each iteration means every parse starts empty.
        if (!node.LoadFromMemory(docs.text.c_str(), docs.text.Length(), false))
            state.SkipWithError("the text document does not read");
    }
    // The int64_t cast keeps the product of iteration count and text length in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.text.Length());
    state.counters["document_bytes"] = docs.text.Length();
}
BENCHMARK(BM_ReadTextDocument)->Unit(benchmark::kMillisecond);

void BM_ReadBinaryBody(benchmark::State& state)
{
    const Documents& docs = TheDocuments();
    for (auto _ : state)
    {
        Nx::TreeNode node;
        if (!node.LoadFromMemory(docs.binary.Data() + 4, docs.binary.Size() - 4, true))
            state.SkipWithError("the binary document does not read");
    }
    // Bytes processed leave out the 4-byte signature, while the document_bytes counter reports the
    // whole buffer with it.
    state.SetBytesProcessed(int64_t(state.iterations()) * (docs.binary.Size() - 4));
    state.counters["document_bytes"] = docs.binary.Size();
}
BENCHMARK(BM_ReadBinaryBody)->Unit(benchmark::kMillisecond);

void BM_DescrambleAndReadBinary(benchmark::State& state)
{
    const Documents& docs = TheDocuments();
    Nx::ByteBuffer copy;
    for (auto _ : state)
    {
        // The refill is untimed. Each iteration needs freshly scrambled bytes because the
        // descrambling below rewrites copy in place.
        state.PauseTiming();
        copy.Grow(0);
        copy.WriteBytes(docs.scrambled.Data(), docs.scrambled.Size());
        state.ResumeTiming();
        // The same call the constructor scrambled with, given the value it used as uSignature; the
        // two must match for the body to read.
        Nx::ScrambleBuffer(copy.Data() + 4, copy.Size() - 4, 0x5AC3E1F0u, Nx::TreeNode::SCRAMBLE_KEY_LENGTH);
        Nx::TreeNode node;
        if (!node.LoadFromMemory(copy.Data() + 4, copy.Size() - 4, true))
            state.SkipWithError("the descrambled document does not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.binary.Size());
}
BENCHMARK(BM_DescrambleAndReadBinary)->Unit(benchmark::kMillisecond);

void BM_WriteTextDocument(benchmark::State& state)
{
    const Documents& docs = TheDocuments();
    Nx::TreeNode node;
    // Read once outside the loop, so only WriteText into a fresh string is timed.
    node.LoadFromMemory(docs.binary.Data() + 4, docs.binary.Size() - 4, true);
    for (auto _ : state)
    {
        Nx::String out;
        benchmark::DoNotOptimize(node.WriteText(out, 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * docs.text.Length());
}
BENCHMARK(BM_WriteTextDocument)->Unit(benchmark::kMillisecond);
} // namespace
