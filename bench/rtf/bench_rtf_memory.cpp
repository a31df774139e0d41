// Heap the RTF reader holds for a document and the most it holds at once while reading, against the input's
// size. Every allocation of the program is counted, so this is a program of its own (no timing here).
#include "bench/rtf/rtfinputs.h"
#include "report/rtf/rtfreader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <atomic>
#include <cstdio>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void added(void* p)
{
    if (p) {
        const long long now = g_current.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                              static_cast<long long>(malloc_usable_size(p));
        long long peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
}

void removed(void* p)
{
    if (p) {
        g_current.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    }
}

void measure(const char* name, const QByteArray& rtf)
{
    QTextDocument* doc = new QTextDocument;
    const long long before = g_current.load();
    g_peak.store(before);
    ruduzav::rtf::readRtf(rtf, doc);
    const long long held = g_current.load() - before;
    const long long peak = g_peak.load() - before;
    std::printf("%-8s input %8lld bytes   document holds %9lld bytes (%.2f x input)   peak while reading %9lld bytes "
                "(%.2f x input)\n",
                name, static_cast<long long>(rtf.size()), held, double(held) / double(rtf.size()), peak,
                double(peak) / double(rtf.size()));
    delete doc;
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}
void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}
void* realloc(void* old, size_t size)
{
    const long long oldSize = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    if (p || size == 0) {
        g_current.fetch_sub(oldSize);
        added(p);
    }
    return p;
}
void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    *out = memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
void free(void* p)
{
    removed(p);
    __libc_free(p);
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray& typical = ruduzav::bench::typical();
    const QByteArray& large = ruduzav::bench::large();
    {
        // One-time caches (fonts, image readers) are filled before counting.
        QTextDocument warm;
        ruduzav::rtf::readRtf(typical, &warm);
        ruduzav::rtf::readRtf(large, &warm);
    }
    measure("typical", typical);
    measure("large", large);
    return 0;
}
