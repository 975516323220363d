#include "platform/RunningMarker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using vantorel::platform::RunningMarker;

std::string expectedLockFolder()
{
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
    {
        struct stat info {};
        const char* value = std::getenv (name);

        if (value != nullptr && value[0] == '/' && ::stat (value, &info) == 0 && S_ISDIR (info.st_mode))
        {
            std::string folder (value);

            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();

            return folder;
        }
    }

    return "/tmp";
}

TEST (RunningMarker, HoldsASharedLockOnTheMarkerFileFromLoadTime)
{
    ASSERT_TRUE (RunningMarker::isHeld());
    EXPECT_EQ (RunningMarker::lockFilePath(), expectedLockFolder() + "/VANTOREL_RUNNING");

    const int other = ::open (RunningMarker::lockFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (other, 0);

    // A second open file description conflicts with our shared lock only when it asks for an
    // exclusive one; other modules taking the marker must still succeed, and nothing blocks.
    EXPECT_EQ (::flock (other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ (errno, EWOULDBLOCK);
    EXPECT_EQ (::flock (other, LOCK_SH | LOCK_NB), 0);
    ::close (other);
}
} // namespace
