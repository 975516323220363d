/*
 * Builds a modal-looking settings panel over a shaded backdrop, split into three pages whose
 * controls are all created once and then shown or hidden. Clicks are passed out through optional
 * std::function callbacks, and the show... methods bring the current values back in without firing
 * those callbacks. Switching page goes through showPage(), which sets visibility first and then
 * has resized() place that page's controls. Dividers and theme swatches are not components: layout
 * stores the divider rectangles and the paint methods draw them. Colours are mostly bound as
 * functions, so they are worked out again when the theme changes.
 */
#include "ui/settings/SettingsDialog.h"

#include "state/PatchPaths.h"
#include "ui/browser/FolderReveal.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemedColours.h"

namespace vantorel
{
namespace
{
// An override counts as set once its alpha is above zero. The four functions below read the theme
// globals on each call, which lets them be handed to bindThemedColour() as they are.
bool panelOverridden() { return !themeExtras.panelOverride.isTransparent(); }

juce::Colour buttonFace() { return panelOverridden() ? palette.standingFill : palette.controlFill; }

juce::Colour captionText() { return panelOverridden() ? themeExtras.textOverride : palette.textMuted; }

// paint() fills the panel with buttonFace(), not with the override colour, so the heading can be
// written in the override colour itself.
juce::Colour headingText() { return panelOverridden() ? themeExtras.panelOverride : palette.text; }

juce::Colour dividerColour() { return panelOverridden() ? palette.standingOutline : palette.outline; }

// Out of 255, so about 55 percent. The uint8 type matters: it picks the withAlpha() overload that
// counts to 255 and not the float one that runs from 0 to 1.
constexpr juce::uint8 warningRestAlpha = 140;
constexpr const char* applicationVersion = "1.0.2";

// Divider, caption and the 28 px button strip of a toggle or action row.
juce::Rectangle<int> layOutRowHead (juce::Rectangle<int> area, juce::Rectangle<int>& divider, juce::Label& caption);

// Callers subtract margins from the width, so a strip narrower than 16 px would give half - 8
// below zero; such a control gets an empty width instead.
void placeWidth (juce::Component& c, int x, int y, int w, int h) { c.setBounds (x, y, juce::jmax (0, w), juce::jmax (0, h)); }
} // namespace

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // Cuts the strip off the caller's rectangle, so successive calls walk downwards. The height is
    // limited to what is left: asking for 28 with 10 remaining yields 10, and later calls yield
    // empty strips.
    return area.removeFromTop (juce::jlimit (0, juce::jmax (0, area.getHeight()), height));
}

namespace
{
juce::Rectangle<int> layOutRowHead (juce::Rectangle<int> area, juce::Rectangle<int>& divider, juce::Label& caption)
{
    // The divider sits 10 px down and is dropped (height 0) when the area is too short to hold it.
    divider = {area.getX(), area.getY() + 10, area.getWidth(), area.getHeight() > 10 ? 1 : 0};
    // The head uses 20 + 16 + 8 + 28 = 72 px whatever the area's height. A row placed at y 92
    // therefore has its buttons from 136 to 164.
    takeTop (area, 20);
    caption.setBounds (takeTop (area, 16));
    takeTop (area, 8);
    return takeTop (area, 28);
}
} // namespace

void dressOnFace (juce::TextButton& button)
{
    // Bound to functions and not set to fixed colours, so the button follows a theme change.
    bindThemedColour (button, juce::TextButton::buttonColourId, buttonFace);
    bindThemedColour (button, juce::TextButton::textColourOffId, captionText);
}

int countSoundFiles (const juce::File& folder)
{
    // A missing folder counts as empty. The search below goes into subfolders, so its cost grows
    // with the whole tree.
    if (!folder.isDirectory())
        return 0;
    return (int)folder.findChildFiles (juce::File::findFiles, true,
                                       juce::String ("*") + patchstorage::patchFileExtension)
        .size();
}

// ---------------------------------------------------------------------------------------------

