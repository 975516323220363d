/*
 * Opens the real editor on a real processor and checks where its regions lie, what they paint and
 * how they react. Regions have fixed places on a canvas of 1016 by 736, and the canvas's transform
 * alone fits it to the window, so tests compare canvas rectangles at any zoom and use onWindow()
 * to find pixels. State such as zoom and drawer page is written before open(), which reads it, and
 * editor.reset() closes the editor again before the next round. Helpers walk the component tree to
 * check captions and tips on the pages. Theme metrics and the overlay instances are global, so
 * tests that touch them depend on clean-up.
 */
#include "EditorTestSupport.h"

#include "ui/editor/EditorBackdrop.h"
#include "ui/editor/EditorCanvas.h"
#include "ui/editor/UiState.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/panel/Rack.h"
#include "ui/pattern/PatternPage.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/SwitchStack.h"
#include "ui/toolkit/ToolkitTestSupport.h"

namespace vantorel::test
{
namespace
{
using R = juce::Rectangle<int>;

struct VantorelEditorLayout : public EditorFixture
{
    // Every region's rectangle on the canvas, which no window size or zoom changes.
    void expectRegionsInPlace()
    {
        const std::pair<const char*, R> regions[] = {
            {"headerCard", R (2, 2, 1012, 32)},        {"rack", R (2, 34, 1012, 360)},
            {"drawerTabs", R (0, 394, 1016, 50)},      {"patchBrowser", R (2, 34, 1012, 640)},
            {"routingPage", R (2, 444, 1012, 228)},    {"modRoutesPage", R (2, 444, 1012, 228)},
            {"patternPage", R (2, 444, 1012, 230)},    {"fxRackPage", R (0, 444, 1016, 230)},
            {"mixPage", R (0, 444, 1016, 230)},        {"lfoPanel", R (2, 444, 450, 230)},
            {"envelopePanel", R (452, 444, 562, 230)}, {"trackerPanel", R (2, 444, 1012, 230)},
            {"stepperBubble", R (0, 0, 1016, 736)},    {"selectionPanel", R (0, 0, 1016, 736)},
        };
        for (const auto& [id, area] : regions)
        {
            // Stops this helper before the null region is used on the next line; the calling test
            // goes on.
            ASSERT_NE (region (id), nullptr) << id;
            EXPECT_EQ (region (id)->getBounds(), area) << id;
        }
        const auto keys = region ("keyboard")->getBounds();
        // The keyboard's width is left open: its left edge is fixed and its right edge just has to
        // stay within 564.
        EXPECT_EQ (keys.getPosition(), juce::Point<int> (66, 680));
        EXPECT_LE (keys.getRight(), 564);
        // The canvas keeps its design size even in a scaled window, because the scale sits in its
        // transform and not in its bounds.
        EXPECT_EQ (canvas().getBounds(), R (0, 0, 1016, 736));
    }

    // Where a canvas point lands in the editor's window.
    juce::Point<float> onWindow (float x, float y)
    {
        // transformPoint changes x and y in place, so the arguments themselves are the result.
        canvas().getTransform().transformPoint (x, y);
        return {x, y};
    }
};

TEST_F (VantorelEditorLayout, OpensOnTheDesignCanvasAtTheSoundsZoom)
{
    // 125 percent gives 1016 x 1.25 = 1270 and 736 x 1.25 = 920. A missing or unsupported zoom
    // opens at 100.
    const std::pair<juce::var, juce::Point<int>> zooms[] = {
        {{}, {1016, 736}}, {100, {1016, 736}}, {125, {1270, 920}}, {150, {1016, 736}}};
    for (const auto& [stored, size] : zooms)
    {
        state().setProperty (uikeys::zoomPercent, stored, nullptr);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), size.x) << stored.toString();
        EXPECT_EQ (e.getHeight(), size.y) << stored.toString();
        expectRegionsInPlace();
        EXPECT_TRUE (processor->isEditorOpen());
        // The editor must be gone before the next round opens one, and the processor must notice
        // that it closed.
        editor.reset();
        EXPECT_FALSE (processor->isEditorOpen());
    }
}

