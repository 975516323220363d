#include "platform/RunningMarker.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::platform
{
namespace
{
bool isDirectory (const char* path)
{
    struct stat info {};
    return path != nullptr && path[0] == '/' && ::stat (path, &info) == 0 && S_ISDIR (info.st_mode);
}

// Plain POSIX only: this runs during static initialisation, before JUCE's own statics are
// guaranteed to exist.
std::string chooseLockFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); isDirectory (runtime))
        return runtime;

    if (const char* temporary = std::getenv ("TMPDIR"); isDirectory (temporary))
        return temporary;

    return "/tmp";
}
} // namespace

RunningMarker::RunningMarker() noexcept
{
    try
    {
        auto folder = chooseLockFolder();

        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();

        path = folder + "/VANTOREL_RUNNING";
    }
    catch (...)
    {
        path.clear();
        return;
    }

    // Read-only is enough for flock, so a file another user created in a shared temporary
    // folder still works; O_NOFOLLOW keeps a planted symlink from choosing the file for us.
    descriptor = ::open (path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (descriptor >= 0)
        held = ::flock (descriptor, LOCK_SH | LOCK_NB) == 0;
}

RunningMarker::~RunningMarker()
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
    held = false;
}

RunningMarker& RunningMarker::instance() noexcept
{
    static RunningMarker marker;
    return marker;
}

bool RunningMarker::isHeld() noexcept
{
    return instance().held;
}

const std::string& RunningMarker::lockFilePath() noexcept
{
    return instance().path;
}

namespace
{
// Takes the lock when the module is loaded rather than on the first query.
[[maybe_unused]] const bool heldSinceLoad = RunningMarker::isHeld();
} // namespace
} // namespace vantorel::platform
