/*
 * Opens the editor on a real processor and checks the header strip from end to end: where each
 * piece sits, what it paints, what it shows of the processor's tempo, load and peaks, and what
 * clicks and typed text do to the parameters. Tests reach components by their id and drive them by
 * calling mouse handlers and timer callbacks directly, so the number of ticks is exact and no
 * waiting is needed. Values flow both ways: a rendered block or raised peak is picked up by a
 * chip's next tick, while a click or entry is read back as the normalised value a host would see.
 */
#include "EditorTestSupport.h"
#include "FixedTempo.h"

#include "../toolkit/ControlTestSupport.h"
#include "../toolkit/ToolkitTestSupport.h"
#include "TestEnvironment.h"
#include "state/PatchPaths.h"
#include "ui/editor/CpuChip.h"
#include "ui/editor/GlyphButtons.h"
#include "ui/editor/HeaderChipPainting.h"
#include "ui/editor/HeaderMeter.h"
#include "ui/editor/PresetChip.h"
#include "ui/editor/TempoChip.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/SelectionPanel.h"

#include <cmath>

namespace vantorel::test
{
namespace
{
using R = juce::Rectangle<int>;

struct HeaderBar : public EditorFixture
{
    // Looks the component up by id and casts it to its concrete class, so tests can use members
    // that a plain component lacks. A wrong id or class is reported with the id.
    template <typename T>
    T& child (const char* id)
    {
        auto* c = dynamic_cast<T*> (region (id));
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    // Returns the normalised value, 0 to 1, not the value in its own unit: a tempo at the top of
    // its range reads 1.0.
    float host (const char* id) { return processor->getParameterState().getParameter (id)->getValue(); }

    // The call is qualified with test:: because this member has the same name and would otherwise
    // hide the free function.
    void renderAtTempo (double bpm) { test::renderAtTempo (*processor, playHead, bpm); }

    // Runs the editor's timer work by hand, n times in a row, so a test does not depend on the
    // message loop or the clock.
    void tickEditor (VantorelEditor& e, int n)
    {
        for (int i = 0; i < n; ++i)
            e.timerCallback();
    }

    test::FixedTempo playHead;
};

// The sizes are the design size, one and a half times it and half of it (1016, 1524 and 508 wide).
// The same rectangles are expected at all three, so bounds stay in design units and scaling has to
// happen outside them.
TEST_F (HeaderBar, EveryComponentSitsInItsRectangleWithItsCaption)
{
    auto& e = open();
    for (const auto size : {juce::Point<int> (1016, 736), juce::Point<int> (1524, 1104), juce::Point<int> (508, 368)})
    {
        e.setSize (size.x, size.y);
        // Neighbours are 3 apart within a group: the preset chip ends at 278 and save starts at
        // 281, save ends at 305 and save as starts at 308.
        const std::pair<const char*, R> fixed[] = {
            {"headerCard", R (2, 2, 1012, 32)},  {"presetChip", R (10, 8, 268, 20)}, {"save", R (281, 8, 24, 20)},
            {"save as", R (308, 8, 24, 20)},     {"headerMeter", R (947, 8, 27, 20)}, {"menu", R (982, 8, 24, 20)},
        };
        for (const auto& [id, area] : fixed)
        {
            ASSERT_NE (region (id), nullptr) << id;
            EXPECT_EQ (region (id)->getBounds(), area) << id;
        }

        // Packed leftwards from the CPU chip, whose right edge is 944.
        const int cpu = chipWidthFor ("CPU"), tempo = chipWidthFor ("BPM 300.0");
        // These positions follow from measured text widths, so they are computed rather than
        // fixed. The tempo chip is sized for "BPM 300.0", the top of the tempo range, and so keeps
        // its width when a shorter tempo is shown.
        EXPECT_EQ (region ("cpuChip")->getBounds(), R (944 - cpu, 8, cpu, 20));
        EXPECT_EQ (region ("tempoChip")->getBounds(), R (944 - cpu - 8 - tempo, 8, tempo, 20));
        EXPECT_EQ (region ("redo")->getBounds(), R (944 - cpu - 16 - tempo - 24, 8, 24, 20));
        // 51 is two 24 wide buttons plus the 3 between them, which puts undo directly left of
        // redo.
        EXPECT_EQ (region ("undo")->getBounds(), R (944 - cpu - 16 - tempo - 51, 8, 24, 20));
    }

    auto& chip = child<PresetChip> ("presetChip");
    EXPECT_EQ (chip.getSoundName(), "Init Patch");
    EXPECT_EQ (chip.shownLabel(), "PRESET");
    // The arrows are children of the chip, so these are chip coordinates: 232 here is 242 in the
    // header. They end at 264, 4 short of the chip's right edge.
    EXPECT_EQ (chip.previousButton.getBounds(), R (232, 0, 16, 20));
    EXPECT_EQ (chip.nextButton.getBounds(), R (248, 0, 16, 20));
    // Nothing to undo yet and no stored sound loaded: only save as and the menu are live.
    for (const char* id : {"save", "undo", "redo"})
        EXPECT_FALSE (region (id)->isEnabled()) << id;
    EXPECT_TRUE (region ("save as")->isEnabled());
    EXPECT_TRUE (region ("menu")->isEnabled());
}

TEST_F (HeaderBar, TheCardPaintsTheWordmarkCentredAndTheChipsInThePalette)
{
    auto& e = open();
    // The design size is needed here, because the fixed sample points below are design coordinates
    // used directly as pixels.
    e.setSize (1016, 736);
    const auto image = snapshotOf (canvas());

    // Chip faces: sampled inside the chip, away from text (the meter between its bars and edge).
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 10), palette.controlFill));
    // The x comes from the component since this chip's left edge depends on its text width. Three
    // pixels in and near the bottom keeps the sample off the caption.
    EXPECT_TRUE (coloursNear (image.getPixelAt (region ("cpuChip")->getX() + 3, 25), palette.controlFill));
    EXPECT_TRUE (coloursNear (image.getPixelAt (950, 18), palette.controlFill));
    EXPECT_TRUE (coloursNear (image.getPixelAt (984, 10), palette.controlFill));
    // The card around them.
    EXPECT_TRUE (coloursNear (image.getPixelAt (336, 18), palette.headerCard));
    // Both card samples lie in gaps: 336 is just past save as, which ends at 332, and 1010 is past
    // the menu button, which ends at 1006.
    EXPECT_TRUE (coloursNear (image.getPixelAt (1010, 30), palette.headerCard));