TEST_F (VantorelEditorLayout, EveryWindowSizeScalesTheCanvasAsAWhole)
{
    auto& e = open();
    // The sizes run from half to four times the canvas. 1200 by 869 is not quite in proportion:
    // 1200 / 1016 is 1.1811 and 869 / 736 is 1.1807. The corner meets both edges within a
    // thousandth only if each axis has its own scale.
    const juce::Point<int> sizes[] = {{1270, 920}, {508, 368}, {2032, 1472}, {1200, 869}, {4064, 2944}};
    for (const auto size : sizes)
    {
        // setSize goes past the constrainer, so the window takes exactly this size.
        e.setSize (size.x, size.y);
        expectRegionsInPlace();
        const auto corner = onWindow (1016.0f, 736.0f);
        EXPECT_NEAR (corner.x, (float)size.x, 1.0e-3f);
        EXPECT_NEAR (corner.y, (float)size.y, 1.0e-3f);
    }

    // The second argument says whether the zoom is stored in the sound.
    e.setZoom (125, true);
    EXPECT_EQ (e.getBounds().getBottomRight(), juce::Point<int> (1270, 920));
    EXPECT_EQ (readZoomPercent (state()), 125);
    e.setZoom (150, false);
    EXPECT_EQ (e.getBounds().getBottomRight(), juce::Point<int> (1016, 736));
    // Had the second call stored its zoom, 100 would be read here, since 150 falls back to 100.
    EXPECT_EQ (readZoomPercent (state()), 125); // not persisted
}

TEST_F (VantorelEditorLayout, ResizingKeepsTheAspectAndTheLimits)
{
    auto& e = open();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1016.0 / 736.0);
    // The limits are half and four times the canvas: 1016 / 2 = 508 and 1016 x 4 = 4064.
    EXPECT_EQ (constrainer->getMinimumWidth(), 508);
    EXPECT_EQ (constrainer->getMinimumHeight(), 368);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4064);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2944);
    EXPECT_TRUE (e.isResizable());

    // One request is too wide, one too small, and two are within the limits but out of proportion.
    const R requests[] = {R (0, 0, 5000, 800), R (0, 0, 100, 100), R (0, 0, 1400, 736), R (0, 0, 1016, 1200)};
    for (const auto request : requests)
    {
        e.setBoundsConstrained (request);
        EXPECT_GE (e.getWidth(), 508) << request.toString();
        EXPECT_LE (e.getWidth(), 4064) << request.toString();
        EXPECT_GE (e.getHeight(), 368) << request.toString();
        EXPECT_LE (e.getHeight(), 2944) << request.toString();
        // The tolerance covers rounding to whole pixels. At the smallest size one pixel of height
        // moves the ratio by about 0.004, from 508 / 368 to 508 / 369.
        EXPECT_NEAR ((double)e.getWidth() / e.getHeight(), 1016.0 / 736.0, 0.005) << request.toString();
        expectRegionsInPlace();
    }
}

TEST_F (VantorelEditorLayout, TheSoundsDrawerPageIsShownAndTheOthersHidden)
{
    const char* pages[] = {"routingPage", "modRoutesPage", "patternPage",   "fxRackPage",
                           "mixPage",     "lfoPanel",      "envelopePanel", "trackerPanel"};
    // Page 0 is the one case with two panels side by side; the others fill the drawer with one.
    const std::pair<int, std::vector<const char*>> cases[] = {
        {0, {"lfoPanel", "envelopePanel"}},
        {1, {"modRoutesPage"}},
        {2, {"fxRackPage"}},
        {3, {"patternPage"}},
        {4, {"routingPage"}},
        {5, {"trackerPanel"}},
        {6, {"mixPage"}},
        {9, {"mixPage"}}, // the reader clamps
    };
    for (const auto& [stored, shown] : cases)
    {
        state().setProperty (uikeys::drawerPage, stored, nullptr);
        open();
        for (auto* id : pages)
        {
            const bool expected =
                std::find_if (shown.begin(), shown.end(),
                              [id] (const char* s) { return juce::String (s) == id; }) != shown.end();
            EXPECT_EQ (region (id)->isVisible(), expected) << stored << " " << id;
        }
        // The highlight flag is global and has to follow the page on opening too, not just on a
        // later switch.
        EXPECT_EQ (sourceRoutesHighlighted.load(), stored == 0);
        editor.reset();
    }

    auto& e = open();
    e.showDrawerPage (-1, false); // the browser sheet hides every page
    for (auto* id : pages)
        EXPECT_FALSE (region (id)->isVisible()) << id;
    // With true the page is also stored in the sound, which the read below confirms.
    e.showDrawerPage (2, true);
    EXPECT_TRUE (region ("fxRackPage")->isVisible());
    EXPECT_EQ (readDrawerPage (state()), 2);
}

