// A module loaded at run time: its thread-local data is not part of the
// static TLS, so the C library allocates it for each thread on the thread's
// first use (through __tls_get_addr), as it does for the GL driver's.
namespace
{
// 48 bytes: with the allocator's 16-byte chunk header, one 64-byte chunk.
__thread void* t_slots[6];
} // namespace

extern "C" void** DvThreadBlock()
{
    return t_slots;
}
