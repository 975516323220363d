/*
 * Places controls, sections and fader stacks at chosen x positions and checks what the layout
 * audit reports about them. The distance functions give the signed offset to the nearest column;
 * findOffGridControls walks a component tree and turns the offsets into findings, describeOffGrid
 * makes text of them, and refreshGridReport keeps a file in step with that text. The last test
 * runs the same path on the real editor's canvas.
 */
#include "TestEnvironment.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/panel/FaderStack.h"
#include "ui/panel/Section.h"
#include "ui/settings/LayoutGridAudit.h"
#include "ui/settings/ReportFiles.h"
#include "ui/toolkit/ParameterControl.h"

#include <gtest/gtest.h>

namespace vantorel::audit
{
namespace
{
TEST (GridDistance, ColumnStartsGuttersAndFolding)
{
    // Columns lie 56 px apart from 2 to 282, and the pattern starts again every 338 px, at 340 and
    // 678. The step after 282 would be 338, but that is the gutter, so 338 counts as 2 short of
    // 340. Halfway between columns the left one wins: 30 is 28 right of 2, while 31 is already 27
    // short of 58.
    const struct { int x, distance; } cases[] = {
        { 2, 0 }, { 58, 0 }, { 282, 0 }, { 340, 0 }, { 958, 0 }, { 678, 0 },
        { 338, -2 }, { 0, -2 }, { 30, 28 }, { 31, -27 }, { 5, 3 }, { 32, -26 }, { 343, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gridDistance (c.x), c.distance) << "x = " << c.x;
    // Plain columns are multiples of 56 counted from 0, without the 2 px margin or the gutters.
    EXPECT_EQ (plainColumnDistance (112), 0);
    EXPECT_EQ (plainColumnDistance (115), 3);
    EXPECT_EQ (plainColumnDistance (-3), -3);
}

struct GridAudit : test::EditorFixture
{
    // The fixture owns the control and the parent only shows it, so the reference stays good until
    // TearDown. Controls are 48 px wide, which the clipping test counts on.
    ParameterControl& addControl (juce::Component& parent, const char* id, int x, ControlKind kind = ControlKind::Knob)
    {
        ControlSpec spec;
        spec.parameterId = id;
        spec.caption = "C";
        spec.kind = kind;
        auto control = std::make_unique<ParameterControl> (processor->getParameterState(), spec);
        control->setBounds (x, 10, 48, 64);
        parent.addAndMakeVisible (*control);
        controls.push_back (std::move (control));
        return *controls.back();
    }

    juce::File reportFile() const { return reportFolder().getChildFile (gridReportName); }

    void TearDown() override
    {
        // The controls were built on the processor's parameter state, so they go before the base
        // tears down.
        controls.clear();
        // A clean first layout doesn't delete an old report, so one left here would fail a later
        // test that expects no file.
        reportFile().deleteFile();
        EditorFixture::TearDown();
    }

    std::vector<std::unique_ptr<ParameterControl>> controls;
};

TEST_F (GridAudit, FindingsNameTheirControlSectionAndOffset)
{
    juce::Component root;
    root.setBounds (0, 0, 1016, 736);
    juce::Component panel ("filter panel");
    panel.setBounds (100, 0, 600, 200); // canvas x = 100 + local x
    root.addAndMakeVisible (panel);

    addControl (root, "osc1-level", 2);           // on the grid
    addControl (root, "osc1-pan", 61);            // 3 px right of 58
    addControl (panel, "osc1-phase", 128 - 100);  // canvas 128: 14 right of 114
    addControl (panel, "osc2-level", 30 - 100 + 114); // canvas 144: 30 right -> -26
    addControl (root, "osc2-pan", 63, ControlKind::PieDial);       // skipped
    addControl (root, "osc2-phase", 64, ControlKind::SteppedPieDial); // skipped
    // The id has no parameter, yet the control is still measured: 70 is 12 right of 58.
    addControl (root, "no-such-parameter", 70);

    // Walk order: the panel (the canvas's first child) before the later children.
    const auto findings = findOffGridControls (root);
    // Seven controls give four findings: one is on the grid and the two pie dials are skipped.
    ASSERT_EQ (findings.size(), 4u);
    EXPECT_EQ (findings[0].name, juce::String ("osc1-phase"));
    // The section is the name of the enclosing component, or <root> for a control directly on the
    // canvas.
    EXPECT_EQ (findings[0].section, juce::String ("filter panel"));
    EXPECT_EQ (findings[0].x, 128);
    EXPECT_EQ (findings[0].offBy, 14);
    EXPECT_EQ (findings[1].offBy, -26);
    EXPECT_EQ (findings[2].name, juce::String ("osc1-pan"));
    EXPECT_EQ (findings[2].section, juce::String ("<root>"));
    EXPECT_EQ (findings[2].x, 61);
    EXPECT_EQ (findings[2].offBy, 3);
    EXPECT_EQ (findings[3].name, juce::String ("<missing>"));
    EXPECT_EQ (findings[3].offBy, 12);

    const auto text = describeOffGrid (findings);
    // A count comes first, then a line for each finding, joined by CRLF with none at the end; no
    // findings give an empty string, which refreshGridReport relies on to tell a clean layout.
    EXPECT_TRUE (text.startsWith ("4 control(s) off the grid:\r\n  filter panel / osc1-phase  x=128  off by 14px\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  filter panel / osc2-level  x=144  off by -26px\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  <root> / osc1-pan  x=61  off by 3px\r\n"));
    EXPECT_FALSE (text.endsWith ("\r\n"));
    EXPECT_EQ (describeOffGrid ({}), juce::String());
}

TEST_F (GridAudit, ASectionWithoutBlocksHasItsOwnColumnsAndItsTitleNamesFindings)
{
    juce::Component root;
    root.setBounds (0, 0, 1016, 736);
    Section section (processor->getParameterState(), buildOscillatorSpec (1), 6);
    section.setBounds (7, 40, 338, 300); // off the canvas grid itself
    root.addAndMakeVisible (section);
    ASSERT_FALSE (section.isBlockSection());

    // The section brings controls of its own, so findings are counted against this number and not
    // against zero.
    const auto before = findOffGridControls (root).size();
    // 112 is two columns of 56 into the section. On the canvas it is 119, which would be 5 off the
    // column at 114.
    addControl (section, "osc2-level", 112);
    EXPECT_EQ (findOffGridControls (root).size(), before) << "112 px into the section is on its grid";
    auto& off = addControl (section, "osc2-pan", 117);
    const auto findings = findOffGridControls (root);
    ASSERT_EQ (findings.size(), before + 1);
    EXPECT_EQ (findings.back().name, juce::String ("osc2-pan"));
    EXPECT_EQ (findings.back().section, section.title);
    // The x is given on the canvas, 7 + 117 = 124, but the offset is taken inside the section: 117
    // - 112 = 5. The canvas grid would have given 10.
    EXPECT_EQ (findings.back().x, 124);
    EXPECT_EQ (findings.back().offBy, 5);
    EXPECT_EQ (sectionNameFor (off, root), section.title);
}

TEST_F (GridAudit, FaderStacksAreMeasuredOnTheCanvasGrid)
{
    juce::Component root;
    root.setBounds (0, 0, 1016, 736);
    juce::Component panel ("mixer");
    panel.setBounds (300, 0, 600, 200);
    root.addAndMakeVisible (panel);
    FaderStack onGrid (processor->getParameterState(), buildOscillatorSpec (1).sends);
    FaderStack offGrid (processor->getParameterState(), buildOscillatorSpec (2).sends);
    onGrid.setBounds (40, 10, 60, 80);  // canvas 340
    // Columns here are at 340 and 396; 385 is 45 past the first and 11 short of the second, so the
    // nearer one gives -11.
    offGrid.setBounds (85, 10, 60, 80); // canvas 385: 11 short of 396
    panel.addAndMakeVisible (onGrid);
    panel.addAndMakeVisible (offGrid);

    const auto findings = findOffGridControls (root);
    // Picked out by name, so that other findings in the list don't matter.
    const auto stacks = std::count_if (findings.begin(), findings.end(),
                                       [] (const auto& f) { return f.name == "<fader stack>"; });
    ASSERT_EQ (stacks, 1);
    const auto& f = *std::find_if (findings.begin(), findings.end(),
                                   [] (const auto& e) { return e.name == "<fader stack>"; });
    EXPECT_EQ (f.section, juce::String ("mixer"));
    EXPECT_EQ (f.x, 385);
    EXPECT_EQ (f.offBy, -11);
}

TEST_F (GridAudit, AControlPastTheVisibleWidthOfItsViewIsClipped)
{
    juce::Component root;
    root.setBounds (0, 0, 1016, 736);
    juce::Viewport view;
    view.setBounds (2, 0, 300, 200);
    // Without scroll bars the whole 300 px of the view stay visible, which the sums below need.
    view.setScrollBarsShown (false, false);
    juce::Component content;
    content.setBounds (0, 0, 800, 200);
    // The view must not delete the content, which is a local of this test.
    view.setViewedComponent (&content, false);
    root.addAndMakeVisible (view);

    addControl (content, "osc1-level", 252);  // right edge 300: exactly the visible width
    addControl (content, "osc1-pan", 392);    // reaches 440
    controls.back()->setBounds (253 - 1 + 56, 10, 48, 64); // x 308: on no column but clipped by 56
    auto findings = findOffGridControls (root);

    // The control at 252 fits but is still off the canvas grid, so only names with the suffix are
    // counted.
    const auto clipped = std::count_if (findings.begin(), findings.end(),
                                        [] (const auto& f) { return f.name.endsWith (" [CLIPPED]"); });
    ASSERT_EQ (clipped, 1);
    const auto& f = *std::find_if (findings.begin(), findings.end(),
                                   [] (const auto& e) { return e.name.endsWith (" [CLIPPED]"); });
    EXPECT_EQ (f.name, juce::String ("osc1-pan [CLIPPED]"));
    // For a clipped control the offset is how far its right edge passes the visible width, here 56
    // px, not the distance to a column.
    EXPECT_EQ (f.offBy, 308 + 48 - 300);

    controls.back()->setBounds (253, 10, 48, 64); // right edge 301: one past
    findings = findOffGridControls (root);
    EXPECT_EQ (findings.back().name, juce::String ("osc1-pan [CLIPPED]"));
    EXPECT_EQ (findings.back().offBy, 1);

    // A pie dial is neither measured nor clipped.
    addControl (content, "osc1-phase", 700, ControlKind::PieDial);
    // The dial's right edge is at 748, far past the visible 300, yet the number of findings stays
    // the same.
    EXPECT_EQ (findOffGridControls (root).size(), findings.size());
}

TEST_F (GridAudit, TheReportFileFollowsTheTextAndIsTouchedOnlyWhenItChanges)
{
    juce::Component root;
    root.setBounds (0, 0, 1016, 736);
    auto file = reportFile();
    ASSERT_TRUE (file.replaceWithText ("GRID: left from an earlier run"));

    // Holds the text of the previous pass. A pass compares its own text with this one and leaves
    // the file alone when they are equal, so it must be kept between calls.
    juce::String last;
    // Nothing is off the grid, so the text is empty just as last is, and the old file is not
    // touched.
    refreshGridReport (root, last);
    EXPECT_TRUE (file.existsAsFile()) << "a clean first layout leaves an old file alone";

    auto& control = addControl (root, "osc1-pan", 61);
    refreshGridReport (root, last);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String ("GRID: 1 control(s) off the grid:\r\n  <root> / osc1-pan  x=61  off by 3px"));

    file.deleteFile();
    // The file is gone but the text is unchanged: the comparison is with last, not with what is on
    // disk.
    refreshGridReport (root, last);
    EXPECT_FALSE (file.existsAsFile()) << "the same result writes nothing";

    // 62 is 4 right of 58 instead of 3, so the text differs and the file is written again.
    control.setTopLeftPosition (62, 10);
    refreshGridReport (root, last);
    EXPECT_TRUE (file.existsAsFile());

    control.setTopLeftPosition (58, 10);
    refreshGridReport (root, last);
    EXPECT_FALSE (file.existsAsFile()) << "a pass that clears every finding deletes the report";
    EXPECT_TRUE (last.isEmpty());
}

TEST_F (GridAudit, TheEditorKeepsTheReportOfItsOwnLayout)
{
    auto& e = open();
    // Worked out from the live canvas, so the test holds whether or not the editor's layout has
    // findings.
    const auto expected = describeOffGrid (findOffGridControls (canvas()));
    const auto file = reportFile();
    if (expected.isEmpty())
        EXPECT_FALSE (file.existsAsFile());
    else
        EXPECT_EQ (file.loadFileAsString(), "GRID: " + expected);

    // Resizing moves nothing on the canvas, so the file is not rewritten.
    file.deleteFile();
    // The file was just deleted, so a rewrite would bring it back. The new size is the 1016 by 736
    // layout at 125 %.
    e.setSize (1270, 920);
    EXPECT_FALSE (file.existsAsFile());
}
} // namespace
} // namespace vantorel::audit