TEST_F (VantorelEditorLayout, TheRackAndPatternRegionsHoldTheirPanels)
{
    open();
    auto* rack = dynamic_cast<Rack*> (region ("rack"));
    ASSERT_NE (rack, nullptr);
    // The count comes from the same description the rack is built from, so adding a section needs
    // no change here.
    EXPECT_EQ (rack->getSections().size(), buildStandingRackSpec().sections.size());
    EXPECT_EQ (rack->getBounds(), canvas::rackArea());
    EXPECT_NE (dynamic_cast<PatternPage*> (region ("patternPage")), nullptr);
}

TEST_F (VantorelEditorLayout, PaintsTheBackdropRegionsAndTheOutlineAtEveryScale)
{
    auto& e = open();
    region ("rack")->setVisible (false); // the backdrop the rack's sections stand on
    hideModulatorPanels();               // and the one the drawer's panels cover
    for (const int zoom : {100, 125})
    {
        e.setZoom (zoom, false);
        const auto image = snapshotOf (e);
        // Samples a canvas point wherever the zoom puts it: (500, 200) is read at (625, 250) at
        // 125 percent.
        const auto at = [&] (float x, float y)
        {
            const auto p = onWindow (x, y);
            return image.getPixelAt ((int)p.x, (int)p.y);
        };
        EXPECT_TRUE (coloursNear (at (500.0f, 200.0f), palette.standingBack)) << zoom;
        EXPECT_TRUE (coloursNear (at (500.0f, 395.0f), palette.controlFill)) << zoom; // the chip strip
        EXPECT_TRUE (coloursNear (at (500.0f, 421.0f), palette.tabBand)) << zoom;     // the tab row
        EXPECT_TRUE (coloursNear (at (500.0f, 600.0f), lowerDrawerFill())) << zoom;
        EXPECT_TRUE (coloursNear (at (500.0f, 720.0f), lowerDrawerFill())) << zoom; // between keys and macros
        EXPECT_TRUE (coloursNear (at (500.0f, 18.0f), palette.headerCard)) << zoom;
        // The outline is sampled in window pixels, at the first and last column, because it must
        // sit on the window's edge at both zooms.
        EXPECT_TRUE (coloursNear (image.getPixelAt (0, image.getHeight() / 2), palette.standingOutline))
            << zoom;
        EXPECT_TRUE (coloursNear (image.getPixelAt (image.getWidth() - 1, 300), palette.standingOutline))
            << zoom;
    }
}

TEST_F (VantorelEditorLayout, DrawerShadowsFollowTheThemesStrength)
{
    auto& e = open();
    hideModulatorPanels();
    // The samples lie just below the drawer pages' top at 444 and inside the tab row, which starts
    // at 394. Both take a new snapshot on each call, so they show the current theme strength.
    const auto below = [&] { return snapshotOf (e).getPixelAt (500, 446); };
    const auto above = [&] { return snapshotOf (e).getPixelAt (500, 418); };

    // The theme metrics are global and outlive this test, so the strength is put back at the end.
    const float saved = themeMetrics.shadowStrength;
    // At this strength the shade is too faint to tell from the plain fill, which gives the
    // reference for the strong case.
    themeMetrics.shadowStrength = 0.01f;
    EXPECT_TRUE (coloursNear (below(), lowerDrawerFill()));
    EXPECT_TRUE (coloursNear (above(), palette.tabBand));
    EXPECT_TRUE (
        coloursNear (snapshotOf (e).getPixelAt (0, 446), palette.standingOutline)); // the outline stays

    themeMetrics.shadowStrength = 1.0f;
    const auto shaded = below();
    EXPECT_LT (shaded.getBrightness(), lowerDrawerFill().getBrightness());
    // Near the tab bar the shade is palette.background at 0.42 over the fill.
    const auto expected =
        lowerDrawerFill().overlaidWith (palette.background.withAlpha (0.42f * 10.5f / 12.0f));
    EXPECT_TRUE (coloursNear (snapshotOf (e).getPixelAt (500, 445), expected, 4));

    // Every open sheet keeps its area free of shadows.
    const std::pair<const char*, std::function<void (bool)>> sheets[] = {
        {"patch browser", [&] (bool on) { region ("patchBrowser")->setVisible (on); }},
        {"settings", [&] (bool on) { on ? e.getSettingsDialog()->show() : e.getSettingsDialog()->close(); }},
        {"assignment panel", [&] (bool on) { region ("assignmentPanel")->setVisible (on); }},
        {"pattern editing",
         [&] (bool on) {
             e.showDrawerPage (on ? 3 : 0, false);
             if (on)
                 dynamic_cast<PatternPage&> (*region ("patternPage")).setEditing (true);
         }},
    };
    for (const auto& [name, setOpen] : sheets)
    {
        themeMetrics.shadowStrength = 1.0f;
        setOpen (true);
        // With the sheet open, full and zero strength must give the same pixel, so no shadow falls
        // on it whatever the sheet's own colour is.
        const auto withShadows = below();
        themeMetrics.shadowStrength = 0.0f;
        EXPECT_TRUE (coloursNear (withShadows, below())) << name;
        setOpen (false);
    }
    themeMetrics.shadowStrength = saved;
}

