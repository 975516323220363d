/*
 * Drives the editor through an X display, so pointer and key events pass from the display server
 * through the message loop to the components and, for notes, into the MIDI of the next processed
 * block. The test body runs on the message thread, so input is handled only while runLoop()
 * dispatches it. One test measures the delay from sending to handling, with a second thread as the
 * sender; the others check which keyboard focus lets typed keys play notes.
 */
#include "EditorTestSupport.h"

#include "VirtualDisplay.h"
#include "XTestInput.h"
#include "processor/SettingsStore.h"
#include "ui/browser/PatchBrowser.h"
#include "ui/editor/TempoChip.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/ParameterControl.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace vantorel::test
{
namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

void runLoop (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// Searches depth first, a child before its own descendants, with siblings in child order; the root
// itself is not tested. Returns the first match, or null when there is none.
template <typename Type>
Type* findDescendant (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findDescendant<Type> (*child))
            return found;
    }
    return nullptr;
}

// The editor as the standalone program shows it: on its own window of a private X display, with
// the keyboard focus, every timer running, and input arriving through the display server.
struct EditorInput : public EditorFixture
{
    std::unique_ptr<XTestInput> input;

    // A skip here leaves out the test body, but TearDown() still runs, with the editor and perhaps
    // the input still null.
    void SetUp() override
    {
        if (!ensureVirtualDisplay())
            GTEST_SKIP() << "no X display";
        EditorFixture::SetUp();
        input = std::make_unique<XTestInput>();
        if (!input->isOpen())
            GTEST_SKIP() << "no connection for input";
        setRunningStandalone (true);
        processor->prepareToPlay (48000.0, 256);
        auto& e = open();
        e.addToDesktop (0);
        e.setTopLeftPosition (40, 40);
        e.setVisible (true);
        e.toFront (true);
        runLoop (300);
    }

    void TearDown() override
    {
        // The editor goes first, while the standalone flag it was opened under is still set.
        EditorFixture::TearDown();
        input.reset();
        setRunningStandalone (false);
    }

    VantorelEditor& ed() { return *static_cast<VantorelEditor*> (editor.get()); }

    // Presses and releases the key with the message loop running, and returns the note-ons the
    // processor received meanwhile.
    int noteOnsWhileTyping (char character)
    {
        midiOfNextBlock (*processor); // whatever came before
        input->key (character, true);
        runLoop (150);
        int count = 0;
        for (const auto& m : midiOfNextBlock (*processor))
            count += m.isNoteOn() ? 1 : 0;
        input->key (character, false);
        runLoop (100);
        // Empties the MIDI again after the release, so nothing from this key is left for the next
        // count.
        midiOfNextBlock (*processor);
        return count;
    }
};

// Records when each pointer event reaches the component, lying over the editor as its last child
// so that clicks change nothing in the sound.
struct EventRecorder : public juce::Component
{
    struct Seen
    {
        int kind; // 0 move or drag, 1 press, 2 release
        juce::Point<int> at;
        double ms;
    };

    std::mutex lock;
    std::vector<Seen> seen;

    void note (int kind, const juce::MouseEvent& e)
    {
        const std::lock_guard<std::mutex> l (lock);
        // Screen coordinates, because the sender lists the positions it gives the display server.
        // Both sides read the same clock, so their times can be subtracted.
        seen.push_back ({kind, e.getScreenPosition(), nowMs()});
    }

    void mouseMove (const juce::MouseEvent& e) override { note (0, e); }
    void mouseDrag (const juce::MouseEvent& e) override { note (0, e); }
    void mouseDown (const juce::MouseEvent& e) override { note (1, e); }
    void mouseUp (const juce::MouseEvent& e) override { note (2, e); }
};

TEST_F (EditorInput, EveryMoveAndClickIsHandledWithinFiftyMilliseconds)
{
    EventRecorder recorder;
    ed().addAndMakeVisible (recorder);
    recorder.setBounds (ed().getLocalBounds().withSizeKeepingCentre (400, 240));
    runLoop (200);
    // The margin keeps the targets on the recorder even at the distributions' inclusive upper
    // bounds: 400 by 240 shrinks to 380 by 220.
    const auto area = recorder.getScreenBounds().reduced (10);

    struct Sent
    {
        int kind;
        juce::Point<int> at;
        double ms;
    };
    std::vector<Sent> sent;
    std::atomic<bool> done{false};

    // Moves to fresh positions and clicks where the pointer is, at random intervals, so some
    // arrive while the editor's timers are busy and some while it is idle.
    std::thread sender ([&] {
        XTestInput pointer;
        std::mt19937 random (41);
        std::uniform_int_distribution<int> gap (15, 140), xs (area.getX(), area.getRight()), ys (area.getY(), area.getBottom());
        juce::Point<int> at (xs (random), ys (random));
        pointer.moveTo (at.x, at.y);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        for (int i = 0; i < 200; ++i)
        {
            // Every fourth round clicks: 200 rounds give 150 moves and 50 clicks, 250 events in
            // all. The time is taken before the send, so the send counts as part of the delay.
            if (i % 4 == 3)
            {
                sent.push_back ({1, at, nowMs()});
                pointer.button (true);
                std::this_thread::sleep_for (std::chrono::milliseconds (gap (random) / 2));
                sent.push_back ({2, at, nowMs()});
                pointer.button (false);
            }
            else
            {
                juce::Point<int> next;
                // A move to where the pointer already is need not produce an event, and would then
                // be counted as lost.
                do
                    next = {xs (random), ys (random)};
                while (next == at);
                at = next;
                sent.push_back ({0, at, nowMs()});
                pointer.moveTo (at.x, at.y);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (gap (random)));
        }
        done = true;
    });

    // The recorder is called from this loop, so it must keep running while the sender works; the
    // 50 ms slices only decide how soon the end is noticed.
    while (!done)
        runLoop (50);
    sender.join();
    runLoop (300);

    const std::lock_guard<std::mutex> l (recorder.lock);
    int late = 0, lost = 0;
    double worst = 0.0;
    size_t from = 0;
    for (const auto& s : sent)
    {
        // Events arrive in the order they were sent; each is found from the previous match on.
        size_t i = from;
        // A move must match in position too, since the recorder may see moves that are not listed,
        // such as the sender's first one; a press or release matches by kind alone. A lost event
        // leaves the starting index where it was, so later events can still be found.
        while (i < recorder.seen.size() && !(recorder.seen[i].kind == s.kind && (s.kind != 0 || recorder.seen[i].at == s.at)))
            ++i;
        if (i == recorder.seen.size())
        {
            ++lost;
            continue;
        }
        from = i + 1;
        const auto latency = recorder.seen[i].ms - s.ms;
        worst = std::max (worst, latency);
        late += latency > 50.0 ? 1 : 0;
    }
    EXPECT_EQ (lost, 0);
    EXPECT_EQ (late, 0) << "of " << sent.size() << " events; the slowest took " << worst << " ms";
    ed().removeChildComponent (&recorder);
}