SettingsDialog::ToggleRow::ToggleRow (SettingsDialog& owner, const juce::String& captionText)
{
    // The owner is still being constructed here, since the rows are its members. Only its
    // Component base may be relied on, so setUpCaption() must not touch dialog members that are
    // initialised after the rows.
    owner.setUpCaption (caption, captionText);
    owner.addAndMakeVisible (onButton);
    owner.addAndMakeVisible (offButton);
    // The lambdas hold this row's address, so a row must stay where it was built.
    onButton.onClick = [this] { choose (true); };
    offButton.onClick = [this] { choose (false); };
    // Shows "on" until the dialog is told the real value; onChange is not called for this starting
    // state.
    state = true;
    refresh();
}

void SettingsDialog::ToggleRow::choose (bool value)
{
    // State and buttons are updated before the callback runs. The value is not compared with the
    // old one, so clicking the lit half reports it again.
    state = value;
    refresh();
    if (onChange)
        onChange (value);
}

void SettingsDialog::ToggleRow::refresh()
{
    // With a notification, setToggleState() would send a click and so re-enter choose() from here.
    onButton.setToggleState (state, juce::dontSendNotification);
    offButton.setToggleState (!state, juce::dontSendNotification);
    dressOnFace (onButton);
    dressOnFace (offButton);
}

void SettingsDialog::ToggleRow::layout (juce::Rectangle<int> area)
{
    const auto strip = layOutRowHead (area, divider, caption);
    // For a 300 px strip each half is 150 and each button 142, leaving 4 px on either side. With
    // an odd width the spare pixel goes to the right button.
    const int half = strip.getWidth() / 2;
    placeWidth (onButton, strip.getX() + 4, strip.getY(), half - 8, strip.getHeight());
    placeWidth (offButton, strip.getX() + half + 4, strip.getY(), strip.getWidth() - half - 8, strip.getHeight());
}

void SettingsDialog::ToggleRow::setVisible (bool visible)
{
    // The divider has no visibility of its own; paint() draws it only while the caption is
    // visible, so the caption must be switched along with the buttons.
    caption.setVisible (visible);
    onButton.setVisible (visible);
    offButton.setVisible (visible);
}

SettingsDialog::ActionRow::ActionRow (SettingsDialog& owner, const juce::String& captionText,
                                      const juce::String& text, bool confirm)
    : button (text), needsConfirm (confirm), buttonText (text)
{
    owner.setUpCaption (caption, captionText);
    owner.addAndMakeVisible (button);
    disarm();
    button.onClick = [this] { clicked(); };
}

void SettingsDialog::ActionRow::disarm()
{
    // Returns the row to rest: the original label replaces "SURE?", and the face is bound again
    // because arming bound a different one to the same colour id.
    armed = false;
    button.setButtonText (buttonText);
    if (needsConfirm)
        bindThemedColour (button, juce::TextButton::buttonColourId,
                          [] { return palette.accentWarm.withAlpha (warningRestAlpha); });
    else
        dressOnFace (button);
}

void SettingsDialog::ActionRow::clicked()
{
    // A confirming row needs two clicks: the first only arms it and returns, the second falls
    // through to the action. Rows without confirmation act on the first click.
    if (needsConfirm && !armed)
    {
        armed = true;
        button.setButtonText ("SURE?");
        // Bound too, so a theme change while armed keeps the armed face.
        bindThemedColour (button, juce::TextButton::buttonColourId, [] { return palette.accentWarm; });
        return;
    }
    // Disarmed before the action, so the callback finds the row at rest and another run needs two
    // clicks again.
    disarm();
    if (onAction)
        onAction();
}

void SettingsDialog::ActionRow::layout (juce::Rectangle<int> area)
{
    const auto strip = layOutRowHead (area, divider, caption);
    // Half the strip less 8 px, so the button lines up with the left button of a ToggleRow of the
    // same width.
    placeWidth (button, strip.getX() + 4, strip.getY(), strip.getWidth() / 2 - 8, strip.getHeight());
}

void SettingsDialog::ActionRow::setVisible (bool visible)
{
    caption.setVisible (visible);
    button.setVisible (visible);
}

// ---------------------------------------------------------------------------------------------

