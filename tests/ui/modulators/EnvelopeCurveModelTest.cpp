#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/EnvelopeCurveModel.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The envelope model of mod envelope 1 against a real processor; edits are checked in the
// parameters a host sees and in the curve-shape store.
struct EnvelopeCurveModelTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin { createPluginFilter() };
    VantorelProcessor& processor = static_cast<VantorelProcessor&> (*plugin);
    juce::AudioProcessorValueTreeState& state = processor.getParameterState();
    EnvelopeCurveModel model { processor, state, 0 };

    void set (const juce::String& id, float v)
    {
        auto* parameter = state.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (v);
    }

    void setTime (const juce::String& id, float seconds) { set (id, timeToParameterValue (seconds, false, 120.0)); }

    float seconds (const juce::String& id) { return freeRateFromValue (state.getParameter (id)->getValue()); }

    void setStages (float delay, float attack, float hold, float decay, float sustain, float release)
    {
        set ("modenv1-sync", 0.0f);
        setTime ("modenv1-delay", delay);
        setTime ("modenv1-attack", attack);
        setTime ("modenv1-hold", hold);
        setTime ("modenv1-decay", decay);
        set ("modenv1-sustain", sustain);
        setTime ("modenv1-release", release);
    }
};

// What the audio thread publishes for a destination: its global offset and the newest voice's.
void publishOffset (VantorelProcessor& processor, const char* destination, float global, float voice = 0.0f)
{
    const int d = modDestinationIndex (destination);
    ASSERT_GE (d, 0) << destination;
    auto& matrix = processor.getModulationMatrix();
    matrix.modulationOffsets()[d].store (global);
    matrix.voiceDisplayModulation()[d].store (voice);
}

TEST_F (EnvelopeCurveModelTest, ModulatedPointsFollowThePublishedTimeOffsets)
{
    setStages (0.05f, 0.1f, 0.0f, 0.2f, 0.6f, 0.3f);
    const auto plain = model.points();
    EXPECT_FALSE (model.isModulated());

    // Attack raised by global + voice offsets; release pushed below 0 clamps to the shortest time.
    const float attackValue = state.getParameter ("modenv1-attack")->getValue();
    publishOffset (processor, "modenv1-attack", 0.08f, 0.02f);
    publishOffset (processor, "modenv1-release", -2.0f);
    ASSERT_TRUE (model.isModulated());
    const auto live = model.modulatedPoints();
    ASSERT_EQ (live.size(), plain.size());
    const float attack = rateFromValue (attackValue + 0.1f, false, 120.0);
    const float release = rateFromValue (0.0f, false, 120.0);
    EXPECT_NEAR (model.xToSeconds (live[2].x), 0.05f + attack, 1e-4f);
    EXPECT_NEAR (model.xToSeconds (live[4].x), 0.05f + attack + 0.2f, 1e-3f);
    EXPECT_NEAR (model.xToSeconds (live[5].x) - model.xToSeconds (live[4].x), release, 1e-4f);
    EXPECT_NEAR (live[4].y, 0.6f, 1e-6f);
    // The unmodulated curve and its view are untouched.
    const auto again = model.points();
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_FLOAT_EQ (again[i].x, plain[i].x);

    // The threshold is on the magnitude; the filter envelope reads the "filter1-" destinations.
    const struct { float attackOffset; bool modulated; } cases[] = {{1.0e-6f, false}, {-2.0e-5f, true}, {0.0f, false}};
    publishOffset (processor, "modenv1-release", 0.0f);
    for (const auto& c : cases)
    {
        publishOffset (processor, "modenv1-attack", c.attackOffset);
        EXPECT_EQ (model.isModulated(), c.modulated) << c.attackOffset;
    }
    EnvelopeCurveModel filter { processor, state, 8 };
    EXPECT_FALSE (filter.isModulated());
    publishOffset (processor, "filter1-decay", 0.3f);
    EXPECT_TRUE (filter.isModulated());
    EXPECT_GT (filter.readModulatedStages().decay, filter.readStages().decay);
    EXPECT_FALSE (EnvelopeCurveModel (processor, state, 18).isModulated());
}