    // The wordmark is drawn somewhere around the middle and nowhere near the chips.
    int inked = 0;
    // Counts pixels that differ from the card by more than the tolerance of 6. Of the 2800 in this
    // area more than 40 must differ, which proves there is ink without tying the test to a font's
    // exact shapes.
    for (int x = 440; x < 580; ++x)
        for (int y = 8; y < 28; ++y)
            inked += coloursNear (image.getPixelAt (x, y), palette.headerCard, 6) ? 0 : 1;
    EXPECT_GT (inked, 40);
}

TEST_F (HeaderBar, ChipsShowTheProcessorsTempoLoadAndPeaks)
{
    // Rounding to one decimal comes before a trailing zero is dropped: 99.96 becomes 100.0 and is
    // shown as "100", while 87.25 becomes "87.3".
    const std::pair<double, const char*> tempos[] = {{120.0, "120"}, {99.96, "100"}, {87.25, "87.3"}, {20.0, "20"}};
    for (const auto& [tempo, text] : tempos)
        EXPECT_EQ (TempoChip::tempoText (tempo), text) << tempo;

    auto& e = open();
    juce::ignoreUnused (e);
    renderAtTempo (87.25);
    auto& tempoChip = child<TempoChip> ("tempoChip");
    // The rendered block only changes the processor; the chip has to tick before it is asked for
    // the new tempo.
    tempoChip.timerCallback();
    EXPECT_EQ (TempoChip::tempoText (processor->getTempo()), "87.3");
    // A press opens the entry already filled with the shown, rounded text. Closing with false
    // leaves it without committing, so the tempo is not changed for the checks that follow.
    tempoChip.mouseDown (mouseAt (tempoChip, {5, 5}));
    EXPECT_TRUE (tempoChip.isEditing());
    EXPECT_EQ (tempoChip.getEntry().getText(), "87.3");
    tempoChip.close (false);

    // The CPU chip samples the load the block just measured, in 0..1.
    auto& cpu = child<CpuChip> ("cpuChip");
    cpu.timerCallback();
    EXPECT_EQ (cpu.sampleCount(), 1);
    EXPECT_GE (cpu.newestSample(), 0.0f);
    EXPECT_LE (cpu.newestSample(), 1.0f);
    for (int i = 0; i < 12; ++i)
        cpu.timerCallback();
    // Thirteen ticks have run by now, but the history keeps ten samples.
    EXPECT_EQ (cpu.sampleCount(), 10);

    // One peak of 1.0: the clip light holds 45 ticks, the bar falls by 0.86 a tick until -48 dB.
    auto& meter = child<HeaderMeter> ("headerMeter");
    meter.timerCallback(); // takes whatever the block left
    for (int i = 0; i < 200; ++i)
        meter.timerCallback();
    // The 200 ticks are far more than the 37 a full bar needs to fall and the 45 of the clip
    // light, so the peak raised next starts from a resting meter.
    ASSERT_EQ (meter.getLevel (0), 0.0f);
    // The two channels get different peaks so that swapped channels would show, and 0.5 also
    // proves that a peak below full scale leaves the clip light dark.
    processor->raiseOutputPeak (0, 1.0f);
    processor->raiseOutputPeak (1, 0.5f);
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getLevel (0), 1.0f);
    EXPECT_FLOAT_EQ (meter.getLevel (1), 0.5f);
    EXPECT_EQ (meter.getClipHold (0), 45);
    EXPECT_EQ (meter.getClipHold (1), 0);
    EXPECT_EQ (processor->takeOutputPeak (0), 0.0f); // each peak reaches one reader
    // Zero means "not seen yet", and each variable keeps the first tick at which its condition
    // held. The loop runs to 60 so that both events, at 37 and 45, fall inside it.
    int silentAt = 0, darkAt = 0;
    for (int k = 1; k <= 60; ++k)
    {
        meter.timerCallback();
        if (k == 1)
        {
            // The first tick without a new peak already falls, so the level after tick k is 0.86
            // to the power k. Each tick takes off about 1.31 dB: 36 give -47.2 dB and 37 give
            // -48.5 dB.
            EXPECT_FLOAT_EQ (meter.getLevel (0), 0.86f);
        }
        if (silentAt == 0 && meter.getLevel (0) == 0.0f)
            silentAt = k;
        if (darkAt == 0 && meter.getClipHold (0) == 0)
            darkAt = k;
    }
    EXPECT_EQ (silentAt, 37); // 0.86^37 is below -48 dB, 0.86^36 is not
    EXPECT_EQ (darkAt, 45);
    EXPECT_EQ (HeaderMeter::position (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (HeaderMeter::position (1.0f), 1.0f);
    // The position is linear in decibels over the 48 dB range: 10 to the power -1.2 is -24 dB, and
    // (-24 + 48) / 48 is 0.5.
    EXPECT_NEAR (HeaderMeter::position (std::pow (10.0f, -1.2f)), 0.5f, 1e-5f);

    // Painted: lit clip light red, bar green at its bottom.
    processor->raiseOutputPeak (0, 1.0f);
    // The raised peak reaches the meter only on a tick, so this must come before the snapshot.
    meter.timerCallback();
    const auto image = snapshotOf (meter);
    EXPECT_TRUE (coloursNear (image.getPixelAt (meter.clipLight (0).getX() + 1, meter.clipLight (0).getY()),
                              juce::Colour (0xffff4d50)));
    const auto track = meter.barTrack (0);
    EXPECT_EQ (track, R (8, 6, 4, 11));
    // Samples the lowest row of the track, y 16, which a full bar covers. A bound on the green
    // channel alone leaves room for shading.
    EXPECT_GT (image.getPixelAt (track.getX() + 1, track.getBottom() - 1).getGreen(), 180);
}

TEST_F (HeaderBar, TheSoundChipCaptionAndItsClicks)
{
    PresetChip chip;
    chip.setBounds (0, 0, 268, 20);
    // The caption is the shelf and the first part of the folder path, in capitals. With no folder
    // the shelf stands alone, and with no shelf the folder is ignored and the caption falls back
    // to PRESET.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Factory", "Bass/Mono", "FACTORY / BASS"}, {"User", "", "USER"}, {"", "Pads", "PRESET"}};
    for (const auto& [shelf, folder, shown] : cases)
    {
        chip.setShelfAndFolder (shelf, folder);
        EXPECT_EQ (chip.shownLabel(), shown) << shelf << " " << folder;
    }

    int opens = 0;
    std::vector<int> steps;
    chip.onOpen = [&] { ++opens; };
    chip.onStep = [&] (int delta) { steps.push_back (delta); };
    click (chip, {50, 10});
    EXPECT_EQ (opens, 1);
    // Released outside the body, or on an arrow: no open.
    chip.mouseDown (mouseAt (chip, {50, 10}));
    // The chip is 268 wide, so a release at x 300 is outside it and cancels the press.
    chip.mouseUp (mouseAt (chip, {300, 10}, juce::ModifierKeys()));
    // This event belongs to the arrow and carries the arrow's coordinates. Read as chip
    // coordinates, 4, 4 would land in the body, so the chip has to take account of where the event
    // came from.
    chip.mouseUp (mouseAt (chip.nextButton, {4, 4}, juce::ModifierKeys()));
    EXPECT_EQ (opens, 1);
    chip.previousButton.onClick();
    chip.nextButton.onClick();
    EXPECT_EQ (steps, (std::vector<int>{-1, 1}));
}

// The arrows are painted from 232 to 264, but the area that steps runs from 228 to 268. The test
// holds both facts apart: the painted bounds stay put while presses in the 4 pixel margins on
// either side still step.
TEST_F (HeaderBar, TheSoundChipsArrowsAnswerAcrossTheirWholeShare)
{
    PresetChip chip;
    chip.setBounds (0, 0, 268, 20);
    // The painted arrows keep their place.
    EXPECT_EQ (chip.previousButton.getBounds(), R (232, 0, 16, 20));
    EXPECT_EQ (chip.nextButton.getBounds(), R (248, 0, 16, 20));

    int opens = 0;
    std::vector<int> steps;
    chip.onOpen = [&] { ++opens; };
    chip.onStep = [&] (int delta) { steps.push_back (delta); };
    // From the end of the name to the chip's right edge, at every height, a press steps.
    for (int x = 228; x < 268; ++x)
        for (int y : {0, 10, 19})
        {
            // Cleared for each point, so that each press must give exactly one step and a double
            // step would fail.
            steps.clear();
            // Asks the chip which component a real press would reach. If it is an arrow its click
            // is fired, otherwise the chip itself is clicked, so the test accepts either of them
            // handling the margins.
            auto* hit = chip.getComponentAt (x, y);
            if (auto* arrow = dynamic_cast<juce::TextButton*> (hit))
                arrow->onClick();
            else
                click (chip, {x, y});
            EXPECT_EQ (steps, (std::vector<int>{x < 248 ? -1 : 1})) << x << "," << y;
        }
    EXPECT_EQ (opens, 0);
    // 227 is the last column of the body, one pixel left of the first that steps.
    click (chip, {227, 10});
    EXPECT_EQ (opens, 1);
}

TEST_F (HeaderBar, DisabledGlyphButtonsSinkIntoTheCard)
{
    const auto background = palette.headerCard;
    // Paints one button over a filled card into an image of its own. The background has to be
    // filled first for translucent paint to blend with it, and passing false to
    // paintEntireComponent makes the component's own alpha count.
    const auto paintOf = [&background] (bool enabled) {
        GlyphButton button ("undo", 0);
        button.setBounds (0, 0, 24, 20);
        button.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 24, 20, true);
        juce::Graphics g (image);
        g.fillAll (background);
        button.paintEntireComponent (g, false);
        return image;
    };
    // Compares by perceived brightness, so a change of hue at equal brightness counts as no
    // distance.
    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getPerceivedBrightness() - b.getPerceivedBrightness());
    };
    // The largest brightness step between the glyph and the face beside it.
    const auto glyphContrast = [&distance] (const juce::Image& image) {
        // x 4 is on the button's face, left of the area from 6 to 17 that is searched for the
        // glyph. The largest difference is taken because most pixels there may be plain face.
        const auto face = image.getPixelAt (4, 10);
        float most = 0.0f;
        for (int y = 3; y < 17; ++y)
            for (int x = 6; x < 18; ++x)
                most = std::max (most, distance (image.getPixelAt (x, y), face));
        return most;
    };

    const auto enabled = paintOf (true), disabled = paintOf (false);
    const float enabledFace = distance (enabled.getPixelAt (4, 10), background);
    const float disabledFace = distance (disabled.getPixelAt (4, 10), background);
    // The limits are relative, so they survive a palette change: if the enabled face stood 0.10
    // from the card, the disabled one would have to stay under 0.06.
    EXPECT_LT (disabledFace, 0.6f * enabledFace);
    EXPECT_LT (glyphContrast (disabled), 0.4f * glyphContrast (enabled));
}

