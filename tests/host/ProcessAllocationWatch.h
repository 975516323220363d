#pragma once

#include <string>

namespace vantorel::test
{
// The host test binary's own global operator new and delete: a hosted plug-in's allocations
// resolve to them too. While a watch lives on a thread, every allocation and every deletion on
// that thread is counted, with the callers of the first few kept for the failure message.
class ProcessAllocationWatch
{
public:
    ProcessAllocationWatch() noexcept;
    ~ProcessAllocationWatch();

    ProcessAllocationWatch (const ProcessAllocationWatch&) = delete;
    ProcessAllocationWatch& operator= (const ProcessAllocationWatch&) = delete;

    static int allocations() noexcept;
    static int deletions() noexcept;
    static void reset() noexcept;

    // "new 8 bytes from <symbol> in <object>" for each kept violation, one a line.
    static std::string describeViolations();

    // Marks the loaded shared object whose file name contains namePart as plug-in code; from
    // then on allocations called from inside it are counted on every thread, watched or not.
    // False when no such object is loaded.
    static bool watchCodeOf (const char* namePart);
    static int allocationsFromWatchedCode() noexcept;
};
} // namespace vantorel::test