// Every parameter control inside the component, hidden pages included.
void collectControls (juce::Component& component, std::vector<ParameterControl*>& out)
{
    // Goes on below a control that was found and does not test visibility, so nested controls and
    // those on hidden pages are listed as well.
    for (auto* child : component.getChildren())
    {
        if (auto* control = dynamic_cast<ParameterControl*> (child))
            out.push_back (control);
        collectControls (*child, out);
    }
}

TEST_F (VantorelEditorLayout, EveryControlIsNamedByItsCaptionOrATipOnHover)
{
    auto& e = open();
    auto* tips = dynamic_cast<juce::TooltipWindow*> (canvas().findChildWithID ("tooltips"));
    ASSERT_NE (tips, nullptr);

    std::vector<ParameterControl*> controls;
    collectControls (canvas(), controls);
    // Keeps the loop below from passing on an empty or half-built tree.
    ASSERT_GT (controls.size(), 100u);
    for (auto* control : controls)
    {
        // A control bound to no parameter has no id to report and is left out.
        if (control->parameter == nullptr)
            continue;
        // A caption names the control only if it is shown and has text; a hidden label does not
        // count, and a tip is then required.
        const bool captioned = control->getCaptionLabel().isVisible() && control->getCaptionLabel().getText().isNotEmpty();
        EXPECT_TRUE (captioned || control->getTooltip().isNotEmpty()) << control->parameter->paramID;
    }

    // The tip reaches the pointer over the control's parts, with the control's name.
    const std::pair<const char*, const char*> named[] = {
        {"osc1-pan", "Pan"}, {"osc1-phase", "Phase"}, {"osc1-filter-mix", "Pre-Mix"}, {"osc1-fixed", "Fixed"}};
    for (const auto& [id, name] : named)
    {
        // The structured binding is copied into a named capture, since C++17 lambdas cannot
        // capture one directly.
        const auto found = std::find_if (controls.begin(), controls.end(), [id = id] (ParameterControl* c) {
            return c->parameter != nullptr && c->parameter->paramID == id;
        });
        ASSERT_NE (found, controls.end()) << id;
        auto& control = **found;
        // A control on a page that is not shown answers for itself.
        auto* under = control.getComponentAt (control.getLocalBounds().getCentre());
        if (under == nullptr)
            under = &control;
        // Asks the tip window itself, so the test covers what a hovering user would read and not
        // just a stored string.
        EXPECT_EQ (tips->getTipFor (*under), name) << id;
    }
    juce::ignoreUnused (e);
}

template <typename Type>
void collectShown (juce::Component& component, const juce::Component& root, std::vector<Type*>& out)
{
    for (auto* child : component.getChildren())
    {
        // isVisible reports a component's own flag, so the children of a hidden page can still say
        // that they are visible. Ending the walk at the hidden parent keeps them out.
        if (! child->isVisible())
            continue;
        if (auto* typed = dynamic_cast<Type*> (child))
            out.push_back (typed);
        collectShown (*child, root, out);
    }
}

