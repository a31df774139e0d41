// Replaces the C allocator for this program to count the heap bytes in use and their peak (Qt, SQLite and
// the program all allocate through malloc). glibc only.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace heapcount {

std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

namespace {

void added(void* pointer)
{
    if (pointer) {
        const long long now = g_inUse += static_cast<long long>(malloc_usable_size(pointer));
        long long peak = g_peak.load(std::memory_order_relaxed);
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
}

void removed(void* pointer)
{
    if (pointer) {
        g_inUse -= static_cast<long long>(malloc_usable_size(pointer));
    }
}

} // namespace

long long inUse()
{
    return g_inUse.load();
}

long long peak()
{
    return g_peak.load();
}

void resetPeak()
{
    g_peak = g_inUse.load();
}

} // namespace heapcount

extern "C" {

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    heapcount::added(p);
    return p;
}

void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    heapcount::added(p);
    return p;
}

void* realloc(void* pointer, size_t size)
{
    heapcount::removed(pointer);
    void* p = __libc_realloc(pointer, size);
    // A failed realloc keeps the old block.
    heapcount::added(p ? p : (size == 0 ? nullptr : pointer));
    return p;
}

void free(void* pointer)
{
    heapcount::removed(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    heapcount::added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p) {
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}

} // extern "C"
