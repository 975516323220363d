#include "TestEnvironment.h"
#include "ui/settings/ReportFiles.h"

#include <gtest/gtest.h>

namespace vantorel::test
{
namespace
{
// The editor's developer reports land in the test home, not beside the test program.
struct ReportFolderEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        const auto folder = temporaryHome().getChildFile ("reports");
        folder.createDirectory();
        audit::setReportFolder (folder);
    }
};

[[maybe_unused]] auto* const reportFolderEnvironment =
    ::testing::AddGlobalTestEnvironment (new ReportFolderEnvironment());
} // namespace
} // namespace vantorel::test
