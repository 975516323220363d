#include "VirtualDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
// The size of the program's top-level window as the X server has it ("Vantorel" in the tree of
// the root window: `0x... "Vantorel": ("Vantorel" "Vantorel")  962x628+479+286  +479+286`).
std::optional<juce::Point<int>> windowSizeOnScreen()
{
    juce::ChildProcess query;

    if (! query.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return {};

    for (const auto& line : juce::StringArray::fromLines (query.readAllProcessOutput()))
    {
        if (! line.contains ("\"Vantorel\":"))
            continue;

        const auto geometry = line.fromLastOccurrenceOf (")", false, false).trim()
                                  .upToFirstOccurrenceOf ("+", false, false);
        const auto width = geometry.upToFirstOccurrenceOf ("x", false, false).getIntValue();
        const auto height = geometry.fromFirstOccurrenceOf ("x", false, false).getIntValue();

        // Before the editor gives the window its size it maps at a placeholder size (256x256);
        // the smallest editor is far larger, so such a reading is not the window yet.
        if (width > 300 && height > 300)
            return juce::Point<int> (width, height);
    }

    return {};
}

// Runs the real program with the given option until its window shows, and gives the window's size.
std::optional<juce::Point<int>> runProgram (const juce::String& option)
{
    juce::ChildProcess program;

    if (! program.start (juce::StringArray { VANTOREL_STANDALONE_BINARY, option }, 0))
        return {};

    std::optional<juce::Point<int>> size;

    for (int attempt = 0; attempt < 300 && ! size && program.isRunning(); ++attempt)
    {
        juce::Thread::sleep (100);
        size = windowSizeOnScreen();
    }

    // The window may map before the editor gives it its size (a loaded machine shows that
    // longer): measure until three readings in a row agree.
    for (int settled = 0, attempt = 0; size && settled < 3 && attempt < 100 && program.isRunning(); ++attempt)
    {
        juce::Thread::sleep (200);
        const auto again = windowSizeOnScreen();
        settled = again == size ? settled + 1 : 0;
        size = again;
    }

    program.kill();
    program.waitForProcessToFinish (5000);
    return size;
}

TEST (StandaloneProgram, OpensItsWindowAtTwiceTheSizeWithScaleTwo)
{
    if (! vantorel::test::ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    const auto plain = runProgram ("--scale=1");
    const auto doubled = runProgram ("--scale=2");
    ASSERT_TRUE (plain.has_value());
    ASSERT_TRUE (doubled.has_value());

    EXPECT_NEAR (doubled->x, 2 * plain->x, 2);
    EXPECT_NEAR (doubled->y, 2 * plain->y, 2);
}
} // namespace