SettingsDialog::SettingsDialog()
    : keyboardRow (*this, "Use computer keyboard (ZSXDCVGBHNJM / Q2W3ER5T6Y7U) as input."),
      trailsRow (*this, "Draw trails on the moving curves. Off costs less."),
      cpuHistoryRow (*this, "DEBUG. Draw the CPU history behind the header's CPU chip."),
      reinstallRow (*this, "Write this version's factory sounds over the Factory bank. Sounds in User are never touched.",
                    "REINSTALL", true),
      rescanRow (*this, "Read the patch folder again, for sounds added or removed outside Vantorel.", "RESCAN", false),
      openFolderRow (*this, "Open the patch folder.", "OPEN FOLDER", false)
{
    // Hidden until show(); the focus request lets the dialog receive Escape in keyPressed().
    setVisible (false);
    setWantsKeyboardFocus (true);
    setStyleFlag (*this, styleKeys::plainCase, true);

    title.setText ("Vantorel", juce::dontSendNotification);
    applyNamedFont (title, namedFontControl);
    bindThemedColour (title, juce::Label::textColourId, captionText);
    heading.setText ("SETTINGS", juce::dontSendNotification);
    applyFont (heading, 16.0f, true, 0.025f, 0);
    bindThemedColour (heading, juce::Label::textColourId, headingText);
    addAndMakeVisible (title);
    addAndMakeVisible (heading);

    dressOnFace (closeButton);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    setUpCaption (frameRateCaption, "Frame rate caps how often anything on screen moves.");
    // The callback receives the position in the list, not the frame rate itself, so the order of
    // the labels is part of the contract with its receiver. Callbacks are tested at click time and
    // may be assigned after construction.
    addOptionRow (frameRateButtons, {"30 FPS", "60 FPS", "120 FPS"}, [this] (int i) {
        if (onFrameRate)
            onFrameRate (i);
    });

    setUpCaption (interfaceSizeCaption, "Interface size scales the whole window.");
    // Must keep the order and length of the labels below: the second button, index 1, sends 125.
    // Being static, the array needs no capture.
    static constexpr int sizes[] = {100, 125};
    addOptionRow (interfaceSizeButtons, {"100%", "125%"}, [this] (int i) {
        if (onInterfaceSize)
            onInterfaceSize (sizes[i]);
        // Unlike the other choices, picking a size also closes the dialog.
        close();
    });

    setUpCaption (mouseCaption, "Mouse decides how far a drag carries a control.");
    addOptionRow (mouseButtons, {"PRECISE", "NORMAL", "QUICK", "SMART"}, [this] (int i) {
        if (onMouseMode)
            onMouseMode (i);
    });

    setUpCaption (themeCaption, "Dark or light mode for the whole instrument.");
    juce::StringArray themeNames;
    // Button i stands for themeTable[i] from here on; the click handler, showTheme() and the
    // swatch painting all index the table by button position.
    for (const auto& row : themeTable)
        themeNames.add (juce::String (row.name).toUpperCase());
    addOptionRow (themeButtons, themeNames, [this] (int i) {
        if (onTheme)
            onTheme (themeTable[(size_t)i].id);
    });
    // The swatch drawn in paintOverChildren() starts 6 px into the button and is 12 px wide, so it
    // ends at 18.
    for (auto* b : themeButtons)
        b->getProperties().set (styleKeys::textIndent, 18);

    keyboardRow.onChange = [this] (bool on) {
        if (onComputerKeyboard)
            onComputerKeyboard (on);
    };
    trailsRow.onChange = [this] (bool on) {
        if (onTrails)
            onTrails (on);
    };
    cpuHistoryRow.onChange = [this] (bool on) {
        if (onCpuHistory)
            onCpuHistory (on);
    };
    // No page lists it and nothing in the editor draws a CPU history: kept off screen.
    cpuHistoryRow.setVisible (false);

    setUpCaption (libraryCaption, "Sounds in the library.");
    // Starts empty and is filled by refreshLibraryCounts(). The font and colour set next replace
    // the caption defaults, so they have to come after this call.
    setUpCaption (libraryCounts, {});
    applyFont (libraryCounts, 11.0f, true, 0.025f, 0);
    bindThemedColour (libraryCounts, juce::Label::textColourId, [] { return palette.text; });

    reinstallRow.onAction = [this] {
        if (onReinstallFactorySounds)
            onReinstallFactorySounds();
        // The counts reflect what is on disk when the callback returns; files written later are
        // not seen until the next refresh.
        refreshLibraryCounts();
    };
    rescanRow.onAction = [this] {
        if (onRescanLibrary)
            onRescanLibrary();
        refreshLibraryCounts();
    };
    openFolderRow.onAction = [] {
        // Looked up on each click, so a folder that has since moved or vanished is noticed;
        // without an existing folder the click does nothing.
        const auto folder = patchstorage::patchFolder();
        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            revealFolderInFileBrowser (folder);
    };

    addOptionRow (pageTabs, {"GENERAL", "DISPLAY", "LIBRARY"}, [this] (int i) { showPage (i); });

    setUpCaption (buildCaption, juce::String ("BUILD  v") + applicationVersion);
    applyFont (buildCaption, 9.5f, false, 0.025f, 1);

    // A click must not flip the lit state by itself. Which button is lit is decided by
    // showFrameRate(), showMouseMode(), showTheme() and showPage().
    for (auto* row : {&frameRateButtons, &mouseButtons, &themeButtons, &pageTabs})
        for (auto* b : *row)
            b->setClickingTogglesState (false);

    // Comes last because everything added above was made visible; this hides the controls of the
    // other pages and needs all the buttons to exist.
    showPage (0);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    applyFont (label, 11.0f, false, 0.025f, 1);
    bindThemedColour (label, juce::Label::textColourId, captionText);
    addAndMakeVisible (label);
}

