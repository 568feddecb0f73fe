#include "Distributed/TDsMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TDS_MSG_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TDS_MSG_POOL_POISON 1
#endif
#endif
#ifdef TDS_MSG_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// Size classes of 16 bytes up to 512; larger messages use the heap directly.
constexpr std::size_t kPoolGrain = 16;
constexpr std::size_t kPoolClasses = 32;
// Bytes kept per class: a link can hand over thousands of messages in one
// receive step; past this a burst goes back to the heap.
constexpr std::size_t kPoolKeepBytes = 256 * 1024;

struct FreeBlock
{
    FreeBlock* pNext;
};

struct MsgPool
{
    FreeBlock* apFree[kPoolClasses] = {};
    int aiCount[kPoolClasses] = {};
    ~MsgPool();
};

// Set once the thread's pool is gone: messages freed later (by other
// thread-local or static destructors) go straight back to the heap.
thread_local bool t_bPoolGone = false;
thread_local MsgPool t_kPool;

// The link word stays readable: the leak checker follows no pointer kept in
// poisoned memory, so a poisoned chain would read as leaked blocks.
void Poison(void* pBlock, std::size_t uSize)
{
#ifdef TDS_MSG_POOL_POISON
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(pBlock) + sizeof(FreeBlock), uSize - sizeof(FreeBlock));
#else
    (void)pBlock;
    (void)uSize;
#endif
}

void Unpoison(void* pBlock, std::size_t uSize)
{
#ifdef TDS_MSG_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(pBlock, uSize);
#else
    (void)pBlock;
    (void)uSize;
#endif
}

MsgPool::~MsgPool()
{
    t_bPoolGone = true;
    for (std::size_t i = 0; i < kPoolClasses; ++i)
        while (FreeBlock* pBlock = apFree[i])
        {
            Unpoison(pBlock, (i + 1) * kPoolGrain);
            apFree[i] = pBlock->pNext;
            ::operator delete(pBlock);
        }
}

// The class index of a size, kPoolClasses when the pool does not take it.
std::size_t PoolClass(std::size_t uSize)
{
    return uSize == 0 ? 0 : (uSize - 1) / kPoolGrain;
}
// Keys start on a byte boundary of a bit stream.
void AlignKey(TUtStream& stream)
{
    if (stream.StreamType() == TUtStream::STREAM_MEMORY)
        static_cast<TUtMemoryStream&>(stream).AlignToByte();
}
} // namespace

void* TDsMsg::operator new(std::size_t uSize)
{
    const std::size_t iClass = PoolClass(uSize);
    if (iClass >= kPoolClasses || t_bPoolGone)
        return ::operator new(uSize);
    MsgPool& kPool = t_kPool;
    FreeBlock* pBlock = kPool.apFree[iClass];
    if (pBlock == nullptr)
        return ::operator new((iClass + 1) * kPoolGrain);
    Unpoison(pBlock, (iClass + 1) * kPoolGrain);
    kPool.apFree[iClass] = pBlock->pNext;
    --kPool.aiCount[iClass];
    return pBlock;
}

void TDsMsg::operator delete(void* pBlock, std::size_t uSize)
{
    if (pBlock == nullptr)
        return;
    const std::size_t iClass = PoolClass(uSize);
    if (iClass >= kPoolClasses || t_bPoolGone ||
        std::size_t(t_kPool.aiCount[iClass]) >= kPoolKeepBytes / ((iClass + 1) * kPoolGrain))
    {
        ::operator delete(pBlock);
        return;
    }
    MsgPool& kPool = t_kPool;
    FreeBlock* pFree = static_cast<FreeBlock*>(pBlock);
    pFree->pNext = kPool.apFree[iClass];
    kPool.apFree[iClass] = pFree;
    ++kPool.aiCount[iClass];
    Poison(pBlock, (iClass + 1) * kPoolGrain);
}

void TDsSerializable::Dump() const
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "Dump Info:", "{ Obj:%s(#0x%x),[ %s ], cmdline: %s} ", GetClassName(), unsigned(GetKey()),
              GetDescription(), GetCmdLine());
}

TUtString TDsSerializable::DumpText() const
{
    TUtString s("{ Obj:");
    s += GetClassName();
    s += "(#";
    s += TUtString(GetKey());
    s += "),[ ";
    s += GetDescription();
    s += " ], cmdline: ";
    s += GetCmdLine();
    s += "}\n";
    return s;
}

bool TDsMsg::SerializeWithKey(TUtStream& stream)
{
    AlignKey(stream);
    if (!stream.WriteInt(GetKey(), 16))
        return false;
    stream.SetCheckedMode(true);
    const bool bOk = SerializeTo(stream);
    stream.SetCheckedMode(false);
    return bOk;
}

TDsMsg* TDsMsg::UnSerialize(TUtStream& stream, TDsSerializableFactory& factory, bool bAllocObjWithNew,
                            bool& bError)
{
    AlignKey(stream);
    int iKey = 0;
    // A key cut short is a stream error of its own (the stream has logged it).
    if (!stream.ReadInt(iKey, 16))
    {
        stream.GetErrorState(true);
        bError = true;
        return nullptr;
    }
    TDsMsg* pMsg = factory.Construct(iKey, &stream, bAllocObjWithNew);
    if (pMsg == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsMsg::UnSerialize() error !",
                  "Msg of system Type:%d, MsgID:%d not found", TDsKeyType(iKey), TDsKeyID(iKey));
        bError = true;
        return nullptr;
    }
    bError = false;
    return pMsg;
}