TEST_F (HeaderBar, TypedTempoSetsTheSynthTempoAsAHostSeesIt)
{
    open();
    auto& chip = child<TempoChip> ("tempoChip");
    HostRecorder recorder (*processor);
    // Plays one whole entry: press to open, replace the text without a change notification, then
    // close. True commits as Return does, false drops the text as Escape does.
    auto type = [&] (const char* text, bool commit)
    {
        chip.mouseDown (mouseAt (chip, {5, 5}));
        chip.getEntry().setText (text, false);
        chip.close (commit);
    };

    type ("400", true);
    EXPECT_FALSE (chip.isEditing());
    // 400 is above the range and is held at 300, which is 1.0 normalised. Committing also switches
    // synth-tempo-on.
    EXPECT_FLOAT_EQ (host ("synth-tempo"), 1.0f);
    EXPECT_FLOAT_EQ (host ("synth-tempo-on"), 1.0f);
    // Two parameters were changed, so there are two gestures, and each begin needs its end for a
    // host to record the change properly.
    EXPECT_EQ (recorder.begins.size(), 2u);
    EXPECT_EQ (recorder.ends.size(), 2u);

    type ("90", false); // Escape
    type ("  ", true);  // empty Return
    // Neither a cancelled entry nor a blank one may touch the tempo, so the value from the first
    // commit still stands.
    EXPECT_FLOAT_EQ (host ("synth-tempo"), 1.0f);
    // Below the range the value is held at its lower end, 20, which is 0.0 normalised.
    type ("5", true);
    EXPECT_FLOAT_EQ (host ("synth-tempo"), 0.0f);
    type ("160", true);
    // The range is 20 to 300, so 160 gives (160 - 20) / (300 - 20) = 0.5.
    EXPECT_NEAR (host ("synth-tempo"), 140.0f / 280.0f, 1e-6f);
}