TEST_F (EditorInput, TypedKeysGoToTheFocusedFieldOrDialogAndPlayNoNotes)
{
    ASSERT_TRUE (ed().hasKeyboardFocus (false));
    EXPECT_EQ (noteOnsWhileTyping ('r'), 1) << "the editor itself lets the keys play";

    struct Case
    {
        const char* name;
        std::function<juce::Component*()> focusTarget; // opens the field or dialog and returns it
        bool typesText;
    };
    const Case cases[] = {
        {"the browser's search box",
         [&]() -> juce::Component* {
             auto* browser = findDescendant<PatchBrowser> (ed());
             browser->showBrowser();
             return &browser->searchBox;
         },
         true},
        {"the tempo entry",
         [&]() -> juce::Component* {
             auto* chip = findDescendant<TempoChip> (ed());
             // The entry is opened by a click through the display server, so the move and both
             // button changes must be dispatched before it can take the focus.
             const auto c = chip->getScreenBounds().getCentre();
             input->moveTo (c.x, c.y);
             runLoop (100);
             input->button (true);
             input->button (false);
             runLoop (200);
             return &chip->getEntry();
         },
         false},
        {"a control's typed value",
         [&]() -> juce::Component* {
             auto* control = findDescendant<ParameterControl> (canvas());
             control->openTypedValue ({});
             return control->getValueEntry();
         },
         true},
        {"the settings dialog",
         [&]() -> juce::Component* {
             ed().showSettings();
             return ed().getSettingsDialog();
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* target = c.focusTarget();
        ASSERT_NE (target, nullptr);
        target->grabKeyboardFocus();
        runLoop (100);
        // True also accepts a focused child, as the dialog itself need not hold the focus.
        ASSERT_TRUE (target->hasKeyboardFocus (true));
        auto* text = dynamic_cast<juce::TextEditor*> (target);
        if (text != nullptr)
            text->setText ({}, false);

        EXPECT_EQ (noteOnsWhileTyping ('r'), 0);
        if (c.typesText && text != nullptr)
        {
            EXPECT_EQ (text->getText(), "r");
        }

        // Back on the editor the same key plays again.
        ed().grabKeyboardFocus();
        runLoop (100);
        EXPECT_EQ (noteOnsWhileTyping ('r'), 1);
        // Puts away what this case opened, so that it can't cover the editor or keep the focus in
        // the next one.
        if (auto* dialog = ed().getSettingsDialog(); dialog != nullptr && dialog == target)
            dialog->setVisible (false);
        if (auto* browser = findDescendant<PatchBrowser> (ed()); browser != nullptr && browser->isVisible())
            browser->hideBrowser();
    }
}
TEST_F (EditorInput, KeysPlayWhileTheWindowAroundTheEditorHoldsTheFocus)
{
    // As in the standalone program, whose window frames the editor and may take the focus itself.
    ed().removeFromDesktop();
    juce::Component frame;
    frame.setWantsKeyboardFocus (true);
    // Leaves 4 pixels left, right and below the editor and 30 above it: 4 + 4 = 8 and 30 + 4 = 34.
    frame.setSize (ed().getWidth() + 8, ed().getHeight() + 34);
    frame.addAndMakeVisible (ed());
    ed().setTopLeftPosition (4, 30);
    frame.addToDesktop (0);
    frame.setTopLeftPosition (40, 40);
    frame.setVisible (true);
    frame.toFront (true);
    frame.grabKeyboardFocus();
    runLoop (300);
    // False leaves children out: the frame itself must hold the focus, or the test could pass on
    // the editor's own focus alone.
    ASSERT_TRUE (frame.hasKeyboardFocus (false));

    EXPECT_EQ (noteOnsWhileTyping ('r'), 1);
    // The editor outlives the frame, which ends with this scope, so it is detached first.
    frame.removeChildComponent (&ed());
}
} // namespace
} // namespace vantorel::test