TEST_F (VantorelEditorLayout, NoCaptionOrSwitchNameIsCutShortOnAnyPage)
{
    auto& e = open();
    // Checks whatever is visible at the moment of the call, so it is run again after each switch
    // of page or tab.
    const auto checkShown = [this] (const juce::String& where) {
        std::vector<juce::Label*> labels;
        collectShown (canvas(), canvas(), labels);
        for (auto* label : labels)
        {
            const auto text = label->getText();
            // A label being edited shows a text editor in place of its own text.
            if (text.isEmpty() || label->isBeingEdited())
                continue;
            // As the look and feel draws it: in its display case, on as many lines as the height holds.
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            // At least one line, even where the font is taller than the area. An area of 24 pixels
            // with a font of 11 holds 2 lines, so the text may take twice the width.
            const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
            // A label may squeeze its text down to its minimum scale before it cuts it. A text of
            // 100 pixels at a minimum of 0.7 needs 70.
            const float needed = font.getStringWidthFloat (displayCase (*label, text)) * label->getMinimumHorizontalScale();
            // Half a pixel is allowed for fractional text widths against whole-pixel boxes.
            EXPECT_LE (needed, (float) (area.getWidth() * lines) + 0.5f)
                << where << ": \"" << text << "\" in " << area.getWidth() << " px";
        }

        std::vector<SwitchStack*> switches;
        collectShown (canvas(), canvas(), switches);
        const auto font = namedFont (namedFontChip);
        for (auto* stack : switches)
            for (int row = 0; row < (int) stack->getEntries().size(); ++row)
            {
                // A switch has a name for off and one for on, each with its own box, so both are
                // measured.
                const auto [offBox, onBox] = stack->labelBoxes (row);
                const auto& entry = stack->getEntries()[(size_t) row];
                for (const auto& [name, box] : {std::pair (entry.offName, offBox), std::pair (entry.onName, onBox)})
                    EXPECT_LE (font.getStringWidthFloat (name.toUpperCase()) * SwitchStack::minimumLabelScale,
                               (float) box.getWidth() + 0.5f)
                        << where << ": " << name << " in " << box.getWidth() << " px";
            }
    };

    for (int drawerPage = 0; drawerPage < 7; ++drawerPage)
    {
        // Not stored in the sound; the last page stays open while the rack is checked.
        e.showDrawerPage (drawerPage, false);
        checkShown ("drawer page " + juce::String (drawerPage));
    }
    // Every page and tab of the rack's sections.
    auto& rack = dynamic_cast<Rack&> (*region ("rack"));
    for (auto& section : rack.getSections())
    {
        // Sections without pages skip this loop and are covered by the checks around it.
        for (int slot = 0; slot < (int) section->getFront().pages.size(); ++slot)
        {
            section->showPage (slot);
            checkShown (section->getName() + " page " + juce::String (slot));
        }
        for (int block = 0; block < (int) section->getBlocks().size(); ++block)
            for (int tab = 0; tab < (int) section->getBlocks()[(size_t) block].tabs.size(); ++tab)
            {
                // The selected tab stays on while the next block is walked, so later checks
                // include it again.
                section->selectTab (block, tab);
                checkShown (section->getName() + " block " + juce::String (block) + " tab " + juce::String (tab));
            }
    }
}

TEST_F (VantorelEditorLayout, PatternEditingTakesTheEnlargedAreaWithEveryRowInside)
{
    auto& e = open();
    auto& page = dynamic_cast<PatternPage&> (*region ("patternPage"));
    const auto itemsInside = [&page] (const char* mode) {
        // Items with empty bounds take no space in the current mode and are passed over.
        for (const auto& item : page.items)
            if (! item.bounds.isEmpty())
            {
                EXPECT_TRUE (page.getLocalBounds().contains (item.bounds))
                    << mode << ": item " << item.kind << " " << item.label << " at " << item.bounds.toString();
            }
    };

    e.showDrawerPage (3, false);
    page.setEditing (true);
    // The enlarged page starts at the rack's top, 34, and ends at 674, where the drawer's pages
    // end as well. It has the same rectangle as the patch browser.
    EXPECT_EQ (page.getBounds(), R (2, 34, 1012, 640));
    EXPECT_EQ (page.rowHeight(), 12);
    itemsInside ("editing");
    // The side panel's rows and the lane panel stay above the page's bottom.
    EXPECT_LE (page.sidePanelArea.getBottom(), page.getHeight());
    // The grid must show more than 20 rows, so at 12 pixels a row it is at least 252 high.
    EXPECT_GT (page.noteGridArea.getHeight() / page.rowHeight(), 20);
    // Over the rack and the drawer tabs, under the pop-ups.
    const auto& children = canvas().getChildren();
    const auto at = [&children] (juce::Component* c) { return children.indexOf (c); };
    EXPECT_GT (at (&page), at (region ("rack")));
    EXPECT_GT (at (&page), at (region ("drawerTabs")));
    EXPECT_LT (at (&page), at (region ("selectionPanel")));

    // Another drawer page leaves edit mode; the pattern page goes back into the drawer.
    e.showDrawerPage (2, false);
    EXPECT_FALSE (page.editing);
    // The drawer height is back, 230 instead of 640, and the items have to fit that as well once
    // the page is shown again.
    EXPECT_EQ (page.getBounds(), R (2, 444, 1012, 230));
    e.showDrawerPage (3, false);
    itemsInside ("drawer");
}

