// The leak check with a thread whose dynamic TLS block starts 16 bytes past a
// page. The sanitizer run time of this compiler guesses such a block to be an
// old C library's, with its bounds in the 16 bytes before it; under the
// address sanitizer those bytes are the allocator's chunk header, the guessed
// bounds are garbage and the leak check's tracer crashed on them ("Tracer
// caught signal 11"). It happened now and then at the end of the window tests,
// whose GL driver keeps such blocks; every program of the sanitizer builds
// now leaves __tls_get_addr alone (cmake/LeakSuppressions.cpp.in).
//
// tls_block_probe MODULE: places the block, keeps a heap block reachable only
// from it, loses one block of 4099 bytes and runs the leak check while the
// thread lives. It must report the lost block, and only it, and come back.
#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
using ThreadBlockFn = void** (*)();

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kPastAPage = 16; // the guess's header size
constexpr std::size_t kBlockSize = 48;    // the module's TLS block (ThreadBlockModule.cpp)
constexpr std::size_t kChunk = 64;        // its chunk: the block and a 16-byte header
constexpr std::size_t kKeptSize = 777;
constexpr std::size_t kLostSize = 4099;

ThreadBlockFn g_threadBlock = nullptr;
std::atomic<int> g_placed{0}; // 0 not yet, 1 placed, -1 missed
pthread_barrier_t g_checked;
// The lost block's address, kept where the check cannot see it.
constexpr std::uintptr_t kMask = 0x5a5a5a5a5a5a5a5a;
std::uintptr_t g_lostMasked = 0;

// On a thread of its own, so that no register or stack slot of the checking
// thread still holds the address.
void* LoseBlock(void*)
{
    g_lostMasked = reinterpret_cast<std::uintptr_t>(std::malloc(kLostSize)) ^ kMask;
    return nullptr;
}

void* PlaceBlock(void*)
{
    // Chunks of one size come one after another from the thread's cache:
    // take them until the next one starts on a page, then let the C library
    // take that one for the module's block.
    std::vector<void*> taken;
    taken.reserve(256);
    for (int i = 0; i < 256; ++i)
    {
        void* p = std::malloc(kBlockSize);
        taken.push_back(p);
        if ((reinterpret_cast<std::uintptr_t>(p) + kChunk) % kPage == kPastAPage)
            break;
    }
    void** pBlock = g_threadBlock();
    for (void* p : taken)
        std::free(p);
    if (reinterpret_cast<std::uintptr_t>(pBlock) % kPage != kPastAPage)
    {
        g_placed = -1;
        return nullptr;
    }
    // Reachable only through the thread's TLS block: the check must find it.
    pBlock[0] = std::malloc(kKeptSize);
    g_placed = 1;
    pthread_barrier_wait(&g_checked);
    std::free(pBlock[0]);
    pBlock[0] = nullptr;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: tls_block_probe MODULE\n");
        return 2;
    }
    void* pModule = dlopen(argv[1], RTLD_NOW);
    if (pModule == nullptr)
    {
        std::fprintf(stderr, "tls_block_probe: %s\n", dlerror());
        return 2;
    }
    g_threadBlock = reinterpret_cast<ThreadBlockFn>(dlsym(pModule, "DvThreadBlock"));
    if (g_threadBlock == nullptr)
    {
        std::fprintf(stderr, "tls_block_probe: %s has no DvThreadBlock\n", argv[1]);
        return 2;
    }
    pthread_barrier_init(&g_checked, nullptr, 2);

    // Each try is a new thread, with a new block of its own.
    for (int i = 0; i < 64; ++i)
    {
        g_placed = 0;
        pthread_t thread;
        if (pthread_create(&thread, nullptr, PlaceBlock, nullptr) != 0)
        {
            std::fprintf(stderr, "tls_block_probe: no thread\n");
            return 2;
        }
        while (g_placed == 0)
            sched_yield();
        if (g_placed < 0)
        {
            pthread_join(thread, nullptr);
            continue;
        }
        std::printf("tls_block_probe: thread %d holds its block 16 bytes past a page\n", i);
        std::fflush(stdout);
        // Lost for the check, found again for the end's.
        pthread_t loser;
        if (pthread_create(&loser, nullptr, LoseBlock, nullptr) != 0)
        {
            std::fprintf(stderr, "tls_block_probe: no thread\n");
            return 2;
        }
        pthread_join(loser, nullptr);
        const int leaks = __lsan_do_recoverable_leak_check();
        std::free(reinterpret_cast<void*>(g_lostMasked ^ kMask));
        g_lostMasked = 0;
        pthread_barrier_wait(&g_checked);
        pthread_join(thread, nullptr);
        std::printf("tls_block_probe: the leak check came back and %s\n",
                    leaks != 0 ? "reported leaks" : "reported none");
        return leaks != 0 ? 0 : 1;
    }
    std::fprintf(stderr, "tls_block_probe: no thread's block fell 16 bytes past a page in 64 tries\n");
    return 3;
}
