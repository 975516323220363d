/*
 * Checks the two ways palette colours reach JUCE components. bindThemedColour() ties a function to
 * a component and colour id and sets the colour at once; reapplyThemedColours() runs the stored
 * functions again after the palette has changed. VantorelLookAndFeel instead copies the palette
 * into its own colour table when applyPaletteColours() is called. Neither follows a palette change
 * by itself, so the tests always change the values first and then ask for the update.
 */
#include "ui/toolkit/ThemedColours.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/VantorelLookAndFeel.h"

#include <memory>

namespace vantorel
{
namespace
{
using ThemedColours = test::ToolkitTest;

TEST_F (ThemedColours, BoundColoursFollowAThemeChange)
{
    juce::Label caption;
    // The function reads the global palette each time it runs. Binding a colour value instead
    // would freeze the caption at the theme of that moment.
    bindThemedColour (caption, juce::Label::textColourId, [] { return palette.standingAccent; });
    EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xff3cddffu);

    applyBasePalette();
    EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xff3cddffu); // not yet re-applied
    reapplyThemedColours();
    EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xffe8741cu);

    applyTheme ("dark");
    reapplyThemedColours();
    EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xff3cddffu);
}

TEST_F (ThemedColours, RebindingReplacesTheFunctionAndDeadComponentsAreDropped)
{
    // The list of bindings is shared by the whole process, so the counts below are taken relative
    // to what is left after this call.
    reapplyThemedColours(); // drops what earlier tests left behind
    const auto before = themedColourBindings().size();

    juce::TextButton button;
    bindThemedColour (button, juce::TextButton::buttonColourId, [] { return palette.accent; });
    bindThemedColour (button, juce::TextButton::buttonColourId, [] { return palette.modAccent; });
    bindThemedColour (button, juce::TextButton::textColourOffId, [] { return palette.text; });
    // Three calls leave two entries, because the second one has the same component and colour id
    // as the first and takes its place.
    EXPECT_EQ (themedColourBindings().size(), before + 2);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), palette.modAccent);

    int calls = 0;
    auto doomed = std::make_unique<juce::Label>();
    bindThemedColour (*doomed, juce::Label::textColourId,
                      [&calls]
                      {
                          ++calls;
                          return palette.text;
                      });
    // Binding runs the function once, to set the first colour.
    EXPECT_EQ (calls, 1);
    doomed.reset();

    // Writes the palette directly, so the button can only turn red if its surviving binding is
    // run.
    palette.modAccent = juce::Colours::red;
    reapplyThemedColours();
    // The function bound to the deleted label must not run again. It also holds a reference to the
    // local counter, so its entry must not outlive this test.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (themedColourBindings().size(), before + 2);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colours::red);
}

TEST_F (ThemedColours, LookAndFeelCopiesPaletteRolesIntoFrameworkColours)
{
    VantorelLookAndFeel lookAndFeel;
    lookAndFeel.applyPaletteColours();

    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), palette.background);
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::arrowColourId), palette.textMuted);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId),
               palette.controlFill.withAlpha ((juce::uint8)252));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               palette.accent.withAlpha ((juce::uint8)64));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), palette.background);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId),
               palette.accent.withAlpha ((juce::uint8)76));
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId),
               palette.textMuted.withAlpha ((juce::uint8)128));

    // An opaque text override turns the menus to the standing card and the override ink.
    themeExtras.textOverride = juce::Colour (0xff101010u);
    // The look and feel holds copies, so the override shows only after a second call.
    lookAndFeel.applyPaletteColours();
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId),
               palette.standingCard.withAlpha ((juce::uint8)252));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), themeExtras.textOverride);
}
} // namespace
} // namespace vantorel
