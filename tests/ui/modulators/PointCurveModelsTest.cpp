/*
 * Drives the LFO and tracker curve models against a live processor and checks each edit from
 * outside the model. A write through setPoints is compared with the processor's curve-shape store,
 * with the text property in the state tree, or with what points() returns afterwards. Parameters
 * are set as normalised values through the host path, and the models are expected to follow them
 * at the next query. Model numbers and property names count from 1, while the store's getters
 * count from 0.
 */
#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/CurveText.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/LfoCurveModel.h"
#include "ui/modulators/TrackerCurveModel.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The models against a real processor: what they store is read back from the curve-shape
// store, the saved state text and the parameters as a host sees them.
struct PointCurveModels : public ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so JUCE is running before the
    // plugin exists and until it is gone. The two references below point into the plugin and must
    // stay after it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin { createPluginFilter() };
    VantorelProcessor& processor = static_cast<VantorelProcessor&> (*plugin);
    juce::AudioProcessorValueTreeState& state = processor.getParameterState();

    void set (const juce::String& id, float v)
    {
        auto* parameter = state.getParameter (id);
        // A failed assertion here leaves only set(), not the calling test, but it keeps the null
        // parameter from being used.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (v);
    }

    float value (const juce::String& id) { return state.getParameter (id)->getValue(); }

    // Coordinates and curve may differ by up to 1e-6, while the slot must match exactly. The size
    // check comes first so that b[i] is in range.
    static bool samePoints (const CurvePoints& a, const CurvePoints& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i].x - b[i].x) > 1e-6f || std::abs (a[i].y - b[i].y) > 1e-6f
                || std::abs (a[i].curve - b[i].curve) > 1e-6f || a[i].slot != b[i].slot)
                return false;
        return true;
    }
};

TEST_F (PointCurveModels, LfoShowsItsBuiltInShapeUntilEdited)
{
    LfoCurveModel model (processor, state, 2);
    // The top of the range would scale to 72, one past the last of 72 shapes, so the expected
    // index is held at 71.
    set ("lfo2-wave", 1.0f);
    EXPECT_TRUE (samePoints (model.points(), lfoshapes::shape (71))); // not 72
    // The half step aims at the middle of choice 5, where rounding cannot tip the result into a
    // neighbour: 5.5 / 72 gives 5.
    set ("lfo2-wave", (5.0f + 0.5f) / 72.0f);
    EXPECT_TRUE (samePoints (model.points(), lfoshapes::shape (5)));

    // The first edit turns the edited copy into the custom shape; the built-in one is untouched.
    auto edited = model.points();
    // Copied before moveNode changes the list in place, so the last comparison can tell whether
    // the library's own shape was altered.
    const auto builtIn = edited;
    ASSERT_GE (edited.size(), 2u);
    model.moveNode (edited, 1, { edited[1].x, 0.9f, 0.0f, 4 }, false, model.gridColumns(), model.gridRows());
    model.setPoints (edited);
    EXPECT_TRUE (samePoints (model.points(), edited));
    // Model number 2 is entry 1 in the store but keeps its number in the property name below.
    EXPECT_TRUE (samePoints (processor.getCurveShapes().getLfoShape (1), edited));
    EXPECT_TRUE (samePoints (lfoshapes::shape (5), builtIn));
    EXPECT_EQ (state.state.getProperty ("uiLfoShape2").toString(), formatCurveText (edited));

    // Down to one point is still a custom shape; only reset brings the built-in shape back.
    model.setPoints ({ { 0.5f, 0.25f, 0.0f, -1 } });
    EXPECT_EQ (model.points().size(), 1u);
    model.reset();
    EXPECT_TRUE (samePoints (model.points(), lfoshapes::shape (5)));
}

TEST_F (PointCurveModels, StoredListsAreSortedLimitedAndClamped)
{
    LfoCurveModel lfo (processor, state, 6);
    // Seventy points are listed from i = 69 down to 0 and share x in pairs: i = 1 and i = 0 both
    // give x = 0. The odd one of each pair, with slot 1, is listed just before the even one with
    // slot 20. Sorting and keeping 64 points leaves pairs 0 to 31, which is why the last x is 31 /
    // 40.
    CurvePoints many;
    for (int i = 69; i >= 0; --i)
        many.push_back ({ (float) (i / 2) / 40.0f, 0.5f, 0.0f, i % 2 == 0 ? 20 : 1 });
    lfo.setPoints (many);
    const auto stored = lfo.points();
    ASSERT_EQ (stored.size(), 64u);
    EXPECT_FLOAT_EQ (stored.front().x, 0.0f);
    EXPECT_FLOAT_EQ (stored.back().x, 31.0f / 40.0f); // the 64 smallest x
    EXPECT_EQ (stored[0].slot, 1);                     // stable: the later-listed twin first
    EXPECT_EQ (stored[1].slot, -1);                    // slot 20 is dropped

    TrackerCurveModel tracker (processor, state, 3);
    // Each number lies outside its range except the slots. The first point becomes (1, 0) with
    // curve 3 and the second (0, 1) with curve -3, and sorting by x then swaps them, so clamped[0]
    // comes from the second point.
    tracker.setPoints ({ { 1.4f, -0.5f, 7.0f, 2 }, { -0.2f, 2.0f, -9.0f, -1 } });
    const auto clamped = processor.getCurveShapes().getTrackerShape (2);
    ASSERT_EQ (clamped.size(), 2u);
    EXPECT_FLOAT_EQ (clamped[0].x, 0.0f);
    EXPECT_FLOAT_EQ (clamped[0].y, 1.0f);
    EXPECT_FLOAT_EQ (clamped[0].curve, -3.0f);
    EXPECT_FLOAT_EQ (clamped[1].x, 1.0f);
    EXPECT_FLOAT_EQ (clamped[1].y, 0.0f);
    EXPECT_FLOAT_EQ (clamped[1].curve, 3.0f);
    EXPECT_EQ (state.state.getProperty ("uiTrackerShape3").toString(), formatCurveText (clamped));
}