TEST_F (VantorelEditorLayout, ThePatternPickerShowsEveryCategoryAboveItsButtons)
{
    auto& e = open();
    auto& page = dynamic_cast<PatternPage&> (*region ("patternPage"));
    e.showDrawerPage (3, false);
    // The picker is opened at both page heights, since the small drawer leaves the least room for
    // its categories.
    for (const bool editing : {false, true})
    {
        page.setEditing (editing);
        page.openPatternPicker();
        // Starts at the page's bottom and moves up to the highest button, so the result does not
        // depend on the order of the items.
        int buttonsTop = page.getHeight();
        std::vector<PatternPage::ToolbarItem> categories;
        for (const auto& item : page.items)
        {
            // Kinds 30 to 33 are the picker's buttons and kind 28 its categories.
            if (item.kind >= 30 && item.kind <= 33)
                buttonsTop = std::min (buttonsTop, item.bounds.getY());
            if (item.kind == 28)
                categories.push_back (item);
        }
        // Fatal, because back() on an empty list is undefined.
        ASSERT_GE (categories.size(), 3u);
        EXPECT_EQ (categories.back().label, "USER");
        for (const auto& category : categories)
        {
            EXPECT_TRUE (page.pickerArea.contains (category.bounds)) << category.label << " editing " << editing;
            EXPECT_LE (category.bounds.getBottom(), buttonsTop) << category.label << " editing " << editing;
            // Tall enough for its caption.
            EXPECT_GE (category.bounds.getHeight(), 13) << category.label;
        }
        page.closeNameEntry();
    }
}

// Builds a single left press at a point in the component's own coordinates. The component is both
// the event's target and its origin, so a handler higher up has to convert the point before
// comparing it with canvas areas.
juce::MouseEvent pressOn (juce::Component& component, juce::Point<float> local)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return {source,
            local,
            juce::ModifierKeys::leftButtonModifier,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            juce::Time::getCurrentTime(),
            local,
            juce::Time::getCurrentTime(),
            1,
            false};
}

TEST_F (VantorelEditorLayout, ClicksBelowTheOpenBrowserOrInTheHeaderCloseIt)
{
    auto& e = open();
    auto& browser = *region ("patchBrowser");
    // The browser ends at 674 on the canvas. A point at 20 in the drawer tabs is at 394 + 20 = 414
    // and leaves it open; one at 20 in the keyboard is at 680 + 20 = 700 and closes it.
    const std::tuple<const char*, juce::Point<float>, bool> clicks[] = {
        {"rack", {500.0f, 100.0f}, false},      // above the browser's bottom edge
        {"headerCard", {300.0f, 10.0f}, true},  // anywhere in the header
        {"keyboard", {40.0f, 20.0f}, true},     // the performance strip
        {"drawerTabs", {500.0f, 20.0f}, false}, // within the browser's extent
    };
    for (const auto& [id, at, closes] : clicks)
    {
        // Shown again for each click, since an earlier one may have closed it.
        browser.setVisible (true);
        // The handler is called directly, so no real mouse or window focus is needed.
        e.mouseDown (pressOn (*region (id), at));
        EXPECT_EQ (browser.isVisible(), !closes) << id;
    }
}

