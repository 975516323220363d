/*
 * Replaces the global operator new and delete so that an allocation through them, made while the
 * calling thread's guard depth is above zero, adds one to a process-wide count. A guard's
 * constructor raises the depth and its destructor lowers it, so guards nest.
 */
#include "AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int guardDepth = 0;
std::atomic<int> violationCount { 0 };

void* allocate (std::size_t size)
{
    if (guardDepth > 0)
        violationCount.fetch_add (1, std::memory_order_relaxed);

    // malloc may answer a size of 0 with null, which would look like failure here, so one byte is
    // asked for.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // This form reports failure as null, so the bad_alloc from allocate stops here.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace vantorel::test
{
AllocationGuard::AllocationGuard() noexcept { ++guardDepth; }
AllocationGuard::~AllocationGuard() { --guardDepth; }
int AllocationGuard::violations() noexcept { return violationCount.load(); }
void AllocationGuard::resetViolations() noexcept { violationCount.store (0); }
} // namespace vantorel::test