void SettingsDialog::addOptionRow (juce::OwnedArray<juce::TextButton>& row, const juce::StringArray& choices,
                                   std::function<void (int)> clicked)
{
    for (int i = 0; i < choices.size(); ++i)
    {
        auto* b = row.add (new juce::TextButton (choices[i]));
        dressOnFace (*b);
        addAndMakeVisible (*b);
        // Both captures are copies, so each button keeps its own handler and index after this
        // function has returned.
        b->onClick = [clicked, i] { clicked (i); };
    }
}

// With fewer than two themes there is nothing to choose, so showPage() hides the caption and
// buttons.
bool SettingsDialog::themeChoiceShown() const noexcept { return themeButtons.size() >= 2; }

juce::Rectangle<int> SettingsDialog::panelBounds() const noexcept
{
    // Centred in the dialog. If the dialog is 100 px narrower than the panel, x becomes -50 and
    // the panel overhangs both sides equally.
    return {(getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight};
}

void SettingsDialog::show()
{
    // Has to precede grabKeyboardFocus(), as a component that is not showing cannot take the
    // focus.
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    resized();
    repaint();
    // The pointer may not have moved, so a fake move makes JUCE work out afresh which component
    // lies beneath it.
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

void SettingsDialog::close()
{
    // Only hides: the chosen page is kept, and show() returns to it.
    setVisible (false);
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

void SettingsDialog::showPage (int p)
{
    // Out-of-range pages are clamped, so -1 opens the first page.
    page = juce::jlimit (0, pageCount - 1, p);

    const bool general = page == 0, display = page == 1, library = page == 2;
    interfaceSizeCaption.setVisible (general);
    for (auto* b : interfaceSizeButtons)
        b->setVisible (general);
    mouseCaption.setVisible (general);
    for (auto* b : mouseButtons)
        b->setVisible (general);
    themeCaption.setVisible (general && themeChoiceShown());
    for (auto* b : themeButtons)
        b->setVisible (general && themeChoiceShown());
    keyboardRow.setVisible (general);

    frameRateCaption.setVisible (display);
    for (auto* b : frameRateButtons)
        b->setVisible (display);
    trailsRow.setVisible (display);

    libraryCaption.setVisible (library);
    libraryCounts.setVisible (library);
    reinstallRow.setVisible (library);
    rescanRow.setVisible (library);
    openFolderRow.setVisible (library);

    for (int q = 0; q < pageTabs.size(); ++q)
        pageTabs[q]->setToggleState (q == page, juce::dontSendNotification);

    // Choosing a tab, even the current one, cancels a pending "SURE?".
    reinstallRow.disarm();
    // Counting walks the patch folders, so it is done on opening this page and not for the others.
    if (library)
        refreshLibraryCounts();

    // layoutPage() places only the current page's controls, so a page change needs a new layout
    // even though the size is the same.
    resized();
    repaint();
}

void SettingsDialog::showFrameRate (int index)
{
    // An index that matches no button, such as -1, leaves the whole row unlit.
    for (int k = 0; k < frameRateButtons.size(); ++k)
        frameRateButtons[k]->setToggleState (k == index, juce::dontSendNotification);
}

void SettingsDialog::showMouseMode (int index)
{
    for (int k = 0; k < mouseButtons.size(); ++k)
        mouseButtons[k]->setToggleState (k == index, juce::dontSendNotification);
}

void SettingsDialog::showTheme (const juce::String& themeId)
{
    // An id missing from the table likewise leaves all theme buttons unlit.
    for (int k = 0; k < themeButtons.size(); ++k)
        themeButtons[k]->setToggleState (themeId == themeTable[(size_t)k].id, juce::dontSendNotification);
}

void SettingsDialog::showComputerKeyboard (bool enabled)
{
    // Written directly and not through choose(), so showing a value does not send it back out
    // through onChange.
    keyboardRow.state = enabled;
    keyboardRow.refresh();
}

void SettingsDialog::showTrails (bool on)
{
    trailsRow.state = on;
    trailsRow.refresh();
}

void SettingsDialog::showReinstallResult (int count)
{
    // The row's caption doubles as the result line; the description it replaces is not put back
    // afterwards.
    reinstallRow.caption.setText (count <= 0 ? juce::String ("Nothing written - this build has no factory sounds baked in.")
                                             : "Wrote " + juce::String (count) + " factory sound(s) over the Factory bank.",
                                  juce::dontSendNotification);
}

void SettingsDialog::refreshLibraryCounts()
{
    const auto root = patchstorage::patchFolder();
    const int f = countSoundFiles (root.getChildFile ("Factory"));
    const int u = countSoundFiles (root.getChildFile ("User"));
    libraryCounts.setText ("FACTORY  " + juce::String (f) + "      USER  " + juce::String (u),
                           juce::dontSendNotification);
}

void SettingsDialog::resized()
{
    const auto panel = panelBounds();
    const int X = panel.getX(), Y = panel.getY();

    title.setBounds (X + 16, Y + 12, 596, 16);
    heading.setBounds (X + 16, Y + 28, 596, 28);
    closeButton.setBounds (X + 614, Y + 22, 24, 24);
    // Tabs repeat every 156 px: 148 px of button plus an 8 px gap.
    for (int i = 0; i < pageTabs.size(); ++i)
        pageTabs[i]->setBounds (X + 16 + 156 * i + 4, Y + 56, 148, 28);
    buildCaption.setBounds (X + 16, Y + 312, 624, 16);

    layoutPage();
}

void SettingsDialog::layoutPage()
{
    const auto panel = panelBounds();
    // Two columns of 300 px: the left spans 16 to 316 from the panel's edge, the right 340 to 640.
    const int X = panel.getX(), Y = panel.getY(), L = X + 16, R = X + 340;

    if (page == 0)
    {
        interfaceSizeCaption.setBounds (L, Y + 100, 300, 16);
        for (int i = 0; i < interfaceSizeButtons.size(); ++i)
            interfaceSizeButtons[i]->setBounds (L + 4 + 150 * i, Y + 124, 142, 28);
        mouseCaption.setBounds (L, Y + 160, 300, 16);
        for (int i = 0; i < mouseButtons.size(); ++i)
            mouseButtons[i]->setBounds (L + 4 + 75 * i, Y + 184, 67, 28);
        themeCaption.setBounds (L, Y + 220, 300, 16);
        // Holds two rows of three: 24 + 4 + 24 = 52. A seventh theme would start a third row of
        // height 0, because takeTop() has nothing left to give.
        juce::Rectangle<int> themeArea (L, Y + 244, 300, 52);
        for (int i = 0; i < themeButtons.size(); i += 3)
        {
            const auto rowArea = takeTop (themeArea, 24);
            takeTop (themeArea, 4);
            for (int c = 0; c < 3 && i + c < themeButtons.size(); ++c)
                themeButtons[i + c]->setBounds (rowArea.getX() + 100 * c + 4, rowArea.getY(), 92, rowArea.getHeight());
        }
        keyboardRow.layout ({R, Y + 92, 300, 204});
    }
    else if (page == 1)
    {
        juce::Rectangle<int> area (L, Y + 92, 300, 204);
        takeTop (area, 8);
        frameRateCaption.setBounds (takeTop (area, 16));
        takeTop (area, 8);
        const auto strip = takeTop (area, 28);
        // At least 1, so an empty row does not divide by zero. Three buttons give cells of 100 px
        // and buttons of 92.
        const int n = juce::jmax (1, frameRateButtons.size());
        const int cell = strip.getWidth() / n;
        for (int i = 0; i < frameRateButtons.size(); ++i)
        {
            const int cellX = strip.getX() + cell * i;
            const int cellW = juce::jmin (cell, strip.getRight() - cellX);
            frameRateButtons[i]->setBounds (cellX + 4, strip.getY(), cellW < 9 ? 0 : cellW - 8, strip.getHeight());
        }
        trailsRow.layout ({R, Y + 92, 300, 204});
    }
    else
    {
        libraryCaption.setBounds (L, Y + 100, 300, 16);
        libraryCounts.setBounds (L + 4, Y + 124, 292, 28);
        reinstallRow.layout ({L, Y + 152, 300, 144});
        // Only the top 72 px are used, so this row's button ends at Y + 164, exactly where the
        // next row begins.
        rescanRow.layout ({R, Y + 92, 300, 204});
        openFolderRow.layout ({R, Y + 164, 300, 132});
    }
}

void SettingsDialog::paint (juce::Graphics& g)
{
    const auto panel = panelBounds();
    // Shades the entire dialog first; the shadow and panel are then painted over it in that order.
    g.fillAll (themeExtras.dialogShade.withAlpha (themeExtras.dialogLevel));

    juce::DropShadow (juce::Colour (0x99000000u), 18, {}).drawForRectangle (g, panel);

    const float corner = themeMetrics.sheetCorner;
    g.setColour (buttonFace());
    g.fillRoundedRectangle (panel.toFloat(), corner);
    drawEdge (g, panel.toFloat(), corner, palette.outline, 0);

    g.setColour (dividerColour());
    // Layout works in dialog coordinates, so the stored dividers can be filled directly. Two loops
    // are needed because toggle and action rows are different types and cannot share one
    // initialiser list.
    for (const auto* row : {&keyboardRow, &trailsRow})
        if (row->caption.isVisible())
            g.fillRect (row->divider);
    for (const auto* row : {&reinstallRow, &rescanRow, &openFolderRow})
        if (row->caption.isVisible())
            g.fillRect (row->divider);
    g.fillRect (panel.getX() + 16, panel.getY() + 306, 624, 1);
}

void SettingsDialog::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, since a swatch painted in paint() would be covered by its button.
    for (int i = 0; i < themeButtons.size(); ++i)
    {
        const auto* b = themeButtons[i];
        if (!b->isVisible())
            continue;
        const float x = (float)b->getX() + 6.0f;
        const float y = (float)b->getY() + (float)b->getHeight() / 2.0f - 5.0f;
        const auto& swatches = themeTable[(size_t)i].swatches;
        {
            // Limits the rounded clip to this block, so the outline below is drawn without it.
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addRoundedRectangle (x, y, 12.0f, 10.0f, 2.5f);
            g.reduceClipRegion (clip);
            g.setColour (juce::Colour (swatches[0]));
            g.fillRect (x, y, 12.0f, 5.0f);
            g.setColour (juce::Colour (swatches[1]));
            g.fillRect (x, y + 5.0f, 12.0f, 5.0f);
            g.setColour (juce::Colour (swatches[2]));
            // A 1.5 px band over the seam of the two halves: 4.25 to 5.75, centred on 5.
            g.fillRect (x, y + 4.25f, 12.0f, 1.5f);
        }
        g.setColour (palette.outline);
        // Inset by half a pixel so the 1 px stroke stays within the 12 by 10 swatch.
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, 11.0f, 9.0f, 2.5f, 1.0f);
    }
}

bool SettingsDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only plain Escape closes the dialog; with Shift, Ctrl or Alt held the key is reported as
    // unhandled, as are other keys.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown()
        && !mods.isAltDown())
    {
        close();
        return true;
    }
    return false;
}

void SettingsDialog::mouseDown (const juce::MouseEvent& event)
{
    // A press on the shade closes the dialog, while one on the bare panel does nothing. The
    // position is relative to the dialog, as panelBounds() is.
    if (!panelBounds().contains (event.getPosition()))
        close();
}
} // namespace vantorel
