#include "ui/toolkit/ControlTickers.h"

#include "ParameterControlFixture.h"
#include "engine/modulation/ModIds.h"
#include "ui/toolkit/PointerState.h"

#include <functional>
#include <thread>

namespace vantorel
{
namespace
{
class ControlTickersTest : public ParameterControlFixture
{
protected:
    ControlTicker& ticker = ControlTicker::get();
    GhostTicker& ghosts = GhostTicker::get();

    // Ticks (and lets the window paint) until the control sleeps; false when it never does.
    bool settle (ParameterControl& control)
    {
        for (int i = 0; i < 60; ++i)
        {
            pump (30);
            ticker.timerCallback();
            if (!ticker.isAwake (&control))
                return true;
        }
        return false;
    }

    void movePointerTo (juce::Point<int> screen)
    {
        canvas->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                             canvas->getLocalPoint (nullptr, screen).toFloat(), {},
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

// Once settled, a control costs the ticks nothing; every kind of change still shows on the very
// next tick.
TEST_F (ControlTickersTest, ASettledControlSleepsAndShowsTheNextChangeOnTheNextTick)
{
    auto& cutoff = param ("cutoff");
    auto& knob = make (specOf ("cutoff", ControlKind::Knob, "Cutoff"));
    auto& other = make (specOf ("resonance", ControlKind::Knob, "Reso"), { 120, 20, 64, 64 });
    const auto text = [&] { return knob.getValueLabel().getText(); };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool pumpFirst; // a change from another thread reaches the control through a message
    };
    const Case cases[] = {
        { "value set on the message thread", [&] { cutoff.setValueNotifyingHost (0.25f); }, false },
        { "value automated from another thread",
          [&] { std::thread ([&] { cutoff.setValueNotifyingHost (0.6f); }).join(); }, true },
        { "value changed while hidden, then shown",
          [&] {
              knob.setVisible (false);
              cutoff.setValueNotifyingHost (0.4f);
              ticker.timerCallback();
              knob.setVisible (true);
          },
          true },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (settle (knob)) << c.what;
        ASSERT_TRUE (settle (other)) << c.what;
        c.change();
        if (c.pumpFirst)
            pump (20);
        ticker.timerCallback();
        EXPECT_EQ (text(), cutoff.getCurrentValueAsText()) << c.what;
        EXPECT_FALSE (ticker.isAwake (&other)) << c.what << ": only the changed control is walked";
    }
}

// The sound's other edits move the same counter as a macro's name: they wake the macro knobs only.
TEST_F (ControlTickersTest, ARenamedMacroShowsOnTheNextTickAndWakesOnlyTheMacroKnobs)
{
    auto spec = specOf ("macro3", ControlKind::Knob, "Macro 3");
    spec.macro = true;
    auto& macro = make (spec);
    auto& knob = make (specOf ("cutoff", ControlKind::Knob, "Cutoff"), { 120, 20, 64, 64 });
    ASSERT_TRUE (settle (macro));
    ASSERT_TRUE (settle (knob));

    processor->setMacroName (2, "Wobble");
    ticker.timerCallback();
    EXPECT_EQ (macro.getCaptionLabel().getText(), "Wobble");
    EXPECT_FALSE (ticker.isAwake (&knob));
}

TEST_F (ControlTickersTest, RoutesAddedFromTheEditorOrAnotherThreadShowAndTheirGhostsMove)
{
    auto& knob = make (specOf ("osc1-level"));
    auto& matrix = processor->getModulationMatrix();
    const int destination = modDestinationIndex ("osc1-level");

    struct Case
    {
        const char* what;
        std::function<void (float)> setAmount;
        float sign; // the ghost holds its peak; a peak of the other sign shows at once
    };
    const Case cases[] = {
        { "from the editor", [&] (float amount) { processor->setRouteAmount ("lfo1", "osc1-level", amount); }, 1.0f },
        { "from another thread",
          [&] (float amount) { std::thread ([&] { processor->setRouteAmount ("lfo1", "osc1-level", amount); }).join(); },
          -1.0f },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (settle (knob)) << c.what;
        ghosts.onFrame();
        ASSERT_FALSE (ghosts.isAwake (&knob)) << c.what << ": no routes, no ghost to move";

        c.setAmount (0.5f);
        ticker.timerCallback();
        ASSERT_EQ (knob.getRoutes().size(), 1u) << c.what;
        EXPECT_TRUE (ghosts.isAwake (&knob)) << c.what;
        matrix.offerDisplayPeak (destination, 0.3f * c.sign);
        ghosts.onFrame();
        EXPECT_FLOAT_EQ (knob.getGhostValue(), 0.3f * c.sign) << c.what;

        // A routed control keeps its ghost moving while the route stays.
        matrix.offerDisplayPeak (destination, 0.9f * c.sign);
        ghosts.onFrame();
        EXPECT_FLOAT_EQ (knob.getGhostValue(), 0.9f * c.sign) << c.what;

        c.setAmount (0.0f);
        ticker.timerCallback();
        EXPECT_TRUE (knob.getRoutes().empty()) << c.what;
        EXPECT_EQ (knob.getGhostValue(), 0.0f) << c.what;
    }
}

// The pointer arriving over a sleeping knob wakes it (its caption shows the value), and it sleeps
// again once the pointer left.
TEST_F (ControlTickersTest, ThePointerWakesTheControlUnderItAndLetsItSleepAfterLeaving)
{
    pointer::track (*canvas);
    auto& knob = make (specOf ("cutoff", ControlKind::Knob, "Cutoff"));
    ASSERT_TRUE (settle (knob));
    ASSERT_EQ (knob.getCaptionLabel().getText(), "Cutoff");

    movePointerTo (knob.getScreenBounds().getCentre());
    ticker.timerCallback();
    EXPECT_EQ (knob.getCaptionLabel().getText(), knob.getValueLabel().getText());
    EXPECT_TRUE (ticker.isAwake (&knob)) << "awake while the pointer is over it";

    movePointerTo (canvas->getScreenBounds().getBottomRight() - juce::Point<int> (2, 2));
    ticker.timerCallback();
    EXPECT_EQ (knob.getCaptionLabel().getText(), "Cutoff");
    EXPECT_TRUE (settle (knob));
    pointer::untrack (*canvas);
}
} // namespace
} // namespace vantorel
