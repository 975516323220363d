/*
 * Creates and places the editor's performance strip: the on-screen keyboard, the pitch and mod
 * wheels, and the macro knobs with their source handles. The build step comes first, because the
 * layout step positions whatever the editor's members and lists then hold. Wheel movements go to
 * one shared note source object, while each macro knob works on its own parameter through the
 * processor's parameter state. The build step also raises the overlays above the strip and sets
 * the editor's size limits and aspect ratio.
 */
#include "ui/editor/VantorelEditor.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/EditorCanvas.h"
#include "ui/editor/InternedIds.h"
#include "ui/editor/SourceHandle.h"
#include "ui/routing/ModulationAssignmentPanel.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"

#include <cstring>

namespace
{
constexpr int keyboardLowestNote = 48;  // C3, middle C named C4
constexpr int keyboardHighestNote = 84; // C6: 37 keys, 22 white
// With 22 white keys the whole range is 22 * 17 = 374 pixels wide; the layout asks the keyboard
// for that total.
constexpr float keyboardKeyWidth = 17.0f;

// Walks the table by reference, so the result points at the table's own row. Null means that no
// row has this id, and the caller has to check for it.
const vantorel::ModSourceInfo* sourceRow (const juce::String& id)
{
    for (const auto& row : vantorel::modSourceInfo)
        if (id == row.id)
            return &row;
    return nullptr;
}
} // namespace

// The drawer tabs and overlays must exist by now: the handles receive the drawerTabs pointer, and
// an overlay that is still null is skipped and so not raised.
void VantorelEditor::buildPerformanceControls()
{
    setResizable (true, true);

    keyboard.setComponentID ("keyboard");
    keyboard.setAvailableRange (keyboardLowestNote, keyboardHighestNote);
    keyboard.setLowestVisibleKey (keyboardLowestNote);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setKeyWidth (keyboardKeyWidth);
    keyboard.repaint();
    keyboard.setBufferedToImage (true); // 37 shaded keys; they change only on hover and press
    canvas.addAndMakeVisible (keyboard);
    // Both wheel callbacks below dereference noteSources, so it is created before they are
    // attached.
    noteSources = std::make_unique<vantorel::NoteSources> (processor, keyboardState);

    pitchWheel.setComponentID ("pitchWheel");
    pitchWheel.onValueChanged = [this] (float value) { noteSources->pitchWheelMoved (value); };
    canvas.addAndMakeVisible (pitchWheel);

    modWheel.setComponentID ("modWheel");
    modWheel.onValueChanged = [this] (float value) { noteSources->modWheelMoved (value); };
    if (auto* rest = processor.getParameterState().getParameter ("modwheel-rest"))
        modWheel.setStoredRest (rest);
    canvas.addAndMakeVisible (modWheel);

    for (int i = 0; i < vantorel::canvas::numMacroKnobs; ++i)
    {
        // Ids count from 1 while the loop counts from 0: the first pass builds "macro1" and "Macro
        // 1".
        const auto number = juce::String (i + 1);
        vantorel::ControlSpec spec;
        spec.parameterId = vantorel::internId ("macro" + number);
        spec.caption = vantorel::internId ("Macro " + number);
        spec.macro = true;
        auto knob = std::make_unique<vantorel::ParameterControl> (processor.getParameterState(), spec);
        knob->setComponentID ("macroKnob" + number);
        knob->getProperties().set (vantorel::styleKeys::lowerPanel, true);
        canvas.addAndMakeVisible (*knob);

        // A macro without a table row gets a knob but no handle. Handles are later placed by their
        // position in macroHandles, so they line up with the knobs as long as each macro has a
        // row.
        if (const auto* row = sourceRow ("macro" + number))
        {
            auto handle = std::make_unique<vantorel::DrawerTabs::SourceHandle> (processor, drawerTabs.get(), row);
            knob->captionIndent = 17;
            for (auto* label : {&knob->getCaptionLabel(), &knob->getValueLabel()})
            {
                const juce::BorderSize<int> border (1, 0, 1, 1);
                if (label->getJustificationType() != juce::Justification (juce::Justification::centredRight)
                    || label->getBorderSize() != border)
                {
                    label->setJustificationType (juce::Justification::centredRight);
                    label->setBorderSize (border);
                    label->repaint();
                }
            }
            // Setting captionIndent and the label borders does not change the knob's bounds, so
            // its layout is run again by hand.
            knob->resized();
            handle->setComponentID ("macroHandle" + number);
            canvas.addAndMakeVisible (*handle);
            macroHandles.push_back (std::move (handle));
        }
        macroKnobs.push_back (std::move (knob));
    }

    // Every overlay covers the strip, each above the one before.
    for (auto* overlay : std::initializer_list<juce::Component*>{assignmentPanel.get(), patchBrowser.get(),
                                                                 subFlyOut.get(),
                                                                 stepperBubble.get(), selectionPanel.get(),
                                                                 settingsDialog.get()})
        if (overlay != nullptr)
            overlay->toFront (false);

    // The editor never installs a constrainer of its own, so the default one takes the limits.
    setResizeLimits (vantorel::canvas::minimumWidth, vantorel::canvas::minimumHeight,
                     vantorel::canvas::maximumWidth, vantorel::canvas::maximumHeight);
    // JUCE takes the ratio as width divided by height, so a resize within the limits above scales
    // both sides together.
    getConstrainer()->setFixedAspectRatio (vantorel::canvas::aspectRatio);
}

void VantorelEditor::layoutPerformanceControls()
{
    namespace canvas = vantorel::canvas;

    keyboard.setBounds (canvas::keyboardArea (keyboard.getTotalKeyboardWidth()));
    pitchWheel.setBounds (canvas::pitchWheelArea());
    modWheel.setBounds (canvas::modWheelArea());
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        macroKnobs[i]->setBounds (canvas::macroKnobArea ((int) i));
    for (size_t i = 0; i < macroHandles.size(); ++i)
        macroHandles[i]->setBounds (canvas::macroHandleArea ((int) i));
}
