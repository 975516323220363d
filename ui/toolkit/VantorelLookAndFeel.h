#pragma once

#include "ui/toolkit/EasedLevels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
// The high-resolution millisecond time of the first paint of an editor (0 until one has
// painted): knobs drawn within 900 ms of it sweep from rest to their values.
extern double editorFirstPaintTime;

// The face colour of a button for colour c: on the drawer its accent (lit-both-states toggles:
// the modulation accent while on, the inherited panel accent while off), elsewhere c; dimmed
// when its module is off. Draws nothing.
juce::Colour paintButtonFace (const juce::Button& button, juce::Colour c);

// The editor's look and feel: labels, combo boxes, text buttons, pop-up menus and sliders drawn
// from the theme, the named fonts and the style keys; everything else as LookAndFeel_V4 draws
// it. It keeps no drawing state; hover and knob positions ease through the shared animator.
class VantorelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VantorelLookAndFeel() = default;

    // Copies palette roles into the framework colour ids; called again after every theme change.
    void applyPaletteColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    juce::SharedResourcePointer<ease::Levels> levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelLookAndFeel)
};
} // namespace vantorel
