#pragma once

#include <atomic>

namespace vantorel::test
{
// While a guard lives on a thread, every global operator new on that thread is counted as a
// violation: the engine's audio thread must not allocate.
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    static int violations() noexcept;
    static void resetViolations() noexcept;
};
} // namespace vantorel::test