TEST (EditorBrowserDismissal, TheSoundChipKeepsItsOwnClick)
{
    const auto header = canvas::headerCardArea();
    const int bottom = canvas::expandedPageArea().getBottom();
    // Point, whether it is on the chip, whether it closes. The same header point gives both
    // answers depending on the chip. The bottom edge is exclusive: 673 is still inside the browser
    // and 674 is below it.
    const std::tuple<juce::Point<int>, bool, bool> cases[] = {
        {{100, 10}, true, false},  {{100, 10}, false, true},  {{500, 673}, false, false},
        {{500, 674}, false, true}, {{500, 735}, false, true}, {{500, 40}, false, false},
    };
    for (const auto& [point, onChip, closes] : cases)
        EXPECT_EQ (canvas::clickClosesBrowser (point, header, onChip, bottom), closes) << point.toString();
}

TEST_F (VantorelEditorLayout, ThePluginLeavesEveryKeyToTheHost)
{
    auto& e = open();
    // False tells JUCE that the key was not used, so it can pass on to the host.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('k', juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (e.keyStateChanged (true));
    // Without focus the editor does not take key presses away from the host's window.
    EXPECT_FALSE (e.getWantsKeyboardFocus());
}
TEST_F (VantorelEditorLayout, TheEditedMarkReachesTheBrowserAndSavingClearsIt)
{
    auto& e = open();
    auto& browser = dynamic_cast<PatchBrowser&> (*region ("patchBrowser"));
    // Lets messages left over from opening run first, so that a late one cannot set the mark after
    // the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (browser.edited);

    processor->getParameterState().getParameter ("level")->setValueNotifyingHost (0.3f);
    // The change reaches the browser through the message loop, so the loop has to run before the
    // mark is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (browser.edited);
    EXPECT_TRUE (processor->loadedSoundEdited);

    // Takes effect at once on the browser and the processor; no messages are run before the
    // checks.
    e.markSaved();
    EXPECT_FALSE (browser.edited);
    EXPECT_FALSE (processor->loadedSoundEdited);

    // A reopened editor shows the loaded sound and its mark again.
    processor->loadedSoundKnown = true;
    processor->loadedSoundName = "Glass Pad";
    processor->loadedSoundEdited = true;
    editor.reset();
    open();
    // Looked up again because the first browser was destroyed with its editor, and the old
    // reference must not be used.
    auto& again = dynamic_cast<PatchBrowser&> (*region ("patchBrowser"));
    EXPECT_TRUE (again.edited);
    EXPECT_EQ (again.currentSoundName(), "Glass Pad");
}
TEST_F (VantorelEditorLayout, TheOverlaysLiveAndDieWithTheEditorAboveEverythingElse)
{
    // Both pointers must be null before an editor exists, so an overlay left by an earlier test
    // would fail here.
    EXPECT_EQ (SelectionPanel::instance, nullptr);
    EXPECT_EQ (StepperBubble::instance, nullptr);
    open();
    ASSERT_NE (SelectionPanel::instance, nullptr);
    ASSERT_NE (StepperBubble::instance, nullptr);
    // The global pointers must name this editor's own children and not some other instance.
    EXPECT_EQ (SelectionPanel::instance, region ("selectionPanel"));
    EXPECT_EQ (StepperBubble::instance, region ("stepperBubble"));

    auto& children = canvas();
    // The last child is drawn in front, so counting back from the end gives the order from the
    // top: selection panel, stepper bubble, fly-out, browser, assignment panel. Adding a child on
    // top of these shifts the indexes.
    const int n = children.getNumChildComponents();
    EXPECT_EQ (children.getChildComponent (n - 1), region ("selectionPanel"));
    EXPECT_EQ (children.getChildComponent (n - 2), region ("stepperBubble"));
    EXPECT_EQ (children.getChildComponent (n - 3), region ("subFlyOut"));
    EXPECT_EQ (children.getChildComponent (n - 4), region ("patchBrowser"));
    EXPECT_EQ (children.getChildComponent (n - 5), region ("assignmentPanel"));

    // Closing the editor must clear the pointers, or later users would reach destroyed components.
    editor.reset();
    EXPECT_EQ (SelectionPanel::instance, nullptr);
    EXPECT_EQ (StepperBubble::instance, nullptr);
}
} // namespace
} // namespace vantorel::test