TEST_F (EnvelopeCurveModelTest, PointsAndStagesRoundTrip)
{
    setStages (0.0f, 0.1f, 0.0f, 0.2f, 0.6f, 0.3f);
    const auto s = model.readStages();
    auto list = model.points();
    ASSERT_EQ (list.size(), 6u);
    EXPECT_NEAR (model.xToSeconds (list[2].x), s.attack, 1e-5f);
    EXPECT_NEAR (list[4].y, 0.6f, 1e-5f);
    EXPECT_EQ (model.anchorRole (4), 4);
    EXPECT_EQ (model.anchorRole (-1), -1);

    // Insert a free node halfway through the decay: it is stored with a stage-relative x.
    const auto mid = 0.5f * (list[3].x + list[4].x);
    ASSERT_TRUE (model.canInsertAt (list, mid));
    list.insert (list.begin() + 4, CurvePoint { mid, 0.9f, 1.5f, 2 });
    model.setPoints (list);
    const auto nodes = processor.getCurveShapes().getEnvelopeNodes (0);
    ASSERT_EQ (nodes.size(), 1u);
    EXPECT_NEAR (nodes[0].x, 3.5f / 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ (nodes[0].y, 0.9f);
    EXPECT_EQ (nodes[0].slot, 2);
    EXPECT_NEAR (seconds ("modenv1-decay"), s.decay, 1e-4f); // stages unchanged
    EXPECT_NEAR (state.getParameter ("modenv1-sustain")->getValue(), 0.6f, 1e-5f);

    const auto after = model.points();
    ASSERT_EQ (after.size(), 7u);
    EXPECT_EQ (model.anchorRole (3), 3); // the hold end
    EXPECT_EQ (model.anchorRole (4), -1);     // the free node
    EXPECT_TRUE (model.canDelete (4));
    EXPECT_FALSE (model.canDelete (5));
    EXPECT_TRUE (model.canMoveY (5)); // the sustain anchor
    EXPECT_FLOAT_EQ (model.maxCurve (4), 3.0f);
    EXPECT_FLOAT_EQ (model.maxCurve (5), 1.0f);

    // Deleting it clears the stored nodes again.
    auto removed = after;
    removed.erase (removed.begin() + 4);
    model.setPoints (removed);
    EXPECT_TRUE (processor.getCurveShapes().getEnvelopeNodes (0).empty());

    // Lists that cannot be matched to six anchors change nothing.
    model.setPoints ({ after.begin(), after.begin() + 5 });
    EXPECT_NEAR (seconds ("modenv1-decay"), s.decay, 1e-4f);
}

TEST_F (EnvelopeCurveModelTest, DraggingTheDecayEndKeepsTheReleaseLength)
{
    setStages (0.0f, 0.1f, 0.0f, 0.2f, 0.5f, 0.3f);
    model.resetView();
    model.animateView (0.0, true);
    auto list = model.points();
    const auto releaseLength = model.xToSeconds (list[5].x) - model.xToSeconds (list[4].x);
    ASSERT_TRUE (model.canMoveX (4));
    model.moveNode (list, 4, { list[4].x + 0.1f, 0.8f, 0.0f, -1 }, false, 8, 10);
    EXPECT_NEAR (model.xToSeconds (list[5].x) - model.xToSeconds (list[4].x), releaseLength, 1e-4f);
    model.setPoints (list);
    EXPECT_NEAR (seconds ("modenv1-release"), 0.3f, 2e-3f);
    EXPECT_GT (seconds ("modenv1-decay"), 0.25f);
    EXPECT_NEAR (state.getParameter ("modenv1-sustain")->getValue(), 0.8f, 1e-5f);
}

TEST_F (EnvelopeCurveModelTest, ZeroAttackAnchorsAndHandles)
{
    setStages (0.2f, 0.0f, 0.0f, 0.2f, 0.5f, 0.3f);
    EXPECT_FALSE (model.canMoveX (0));
    EXPECT_FALSE (model.canMoveX (1)); // the delay end never moves
    EXPECT_TRUE (model.canMoveX (2));  // the attack end, at the delay end
    EXPECT_FALSE (model.canMoveX (3)); // the hold end at that same time
    EXPECT_FALSE (model.hasCurveHandle (2)); // zero-length attack
    EXPECT_FALSE (model.hasCurveHandle (3)); // hold ends have none
    EXPECT_TRUE (model.hasCurveHandle (4));

    // A zero-length stage keeps its free nodes at the middle when written back.
    processor.getCurveShapes().setEnvelopeNodes (0, { { 0.25f, 0.4f, 0.0f, -1 } });
    model.setPoints (model.points());
    const auto nodes = processor.getCurveShapes().getEnvelopeNodes (0);
    ASSERT_EQ (nodes.size(), 1u);
    EXPECT_NEAR (nodes[0].x, 1.5f / 5.0f, 1e-5f);
}

TEST_F (EnvelopeCurveModelTest, TimeTextFormatsAndParses)
{
    setStages (0.0f, 0.1f, 0.0f, 0.2f, 0.5f, 20.0f);
    struct Shown
    {
        float seconds;
        const char* text;
    };
    const Shown shown[] = { { 0.005f, "5.00 ms" }, { 0.0123f, "12.3 ms" }, { 0.5f, "500 ms" },
                            { 0.1234567f, "123.457 ms" }, { 1.234f, "1.234 s" }, { 12.5f, "12.50 s" } };
    for (const auto& c : shown)
        EXPECT_EQ (model.formatX (model.secondsToX (c.seconds)), c.text);

    struct Typed
    {
        const char* text;
        bool accepted;
        float seconds;
    };
    const Typed typed[] = { { "250", true, 0.25f }, { "1.5 s", true, 1.5f }, { "1.5s", true, 1.5f },
                            { "2 ms", true, 0.002f }, { " 2MS ", true, 0.002f }, { "abc", false, 0.0f },
                            { "", false, 0.0f }, { "s", false, 0.0f } };
    for (const auto& c : typed)
    {
        float x = -7.0f;
        EXPECT_EQ (model.parseX (c.text, x), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_NEAR (model.xToSeconds (x), c.seconds, 1e-4f) << c.text;
        else
            EXPECT_FLOAT_EQ (x, -7.0f) << c.text;
    }

    // Beyond the view: the view widens to show it.
    float x = 0.0f;
    ASSERT_TRUE (model.parseX ("500 s", x));
    model.animateView (0.0, true);
    EXPECT_NEAR (model.xToSeconds (x), 100.0f, 1e-3f);
    EXPECT_LE (x, 1.0f);
}

TEST_F (EnvelopeCurveModelTest, GridFromTheSharedParameters)
{
    setStages (0.0f, 2.0f, 0.0f, 3.0f, 0.5f, 4.0f);
    set ("env-grid", 0.0f); // 5 ms
    model.zoomAt (10.0f / model.shownSpan(), 0.0f);
    EXPECT_NEAR (model.shownSpan(), 10.0f, 1e-3f);
    EXPECT_EQ (model.gridColumns(), 512);
    set ("env-grid", 0.75f); // 1 s
    EXPECT_EQ (model.gridColumns(), 10);

    struct Rows
    {
        float v;
        int rows;
    };
    for (const auto& c : { Rows { 0.0f, 100 }, Rows { 3.5f / 7.0f, 10 }, Rows { 1.0f, 2 } })
    {
        set ("env-grid-down", c.v);
        EXPECT_EQ (model.gridRows(), c.rows) << c.v;
    }
}

TEST_F (EnvelopeCurveModelTest, ZoomKeepsTheAnchorAndFollowsGrowth)
{
    setStages (0.3f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f);
    model.animateView (0.0, true);
    EXPECT_TRUE (model.isDefaultView());
    const auto rightEdge = model.xToSeconds (1.0f);
    model.zoomAt (0.5f, 1.0f);
    EXPECT_NEAR (model.xToSeconds (1.0f), rightEdge, 1e-4f);
    EXPECT_FALSE (model.isDefaultView());

    // A view zoomed into the start stays put when a stage grows.
    model.zoomAt (0.5f, 0.0f);
    setTime ("modenv1-release", 3.0f);
    EXPECT_FALSE (model.followLength());

    // A full view widens with the envelope.
    model.resetView();
    model.animateView (0.0, true);
    setTime ("modenv1-release", 6.0f);
    EXPECT_TRUE (model.followLength());
    model.animateView (0.0, true);
    EXPECT_NEAR (model.shownSpan(), 1.1f * (0.5f + 0.5f + 6.0f), 0.05f);

    // Reset puts the parameters back and clears the nodes.
    model.reset();
    EXPECT_FLOAT_EQ (state.getParameter ("modenv1-release")->getValue(),
                     state.getParameter ("modenv1-release")->getDefaultValue());
    EXPECT_TRUE (processor.getCurveShapes().getEnvelopeNodes (0).empty());
}
} // namespace
} // namespace vantorel
