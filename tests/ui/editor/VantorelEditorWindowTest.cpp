#include "EditorTestSupport.h"

#include "VirtualDisplay.h"
#include "processor/SettingsStore.h"
#include "ui/editor/UiState.h"

#include <atomic>
#include <thread>

namespace vantorel::test
{
namespace
{
void runLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The editor on a window of a private X display, over a processor whose audio runs on its own
// thread as in a host.
struct VantorelEditorWindow : public EditorFixture
{
    std::atomic<bool> rendering{false};
    std::atomic<int> blocksWithEditorOpen{0};
    std::thread audio;

    void SetUp() override
    {
        if (!ensureVirtualDisplay())
            GTEST_SKIP() << "no X display";
        EditorFixture::SetUp();
        processor->prepareToPlay (48000.0, 256);
        rendering = true;
        audio = std::thread (
            [this]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                while (rendering)
                {
                    buffer.clear();
                    midi.clear();
                    processor->processBlock (buffer, midi);
                    if (processor->isEditorOpen())
                        ++blocksWithEditorOpen;
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        rendering = false;
        if (audio.joinable())
            audio.join();
    }

    VantorelEditor& openOnScreen()
    {
        auto& e = open();
        e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        e.setVisible (true);
        runLoop (100);
        return e;
    }

    juce::RangedAudioParameter& level() { return *processor->getParameterState().getParameter ("level"); }
};

TEST_F (VantorelEditorWindow, OpensAndClosesRepeatedlyWithoutLeavingAnythingBehind)
{
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (int round = 0; round < 3; ++round)
    {
        auto& e = openOnScreen();
        ASSERT_NE (e.getPeer(), nullptr);
        EXPECT_TRUE (processor->isEditorOpen());
        EXPECT_EQ (processor->getActiveEditor(), &e);

        e.auditionNote (60, 150);    // its end falls after the editor has gone
        e.showDrawerPage (4, false); // a slide still running when the editor goes
        editor.reset();

        EXPECT_FALSE (processor->isEditorOpen());
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

        // Late callbacks and automation after the close find nothing of the editor.
        level().setValueNotifyingHost (0.1f * (float)(round + 1));
        processor->setMacroName (0, "round " + juce::String (round));
        runLoop (300);
    }
    EXPECT_GT (blocksWithEditorOpen.load(), 0);
}

TEST_F (VantorelEditorWindow, HostAutomationFromTheAudioThreadIsAnUndoStep)
{
    auto& e = openOnScreen();
    const float start = level().getValue();
    runLoop (50); // the starting snapshot

    std::thread automation ([this] { level().setValueNotifyingHost (0.77f); });
    automation.join();
    runLoop (300); // well past the 80 ms pause

    e.undo();
    EXPECT_FLOAT_EQ (level().getValue(), start);
    EXPECT_TRUE (processor->loadedSoundEdited);
    e.redo();
    EXPECT_NEAR (level().getValue(), 0.77f, 1.0e-4f);
}

TEST_F (VantorelEditorWindow, DrawerPagesSlideInTowardsTheirSideAndComeToRest)
{
    auto& e = openOnScreen();
    e.showDrawerPage (1, false);
    e.showDrawerPage (4, false); // from a lower page: in from the right
    auto& routing = *region ("routingPage");
    EXPECT_TRUE (routing.isVisible());
    EXPECT_FALSE (region ("modRoutesPage")->isVisible()); // the page left goes at once
    EXPECT_EQ (routing.getTransform().getTranslationX(), 14.0f);
    EXPECT_EQ (routing.getAlpha(), 0.0f);

    runLoop (500);
    EXPECT_TRUE (routing.getTransform().isIdentity());
    EXPECT_EQ (routing.getAlpha(), 1.0f);

    e.showDrawerPage (1, false); // from a higher page: in from the left
    EXPECT_EQ (region ("modRoutesPage")->getTransform().getTranslationX(), -14.0f);
    runLoop (500);
    EXPECT_TRUE (region ("modRoutesPage")->getTransform().isIdentity());
}

// The standalone program: its settings file holds the window size and the keyboard switch.
struct StandaloneEditor : public EditorFixture
{
    juce::PropertiesFile settings{settingsFileOptions()};

    void SetUp() override
    {
        EditorFixture::SetUp();
        settings.clear();
        setRunningStandalone (true);
        setStandaloneSettings (&settings);
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        setStandaloneSettings (nullptr);
        setRunningStandalone (false);
    }
};

TEST_F (StandaloneEditor, RestoresTheWindowWidthWithTheCanvasAspectAndStoresEverySize)
{
    const std::tuple<int, int, juce::Point<int>> stored[] = {
        {1200, 500, {1200, 869}}, {0, 869, {1016, 736}}, {1200, 0, {1016, 736}}};
    for (const auto& [w, h, expected] : stored)
    {
        storeWindowSize (&settings, {w, h});
        auto& e = open();
        // The sizes the constructor passes through are not stored (each store rewrites the
        // file); a first size is.
        EXPECT_EQ (readWindowSize (&settings), w > 0 && h > 0 ? juce::Point<int> (w, h) : expected) << w << " x " << h;
        runLoop (50);
        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), expected) << w << " x " << h;
        EXPECT_EQ (readWindowSize (&settings), expected) << w << " x " << h;
        editor.reset();
    }

    auto& e = open();
    e.setSize (1270, 920);
    EXPECT_EQ (readWindowSize (&settings), juce::Point<int> (1270, 920));
}

TEST_F (StandaloneEditor, AltKSwitchesTheComputerKeyboardAndTakesEveryKey)
{
    auto& e = open();
    EXPECT_TRUE (e.getWantsKeyboardFocus());
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z')));
    EXPECT_TRUE (e.keyStateChanged (true));

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('K', juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (readComputerKeyboardEnabled (state(), &settings));
    EXPECT_FALSE (settings.getBoolValue (uikeys::standaloneComputerKeyboard, true));
    e.keyPressed (juce::KeyPress ('k', juce::ModifierKeys::altModifier, 0));
    EXPECT_TRUE (readComputerKeyboardEnabled (state(), &settings));
}
} // namespace
} // namespace vantorel::test
