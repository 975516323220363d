/*
 * Keeps the page's working pattern and view settings in step with the processor and the user
 * settings, and switches between views. Each timer frame first hands a pending edit to the
 * processor, then takes over a pattern changed elsewhere, and at last compares a fresh snapshot
 * with the one last shown to decide on layout and repaint. The revision kept in seenStateCounter
 * stops the page from reading back its own hand-over. View settings have one copy for the whole
 * process, which the page loads when built and updates when they change.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/modulation/ModIds.h"
#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "state/PatternDocument.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ThemedColours.h"

namespace vantorel
{
const std::array<std::array<const char*, 6>, 4> laneParameterIds { {
    { "lane1-level", "lane1-bipolar", "lane1-rate", "lane1-length", "lane1-trigger", "lane1-loop" },
    { "lane2-level", "lane2-bipolar", "lane2-rate", "lane2-length", "lane2-trigger", "lane2-loop" },
    { "lane3-level", "lane3-bipolar", "lane3-rate", "lane3-length", "lane3-trigger", "lane3-loop" },
    { "lane4-level", "lane4-bipolar", "lane4-rate", "lane4-length", "lane4-trigger", "lane4-loop" },
} };

// A quarter is 5040 ticks. The uneven divisions share out a plain span: 5 x 2016 fills four
// eighths (10080), while 7 x 720 and 9 x 560 each fill a quarter. The index is what the settings
// store, so a new entry in the middle would change the meaning of saved choices.
const std::array<PatternPage::GridDivision, 13> PatternPage::gridDivisions { {
    { "1/4", 5040 }, { "1/8", 2520 }, { "1/16", 1260 }, { "1/32", 630 }, { "1/8T", 1680 }, { "1/16T", 840 },
    { "1/32T", 420 }, { "1/8 x5", 2016 }, { "1/16 x7", 720 }, { "1/32 x9", 560 }, { "1/8D", 3780 },
    { "1/16D", 1890 }, { "1/32D", 945 },
} };

const std::array<const char*, 7> PatternPage::editToolNames { "Select", "Line", "Hold", "Ramp down", "Ramp up",
                                                             "Triangle", "Sine" };

PatternClipboard& patternClipboard()
{
    // Built on the first call and then kept until the process ends, so what one page copies can be
    // pasted in another.
    static PatternClipboard clipboard;
    return clipboard;
}

PatternPage::ViewState& PatternPage::viewState()
{
    static ViewState shared;
    return shared;
}

PatternPage::PatternPage (VantorelProcessor& p) : processor (p), state (p.getParameterState())
{
    createControls();

    // The name field takes the toolbar's look: control font, card fill, text and accent colours.
    nameEditor.setJustification (juce::Justification::centredLeft);
    applyFont (nameEditor, 12.25f, false, 0.0f, 1);
    bindThemedColour (nameEditor, juce::TextEditor::backgroundColourId, [] { return cardFillColour(); });
    bindThemedColour (nameEditor, juce::TextEditor::textColourId, [] { return palette.text; });
    bindThemedColour (nameEditor, juce::TextEditor::outlineColourId, [] { return palette.outline; });
    bindThemedColour (nameEditor, juce::TextEditor::focusedOutlineColourId, [] { return palette.accent; });
    bindThemedColour (nameEditor, juce::TextEditor::highlightColourId, [] { return palette.accent.withAlpha (0.35f); });
    nameEditor.onReturnKey = [this] { commitNameEntry(); };
    nameEditor.onEscapeKey = [this] { cancelNameEntry(); };
    addChildComponent (nameEditor);

    setWantsKeyboardFocus (true);
    loadViewState();
    refreshFromProcessor();

    if (framesPerSecond() >= 1)
        startAtFrameRate();
}

PatternPage::~PatternPage()
{
    // No frame may run from here on, so an edit still waiting has to be handed over below.
    stopTimer();

    if (pushPending)
        commitPattern();

    // Dropped while the page is still whole, because the dialog's callback works on the page.
    fileChooser.reset();
}

//==============================================================================
void PatternPage::setView (int newView)
{
    if (editing && newView == 0)
        return;

    view = newView;

    if (newView >= 1 && newView <= 4)
        lastLane = newView - 1;

    resized();
    repaint();
}

void PatternPage::setEditing (bool on)
{
    if (editing == on)
        return;

    editing = on;

    // Keeps view from being 0 while editing: with lastLane 2, view becomes 3.
    if (on && view == 0)
        view = lastLane + 1;

    // Runs with the new state already set and before the layout, so a size the shell changes in
    // the callback is in place for resized().
    if (onEditingChanged)
        onEditingChanged (on);

    resized();
    repaint();

    // JUCE expects a component to be on screen before it grabs the focus.
    if (isShowing())
        grabKeyboardFocus();
}

bool PatternPage::showViewById (const juce::String& id)
{
    // View numbers: 0 is the sequencer, 1 to 4 the lanes, 5 the arpeggiator. "lane3" gives 3;
    // "lane7" or "lane12" leaves the target at -1.
    int target = -1;

    if (id == "arp")
        target = 5;
    else if (id == "sequencer")
        target = 0;
    else if (id.startsWith ("lane") && id.length() == 5)
    {
        const auto digit = id.getLastCharacter();
        if (digit >= '1' && digit <= '4')
            target = digit - '0';
    }

    if (target < 0)
        return false;

    if (pickerOpen)
        closeNameEntry();

    setView (target);
    return true;
}

//==============================================================================
void PatternPage::loadViewState()
{
    auto& shared = viewState();

    if (! shared.loaded)
    {
        // Set before the read, so a missing or short setting is not looked up again by later
        // pages; they start from the defaults.
        shared.loaded = true;

        if (auto* settings = userSettings())
        {
            const auto fields = juce::StringArray::fromTokens (settings->getValue ("patternView"), ",", {});

            if (fields.size() >= 5)
            {
                shared.gridDivision = fields[0].getIntValue();
                shared.editTool = fields[1].getIntValue();
                shared.zoomIndex = fields[2].getIntValue();
                shared.rowHeightIndex = fields[3].getIntValue();
                shared.expandedRowHeightIndex = fields[4].getIntValue();
                // A setting with only five fields carries no snap flag and counts as snap on.
                shared.snapEnabled = fields.size() < 6 || fields[5].getIntValue() != 0;
            }
        }
    }

    // Only the page's copies are limited. A stored division of 99 becomes 12 here, and the next
    // saveViewState sees the difference and writes the 12 back.
    gridDivision = juce::jlimit (0, 12, shared.gridDivision);
    editTool = juce::jlimit (0, 6, shared.editTool);
    zoomIndex = juce::jlimit (0, 3, shared.zoomIndex);
    rowHeightIndex = juce::jlimit (0, 5, shared.rowHeightIndex);
    expandedRowHeightIndex = juce::jlimit (0, 5, shared.expandedRowHeightIndex);
    snapEnabled = shared.snapEnabled;
}

void PatternPage::saveViewState()
{
    auto& shared = viewState();

    // Reached on each frame, so unchanged values must end here without touching the settings.
    if (shared.gridDivision == gridDivision && shared.editTool == editTool && shared.zoomIndex == zoomIndex
        && shared.rowHeightIndex == rowHeightIndex && shared.expandedRowHeightIndex == expandedRowHeightIndex
        && shared.snapEnabled == snapEnabled)
        return;

    shared = { true, gridDivision, editTool, zoomIndex, rowHeightIndex, expandedRowHeightIndex, snapEnabled };

    if (auto* settings = userSettings())
        settings->setValue ("patternView", juce::String (gridDivision) + "," + juce::String (editTool) + ","
                                               + juce::String (zoomIndex) + "," + juce::String (rowHeightIndex) + ","
                                               + juce::String (expandedRowHeightIndex) + ","
                                               + (snapEnabled ? "1" : "0"));
}

//==============================================================================
std::uint64_t PatternPage::stateCounter() const
{
    return processor.getStateRevision();
}

std::uint64_t PatternPage::modulationCounter() const
{
    return processor.getMatrixRevision();
}

void PatternPage::commitPattern()
{
    pushPending = false;
    processor.setSequence (pattern, true);
    // Read after the hand-over, so that a revision raised by it doesn't look like an outside
    // change to onFrame.
    seenStateCounter = stateCounter();
}

void PatternPage::refreshFromProcessor()
{
    // Noted before the pattern is fetched, so a change arriving in between still counts as new on
    // the next frame.
    seenStateCounter = stateCounter();
    auto stored = processor.getSequence();
    // The comparison uses a sanitised copy: a working pattern that differs only by what sanitise()
    // alters is kept, with its selection.
    auto copy = pattern;
    copy.sanitise();

    if (stored == copy)
        return;

    pattern = std::move (stored);
    selection.assign (pattern.notes.size(), 0);
    repaint();
}

PatternPage::FrameSnapshot PatternPage::takeFrameSnapshot() const
{
    FrameSnapshot s;
    s.playTick = processor.getPatternPlayTick();
    s.bypassMask = 0;

    for (int i = 0; i < 4; ++i)
    {
        s.laneTicks[i] = processor.getLanePlayTick (i);
        // Bit i stands for lane i: lanes 0 and 2 bypassed give 5.
        if (isLaneBypassed (i))
            s.bypassMask |= 1 << i;
    }

    juce::String signature;
    for (const auto& id : patternSettingIds())
        signature << juce::String (parameterValue (id), 9) << ",";

    for (const auto& group : groups)
        for (const auto& item : group.items)
            signature << (item.isEnabled == nullptr || item.isEnabled() ? "1" : "0");

    s.settingsSignature = signature;
    return s;
}

void PatternPage::onFrame()
{
    // Comes first so that the page's own edit reaches the processor before the stored pattern can
    // replace it further down.
    if (pushPending)
        commitPattern();

    saveViewState();

    // During a drag the pattern stays as it is, since the gesture keeps note and point indexes
    // into it; the change is picked up once the drag is over.
    if (gesture.dragMode == DragMode::none && stateCounter() != seenStateCounter)
        refreshFromProcessor();

    if (modulationCounter() != seenModulationCounter)
    {
        seenModulationCounter = modulationCounter();
        for (int i = 0; i < 4; ++i)
            laneRouteCounts[i] = processor.getModulationMatrix().countRoutesFromSource (
                findModIdIndex ("lane" + juce::String (i + 1), modSourceIds));
        repaint (viewTabsArea);
    }

    onHold();

    // Hidden, the page has nothing to show; the first frame on screen compares with the last
    // one shown and catches up.
    if (! isShownOnScreen (*this))
        return;

    const auto next = takeFrameSnapshot();
    bool same = std::abs (next.playTick - lastFrame.playTick) <= 1e-6
                && next.settingsSignature == lastFrame.settingsSignature && next.bypassMask == lastFrame.bypassMask;

    for (int i = 0; i < 4 && same; ++i)
        same = next.laneTicks[i] == lastFrame.laneTicks[i];

    if (same)
        return;

    // Changed parameter values or enabled states call for a new layout; a moving playhead or a
    // bypass needs only the repaint.
    const bool relayout = next.settingsSignature != lastFrame.settingsSignature;
    lastFrame = next;
    shownPlayTick = next.playTick;
    for (int i = 0; i < 4; ++i)
        shownLaneTicks[i] = next.laneTicks[i];

    if (relayout)
        resized();

    repaint();
}

//==============================================================================
float PatternPage::parameterValue (const juce::String& id) const
{
    // The value is normalised, 0 to 1; an unknown id reads as 0.
    auto* p = state.getParameter (id);
    return p != nullptr ? p->getValue() : 0.0f;
}

void PatternPage::setParameterValue (const juce::String& id, float value)
{
    if (auto* p = state.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
        p->endChangeGesture();
    }
}

int PatternPage::choiceParameterIndex (const juce::String& id, int count) const
{
    if (count <= 1)
        return 0;

    // With 5 choices, 0.5 gives 2. A value of 1 would give 5, hence the limit to 4.
    return juce::jmin (count - 1, (int) ((float) count * juce::jlimit (0.0f, 1.0f, parameterValue (id))));
}

void PatternPage::setChoiceParameter (const juce::String& id, int index, int count)
{
    // Aims at the middle of the choice's range, so rounding can't tip it over: index 2 of 5
    // becomes 0.5, which choiceParameterIndex reads as 2 again.
    setParameterValue (id, count > 0 ? ((float) juce::jlimit (0, count - 1, index) + 0.5f) / (float) count : 0.0f);
}

int PatternPage::signatureIndex() const
{
    return choiceParameterIndex ("seq-signature", 5);
}

bool PatternPage::notesEnabled() const
{
    return parameterValue ("seq-notes") > 0.5f;
}

int PatternPage::currentLane() const
{
    return view >= 1 && view <= 4 ? view - 1 : lastLane;
}

bool PatternPage::isLaneView() const
{
    return view >= 1 && view <= 4;
}

std::vector<LanePoint>& PatternPage::currentLanePoints()
{
    return pattern.lanes[(size_t) juce::jlimit (0, 3, currentLane())];
}

float PatternPage::lengthValueFromTicks (double ticks, int signature) const
{
    // Full scale is eight bars: two bars give 0.25, and anything longer than eight gives 1.
    return juce::jlimit (0.0f, 1.0f, (float) (ticks / (8.0 * ticksPerBar (signature))));
}

bool PatternPage::isLaneBypassed (int lane) const
{
    return processor.getModulationMatrix().isSourceBypassed ("lane" + juce::String (lane + 1));
}
} // namespace vantorel