TEST_F (HeaderBar, UndoAndRedoButtonsWalkTheEditHistory)
{
    auto& e = open();
    auto& undoButton = child<GlyphButton> ("undo");
    auto& redoButton = child<GlyphButton> ("redo");
    // The editor ticks before the edit, so that its first ticks are not mixed up with the change
    // that undo has to take back.
    tickEditor (e, 2);
    const float before = host ("level");

    processor->getParameterState().getParameter ("level")->setValueNotifyingHost (0.25f);
    // The edit was made on the parameter and not through the editor, so the editor needs ticks
    // before its undo button can be expected to light up.
    tickEditor (e, 12);
    ASSERT_TRUE (undoButton.isEnabled());
    EXPECT_FALSE (redoButton.isEnabled());

    click (undoButton, {12, 10});
    EXPECT_FLOAT_EQ (host ("level"), before);
    // No tick runs between the click and these checks, so the click itself has to refresh both
    // buttons. Undo going dark also shows that the edit made a single history step.
    EXPECT_FALSE (undoButton.isEnabled());
    EXPECT_TRUE (redoButton.isEnabled());

    click (redoButton, {12, 10});
    EXPECT_FLOAT_EQ (host ("level"), 0.25f);
    EXPECT_TRUE (undoButton.isEnabled());
    EXPECT_FALSE (redoButton.isEnabled());

    // A disabled button paints its face idle and its glyph at half alpha.
    EXPECT_EQ (headerButtonInk (0, true).getAlpha(), palette.textMuted.getAlpha() / 2);
}