TEST_F (PointCurveModels, TrackerDefaultLineAndGrid)
{
    TrackerCurveModel model (processor, state, 1);
    // Nothing has been stored for this tracker yet, so the model answers with a straight line from
    // corner to corner.
    EXPECT_TRUE (samePoints (model.points(), { { 0.0f, 0.0f, 0.0f, -1 }, { 1.0f, 1.0f, 0.0f, -1 } }));
    set ("track1-source", 1.5f / 5.0f); // Velocity
    EXPECT_FALSE (model.isNoteSource());
    EXPECT_EQ (model.gridColumns(), 8);
    set ("track1-source", 0.0f); // Note
    EXPECT_TRUE (model.isNoteSource());
    EXPECT_EQ (model.gridColumns(), 10);
    EXPECT_EQ (model.gridRows(), 8);
    EXPECT_FALSE (model.isCyclic());

    // Numbers out of range show the defaults and store nothing.
    TrackerCurveModel outside (processor, state, 5);
    outside.setPoints ({ { 0.5f, 0.5f, 0.0f, -1 } });
    // Two points mean the default line, not the single point just passed in.
    EXPECT_EQ (outside.points().size(), 2u);
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE (processor.getCurveShapes().getTrackerShape (t).empty());
}

TEST_F (PointCurveModels, LfoGridAndPhaseFollowTheParameters)
{
    LfoCurveModel model (processor, state, 1);
    struct Case
    {
        float grid, gridDown;
        int columns, rows;
    };
    // Columns are the grid step plus one: 7.5 / 32 is step 7 and gives 8. Rows do not follow their
    // step that way: step 4 of 9 gives 8 and step 6 gives 16. Both ends of each range are
    // included.
    const Case cases[] = { { 0.0f, 0.0f, 1, 2 }, { 1.0f, 1.0f, 32, 32 }, { 7.5f / 32.0f, 4.5f / 9.0f, 8, 8 },
                           { 15.5f / 32.0f, 6.5f / 9.0f, 16, 16 } };
    for (const auto& c : cases)
    {
        set ("lfo1-grid", c.grid);
        set ("lfo1-grid-down", c.gridDown);
        EXPECT_EQ (model.gridColumns(), c.columns) << c.grid;
        EXPECT_EQ (model.gridRows(), c.rows) << c.gridDown;
    }
    set ("lfo1-phase", 0.3f);
    EXPECT_NEAR (model.phaseOffset(), 0.3f, 1e-6f);
    EXPECT_TRUE (model.isCyclic());
    EXPECT_FALSE (model.canZoom());
}

TEST_F (PointCurveModels, ShapePresetsSetSyncRateAndPolarity)
{
    // Known starting values, so that a call that must change nothing can be told from one that
    // writes.
    set ("lfo3-sync", 0.0f);
    set ("lfo3-rate", 0.1f);
    set ("lfo3-unipolar", 0.0f);
    applyShapePreset (state, 3, 10); // formula shapes carry no preset
    EXPECT_FLOAT_EQ (value ("lfo3-sync"), 0.0f);
    EXPECT_FLOAT_EQ (value ("lfo3-rate"), 0.1f);

    for (int shape = lfoshapes::numFormulaShapes; shape < lfoshapes::numShapes; ++shape)
    {
        // The preset table starts at the first shape after the formula shapes, hence the shifted
        // index.
        const auto& preset = lfoshapes::presetShapes[shape - lfoshapes::numFormulaShapes];
        // Stays -1 when the preset's length matches no sync division. The rate is then expected to
        // keep its earlier value.
        int row = -1;
        for (int r = 0; r < numSyncDivisions; ++r)
            if (juce::String (syncDivisions[r].name) == preset.syncLength)
                row = r;
        // Set back on each pass, otherwise a preset without a matching length would show the rate
        // left by the shape before it.
        set ("lfo3-rate", 0.1f);
        applyShapePreset (state, 3, shape);
        EXPECT_FLOAT_EQ (value ("lfo3-sync"), 1.0f) << shape;
        // A matching row is stored as the middle of one of 24 steps, so row 0 gives 0.5 / 24,
        // about 0.021.
        EXPECT_NEAR (value ("lfo3-rate"), row < 0 ? 0.1f : ((float) row + 0.5f) / 24.0f, 1e-6f) << shape;
        EXPECT_FLOAT_EQ (value ("lfo3-unipolar"), preset.unipolar != 0 ? 1.0f : 0.0f) << shape;
    }
}
} // namespace
} // namespace vantorel
