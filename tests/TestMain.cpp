#include <gtest/gtest.h>

namespace vantorel::test
{
void makeTemporaryHome();
void removeTemporaryHome();
} // namespace vantorel::test

// Every test process gets its own home folder, so settings, logs and libraries never
// touch the real user's files and parallel test processes never share one.
int main (int argc, char** argv)
{
    vantorel::test::makeTemporaryHome();
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    vantorel::test::removeTemporaryHome();
    return result;
}
