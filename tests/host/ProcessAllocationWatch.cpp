/*
 * Replaces the global operator new and delete so that tests can count heap use and trace it to its
 * callers. Every operator passes its size and return address to allocate, allocateAligned or
 * release, which record the call and then go to malloc, aligned_alloc or free. Recording depends
 * on two separate conditions: a watch alive on the calling thread, or a caller inside the address
 * range that watchCodeOf stores. The counters and kept violations are shared by the whole process,
 * so a test calls reset() before it measures.
 */
#include "host/ProcessAllocationWatch.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <new>

namespace
{
// A depth and not a flag, so that the end of a nested watch leaves the outer one counting. It is
// per thread, so a watch must end on the thread it began on.
thread_local int watchDepth = 0;
std::atomic<int> allocationCount { 0 }, deletionCount { 0 }, fromWatchedCode { 0 };
// Both ends start at 0, an empty range, so no caller matches until findObject stores real bounds.
std::atomic<std::uintptr_t> watchedBegin { 0 }, watchedEnd { 0 };

constexpr int keptViolations = 8;
struct Violation
{
    void* caller;
    std::size_t size;
    bool deletion;
};
// Fixed storage, because recording happens inside operator new, where a growing container would
// call back into it.
Violation violations[keptViolations];
std::atomic<int> violationSlots { 0 };

// The first violation's whole call stack (backtrace takes its memory from malloc, not from
// operator new, so it does not come back here).
constexpr int keptFrames = 24;
void* firstStack[keptFrames];
int firstStackDepth = 0;

// Takes a slot by an atomic increment, so two threads get different entries. The counter keeps
// rising past keptViolations; later calls are counted but not stored. Slot 0 also captures the
// stack, and after a reset() the next violation takes slot 0 again and replaces the old stack.
void keep (void* caller, std::size_t size, bool deletion) noexcept
{
    const int slot = violationSlots.fetch_add (1, std::memory_order_relaxed);
    if (slot < keptViolations)
        violations[slot] = { caller, size, deletion };
    if (slot == 0)
        firstStackDepth = backtrace (firstStack, keptFrames);
}

std::string describeAddress (void* address)
{
    Dl_info info {};
    const bool known = dladdr (address, &info) != 0;
    std::string text = known && info.dli_sname != nullptr ? info.dli_sname : "?";
    text += " in ";
    text += known && info.dli_fname != nullptr ? info.dli_fname : "?";
    if (known)
    {
        char offset[32];
        // The offset is relative to the object's load base, so it stays the same wherever the
        // object is loaded: address 0x7f0000001a2b in an object based at 0x7f0000000000 gives
        // +0x1a2b.
        std::snprintf (offset, sizeof offset, " +0x%lx", (unsigned long) ((const char*) address - (const char*) info.dli_fbase));
        text += offset; // for addr2line -f -C -e <object> <offset>
    }
    return text;
}

inline void noteAllocation (std::size_t size, void* caller) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (caller);
    // The end is exclusive. This check stands outside the watchDepth test, so it counts on threads
    // without a watch.
    if (address >= watchedBegin.load (std::memory_order_relaxed) && address < watchedEnd.load (std::memory_order_relaxed))
        fromWatchedCode.fetch_add (1, std::memory_order_relaxed);

    if (watchDepth > 0)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        keep (caller, size, false);
    }
}

