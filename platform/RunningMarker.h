#pragma once

#include <string>

namespace vantorel::platform
{
// Marks, for other programs to see, that a Vantorel module is loaded in some process: a shared
// flock on the lock file "VANTOREL_RUNNING" in the per-user runtime folder ($XDG_RUNTIME_DIR,
// else the temporary folder). One static instance takes the lock during static initialisation
// and drops it at static destruction. It never waits and ignores every failure.
class RunningMarker
{
public:
    // True while this process holds the shared lock.
    static bool isHeld() noexcept;

    // The lock file's full path (empty when no folder could be chosen).
    static const std::string& lockFilePath() noexcept;

    RunningMarker (const RunningMarker&) = delete;
    RunningMarker& operator= (const RunningMarker&) = delete;

private:
    RunningMarker() noexcept;
    ~RunningMarker();

    static RunningMarker& instance() noexcept;

    std::string path;
    int descriptor = -1;
    bool held = false;
};
} // namespace vantorel::platform