TEST_F (HeaderBar, TheOverflowMenuListsItsItemsAndEachDoesItsCommand)
{
    auto& e = open();
    auto& panel = child<SelectionPanel> ("selectionPanel");
    ASSERT_NE (e.getSettingsDialog(), nullptr);
    auto settingsShown = [&] { return e.getSettingsDialog()->isVisible() ? 1 : 0; };

    // Opens the menu, lets it settle, clicks one item and lets it close. It returns nothing
    // because ASSERT_TRUE needs that, and a failed assertion leaves only this lambda, not the
    // test.
    auto pick = [&] (int item)
    {
        click (child<OverflowButton> ("menu"), {12, 10});
        ASSERT_TRUE (panel.isOpen());
        // Hands the panel a time one second ahead so its opening is finished before the item
        // bounds are read. The later call uses two seconds, which keeps the panel's time moving
        // forward.
        panel.advanceTo (juce::Time::getMillisecondCounterHiRes() + 1000.0);
        // Anchored under the button, 168 wide, keeping its right edge (1006).
        EXPECT_NEAR (panel.panelBounds().getRight(), 1006.0f, 1.5f);
        click (panel, panel.itemBounds (item).getCentre());
        panel.advanceTo (juce::Time::getMillisecondCounterHiRes() + 2000.0);
    };

    // A second click while the list is open is refused: one list, nothing picked.
    click (child<OverflowButton> ("menu"), {12, 10});
    click (child<OverflowButton> ("menu"), {12, 10});
    ASSERT_TRUE (panel.isOpen());
    EXPECT_TRUE (panel.isShownFor (&e));
    panel.dismiss();
    panel.advanceTo (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    ASSERT_FALSE (panel.isOpen());
    EXPECT_EQ (settingsShown(), 0);

    pick (0);
    EXPECT_EQ (settingsShown(), 1);
    // Hidden again before the next pick so the dialog does not stay open over the header.
    e.getSettingsDialog()->setVisible (false);

    // "Load init values": the whole sound back to the init patch, as a host sees the parameters.
    auto& browser = child<PatchBrowser> ("patchBrowser");
    // Makes the browser, the chip and the processor all look as if a factory sound were loaded.
    // The command has to reset each of them, and a stale one would show in the checks below.
    browser.setLoadedSound ("Factory", "Bass/Mono", "Deep");
    child<PresetChip> ("presetChip").setShelfAndFolder ("Factory", "Bass/Mono");
    child<PresetChip> ("presetChip").setSoundName ("Deep");
    processor->loadedSoundKnown = true;
    auto* level = processor->getParameterState().getParameter ("level");
    const float initLevel = level->getValue();
    // Picks a value at least 0.4 away from the initial one, whichever half that lies in, so a
    // command that did nothing could not pass.
    level->setValueNotifyingHost (initLevel > 0.5f ? 0.1f : 0.9f);
    pick (1);
    EXPECT_FLOAT_EQ (level->getValue(), initLevel);
    EXPECT_EQ (child<PresetChip> ("presetChip").getSoundName(), "Init Patch");
    EXPECT_EQ (child<PresetChip> ("presetChip").shownLabel(), "PRESET");
    EXPECT_FALSE (browser.hasLoadedSound);
    EXPECT_EQ (browser.currentSoundName(), "Init Patch");
    // After the command the patch counts as edited but has no stored sound behind it, which is why
    // save is disabled while save as stays available.
    EXPECT_TRUE (browser.edited);
    EXPECT_FALSE (processor->loadedSoundKnown);
    EXPECT_FALSE (region ("save")->isEnabled());
    EXPECT_TRUE (region ("save as")->isEnabled());
}

TEST_F (HeaderBar, ChoosingAOneShotNoiseTypeSwitchesTheLayersOneShotOnOncePerEntry)
{
    auto* type = processor->getParameterState().getParameter ("noise2-type");
    auto* oneShot = processor->getParameterState().getParameter ("noise2-oneshot");
    ASSERT_NE (type, nullptr);
    ASSERT_NE (oneShot, nullptr);
    // Aims at the middle of one of 35 equal slots, so rounding cannot tip it into a neighbour:
    // index 30 gives 30.5 / 35, about 0.871, between 0.857 and 0.886.
    auto choose = [type] (int index) { type->setValueNotifyingHost (((float) index + 0.5f) / 35.0f); };

    // Already in the group when the editor opens: left alone.
    choose (30);
    // Set before the editor opens, so that 0 is the state it finds. Moving on to 31 stays within
    // the group and must not switch it on.
    oneShot->setValueNotifyingHost (0.0f);
    open();
    choose (31);
    EXPECT_EQ (oneShot->getValue(), 0.0f);

    choose (0);  // White
    // Going from outside the group to inside is what switches one-shot on; the step through index
    // 0 is needed to leave the group first.
    choose (29); // Sub Boom
    EXPECT_EQ (oneShot->getValue(), 1.0f);
    // Stands for a user switching it off again. That choice must last while the type moves within
    // the group, and ends only with the next entry from outside.
    oneShot->setValueNotifyingHost (0.0f);
    choose (31); // Floor Tom, still in the group
    EXPECT_EQ (oneShot->getValue(), 0.0f);
    choose (1);  // Pink
    choose (32); // Gong Low
    EXPECT_EQ (oneShot->getValue(), 1.0f);
}

TEST_F (HeaderBar, FactoryReinstallWritesTheBuiltInSoundsAndReportsTheCount)
{
    // This must stay first and must be fatal: the test deletes a folder below, and without this
    // check a wrong path could wipe a user's own patches.
    ASSERT_TRUE (patchstorage::patchFolder().getFullPathName().startsWith (temporaryHome().getFullPathName()));
    auto& e = open();

    const auto factory = patchstorage::patchFolder().getChildFile ("Factory");
    // Removed after the editor has opened, so that every file found below was written by the
    // reinstall call.
    factory.deleteRecursively();
    const int reported = e.reinstallFactorySounds();

    const int written = factory.findChildFiles (juce::File::findFiles, true, "*.vantorelpatch").size();
    // Without this, a reinstall that wrote nothing and reported 0 would pass the comparison.
    ASSERT_GT (written, 0);
    EXPECT_EQ (reported, written);
}
} // namespace
} // namespace vantorel::test
