/*
 * Drives an EditorSnapshot by hand, without voices, and reads back what the editor would display.
 * Publishing blocks collects modulation peaks and runs the countdown between snapshots, while
 * updateEditorSnapshot refreshes voice values, markers and playheads directly.
 */
#include "engine/voice/EditorSnapshot.h"

#include "engine/voice/VantorelSynthesiser.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
struct EditorSnapshotFixture : ::testing::Test
{
    // Later members are built from references to earlier ones, so the declaration order must be
    // kept.
    VantorelSynthesiser synth; // no voices: nothing sounds
    ModulationMatrix matrix;
    ModulationRouter router { matrix };
    ModulatorBindings bindings;
    ModEnvelopeBank envelopes { bindings, nullptr };
    EditorSnapshot snapshot { synth, matrix, router, envelopes };

    void SetUp() override { matrix.resetDisplayValues(); }
};

TEST_F (EditorSnapshotFixture, PeaksKeepTheLargestBlockEndValue)
{
    auto* offsets = matrix.modulationOffsets();
    offsets[26].store (-0.8f);
    snapshot.publish (512, true, 48000.0);
    offsets[26].store (0.3f);
    snapshot.publish (512, true, 48000.0);
    // The peak is chosen by magnitude and keeps its sign, so -0.8 outlasts the later 0.3.
    EXPECT_FLOAT_EQ (matrix.takeDisplayValue (26), -0.8f);
}

TEST_F (EditorSnapshotFixture, CountdownRunsOnlyWhileTheEditorIsOpen)
{
    snapshot.publish (512, false, 48000.0);
    EXPECT_EQ (snapshot.getCountdown(), 0);
    snapshot.publish (512, true, 48000.0); // the first open block takes a snapshot
    // 1600 samples are a thirtieth of a second at 48000 Hz. The next open block subtracts its 512,
    // leaving 1088.
    EXPECT_EQ (snapshot.getCountdown(), 1600);
    snapshot.publish (512, true, 48000.0);
    EXPECT_EQ (snapshot.getCountdown(), 1088);
    snapshot.publish (512, false, 48000.0);
    EXPECT_EQ (snapshot.getCountdown(), 0);
}

TEST_F (EditorSnapshotFixture, WithoutVoicesOnlyRunningGlobalEnvelopesShowPlayheads)
{
    // A leftover value that the snapshot must clear, since no voice is there to supply one.
    matrix.voiceDisplayModulation()[40].store (0.7f);
    envelopes.prepare (48000.0, 120.0, nullptr);
    float values[ModEnvelopeBank::numEnvelopes] {};
    envelopes.step (true, false, true, true, values);
    for (int i = 0; i < 100; ++i)
        envelopes.step (true, true, false, false, values);

    snapshot.updateEditorSnapshot();
    EXPECT_EQ (snapshot.getMarkerCount(), 0);
    EXPECT_EQ (matrix.voiceDisplayModulation()[40].load(), 0.0f);
    // A negative playhead means there is nothing to show.
    EXPECT_GE (snapshot.getPlayhead (0, 0), 0.0f);
    EXPECT_GE (snapshot.getPlayhead (0, 2), 0.0f);
    EXPECT_LT (snapshot.getPlayhead (8, 0), 0.0f); // filter envelope: voices only
}
} // namespace
} // namespace vantorel