inline void* allocate (std::size_t size, void* caller)
{
    noteAllocation (size, caller);
    // malloc (0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

inline void* allocateAligned (std::size_t size, std::align_val_t alignment, void* caller)
{
    const auto align = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;
    // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at alignment 16
    // become (20 + 15) / 16 * 16 = 32. The size recorded below is still the 20 that was asked for.
    const auto rounded = (size + align - 1) / align * align;
    noteAllocation (size, caller);
    if (void* aligned = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return aligned;
    throw std::bad_alloc();
}

inline void release (void* p, void* caller) noexcept
{
    // Deleting null frees nothing, so it is not a violation.
    if (p != nullptr && watchDepth > 0)
    {
        deletionCount.fetch_add (1, std::memory_order_relaxed);
        keep (caller, 0, true);
    }
    // free accepts memory from both malloc and aligned_alloc, so one release serves the plain and
    // the aligned operators.
    std::free (p);
}

int findObject (dl_phdr_info* info, std::size_t, void* data)
{
    const auto* namePart = static_cast<const char*> (data);
    // Returning 0 lets dl_iterate_phdr go on to the next object; the 1 at the end stops it at the
    // first match.
    if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, namePart) == nullptr)
        return 0;

    // Starts as an inverted range, so the first PT_LOAD segment sets both ends and later ones
    // widen it.
    std::uintptr_t begin = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
        {
            const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            begin = start < begin ? start : begin;
            end = start + info->dlpi_phdr[i].p_memsz > end ? start + info->dlpi_phdr[i].p_memsz : end;
        }
    watchedBegin.store (begin);
    watchedEnd.store (end);
    return 1;
}
} // namespace

// A macro, because the address must be taken in the operator itself; taken inside allocate it
// could point back into the operator.
#define VANTOREL_CALLER __builtin_return_address (0)

void* operator new (std::size_t size) { return allocate (size, VANTOREL_CALLER); }
void* operator new[] (std::size_t size) { return allocate (size, VANTOREL_CALLER); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so the bad_alloc from allocate has to be turned into null here or
    // it would end the process.
    try { return allocate (size, VANTOREL_CALLER); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, VANTOREL_CALLER); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, VANTOREL_CALLER); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a, VANTOREL_CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { release (p, VANTOREL_CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p, VANTOREL_CALLER); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p, VANTOREL_CALLER); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p, VANTOREL_CALLER); }
void operator delete (void* p) noexcept { release (p, VANTOREL_CALLER); }
void operator delete[] (void* p) noexcept { release (p, VANTOREL_CALLER); }
void operator delete (void* p, std::size_t) noexcept { release (p, VANTOREL_CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { release (p, VANTOREL_CALLER); }

namespace vantorel::test
{
ProcessAllocationWatch::ProcessAllocationWatch() noexcept { ++watchDepth; }
ProcessAllocationWatch::~ProcessAllocationWatch() { --watchDepth; }
int ProcessAllocationWatch::allocations() noexcept { return allocationCount.load(); }
int ProcessAllocationWatch::deletions() noexcept { return deletionCount.load(); }

void ProcessAllocationWatch::reset() noexcept
{
    allocationCount.store (0);
    deletionCount.store (0);
    violationSlots.store (0);
}

// Builds strings through the operators above, so call it once the watch has ended, or its own
// allocations are recorded too.
std::string ProcessAllocationWatch::describeViolations()
{
    std::string text;
    // With 11 violations the counter reads 11 but just 8 entries exist, hence the clamp.
    const int count = violationSlots.load() < keptViolations ? violationSlots.load() : keptViolations;
    for (int i = 0; i < count; ++i)
    {
        const auto& v = violations[i];
        text += v.deletion ? "delete" : "new " + std::to_string (v.size) + " bytes";
        text += " from " + describeAddress (v.caller) + "\n";
    }
    if (count > 0)
    {
        text += "the first one's stack:\n";
        for (int i = 0; i < firstStackDepth; ++i)
            text += "  " + describeAddress (firstStack[i]) + "\n";
    }
    return text;
}

bool ProcessAllocationWatch::watchCodeOf (const char* namePart)
{
    fromWatchedCode.store (0);
    // dl_iterate_phdr returns the callback's last result, so non-zero means that findObject
    // matched an object.
    return dl_iterate_phdr (findObject, const_cast<char*> (namePart)) != 0;
}

int ProcessAllocationWatch::allocationsFromWatchedCode() noexcept { return fromWatchedCode.load(); }
} // namespace vantorel::test
