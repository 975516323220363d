// The editor's header bar: building and wiring its widgets, its layout, and the overflow menu's
// commands (the settings and library commands live with the settings dialog).

#include "ui/editor/VantorelEditor.h"

#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/EditorCanvas.h"
#include "ui/editor/HeaderChipPainting.h"
#include "ui/editor/UiState.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace
{
// Layout measures the wordmark with this font and paint draws with it, so the reserved area and
// the text agree.
juce::Font wordmarkFont()
{
    return vantorel::fontFor (19.0f, true, 0.34f, 1);
}

const juce::String wordmarkText ("VANTOREL");

// Noise types "Sub Boom" .. "Gong Low" play once; choosing one switches the layer's one-shot on.
int noiseTypeIndex (float normalised)
{
    // Clamping keeps the result within 0 to 35. For example, 0.85 gives 29.75 and so index 29,
    // while 1.0 gives 35.
    return normalised < 0.0f ? 0 : (int) std::floor (35.0f * juce::jmin (normalised, 1.0f));
}

bool inOneShotGroup (float normalised)
{
    const int index = noiseTypeIndex (normalised);
    return index >= 29 && index <= 32;
}
} // namespace

void VantorelEditor::buildHeader()
{
    canvas.setComponentID ("canvas");
    headerCard.setComponentID ("headerCard");
    addAndMakeVisible (canvas);
    canvas.addAndMakeVisible (headerCard);
    // With true, clicks on every nested child also reach the editor's mouseDown, not only those on
    // the bare canvas.
    canvas.addMouseListener (this, true);

    presetChip.setComponentID ("presetChip");
    presetChip.setSoundName ("Init Patch");
    presetChip.onOpen = [this]
    {
        // The browser is looked up at each click, so this wiring does not need it to exist yet.
        if (patchBrowser == nullptr)
            return;
        if (patchBrowser->isVisible())
            patchBrowser->hideBrowser();
        else
            patchBrowser->showBrowser();
    };
    presetChip.onStep = [this] (int delta)
    {
        if (patchBrowser != nullptr)
            patchBrowser->stepSound (delta);
    };
    canvas.addAndMakeVisible (presetChip);

    saveButton.onClick = [this]
    {
        if (patchBrowser != nullptr)
            patchBrowser->saveInPlace();
    };
    saveAsButton.onClick = [this]
    {
        if (patchBrowser != nullptr)
            patchBrowser->showSaveAs();
    };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    for (auto* button : {&saveButton, &saveAsButton, &undoButton, &redoButton})
    {
        button->setComponentID (button->getName());
        canvas.addAndMakeVisible (*button);
        // All four start disabled: updateUndoButtons enables undo and redo from the history,
        // browserEditedChanged the two save buttons.
        button->setEnabled (false);
    }
    history.onHistoryChanged = [this] { updateUndoButtons(); };

    tempoChip.setComponentID ("tempoChip");
    cpuChip.setComponentID ("cpuChip");
    headerMeter.setComponentID ("headerMeter");
    // The casts give the braced list one element type; three different pointer types would not
    // compile.
    for (juce::Component* chip : {(juce::Component*) &tempoChip, (juce::Component*) &cpuChip,
                                  (juce::Component*) &headerMeter})
        canvas.addAndMakeVisible (*chip);

    installNoiseOneShotWatchers();

    computerKeyboardEnabled = vantorel::readComputerKeyboardEnabled (processor.getParameterState().state,
                                                                     vantorel::standaloneSettings());

    menuButton.setComponentID ("menu");
    menuButton.onClick = [this] { showOverflowMenu(); };
    canvas.addAndMakeVisible (menuButton);
}

void VantorelEditor::updateUndoButtons()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
}

// Acts only on entry into the one-shot group. Going from 0.80 (index 28) to 0.85 (29) switches
// one-shot on; if the user then turns it off, moving on to 0.90 (31) leaves it off. Leaving the
// group re-arms the watcher but does not switch one-shot off.
void VantorelEditor::installNoiseOneShotWatchers()
{
    auto& state = processor.getParameterState();
    for (const juce::String prefix : {"noise", "noise2", "noise3"})
    {
        auto* type = state.getParameter (prefix + "-type");
        auto* oneShot = state.getParameter (prefix + "-oneshot");
        if (type == nullptr || oneShot == nullptr)
            continue;

        // Starts from the current type, so opening the editor on a sound already in the group does
        // not override its one-shot setting. The flag is shared because the callback is copied,
        // and every copy must see the same state.
        auto inGroup = std::make_shared<bool> (inOneShotGroup (type->getValue()));
        auto watcher = [type, oneShot, inGroup] (float)
        {
            // The attachment passes the value in the parameter's own range; the group test needs
            // the normalised one, so it is read again here.
            const float value = type->getValue();
            if (!inOneShotGroup (value))
                *inGroup = false;
            else if (!*inGroup)
            {
                if (oneShot->getValue() < 0.5f)
                    oneShot->setValueNotifyingHost (1.0f);
                *inGroup = true;
            }
        };
        // No initial update is sent, so the watcher runs only on later changes, for as long as
        // headerAttachments holds the attachment.
        headerAttachments.push_back (std::make_unique<juce::ParameterAttachment> (*type, watcher, nullptr));
    }
}

void VantorelEditor::layoutHeader()
{
    headerCard.setBounds (vantorel::canvas::headerCardArea());
    presetChip.setBounds (10, 8, 268, 20);
    saveButton.setBounds (281, 8, 24, 20);
    saveAsButton.setBounds (308, 8, 24, 20);
    headerMeter.setBounds (947, 8, 27, 20);
    menuButton.setBounds (982, 8, 24, 20);

    // The rest packs from the CPU chip leftwards into the span from x 340; d never goes below 0.
    constexpr int spanLeft = 340;
    // The free width still unclaimed: 340 + 604 = 944, the CPU chip's right edge, 3 pixels short
    // of the meter.
    int d = 604;
    // Claims up to amount from the right end of the span, so afterwards spanLeft + d is the left
    // edge of what was just taken. When space runs out, an item gets the remainder, down to zero
    // width.
    auto take = [&d] (int amount)
    {
        const int taken = juce::jmin (d, amount);
        d -= taken;
        return taken;
    };
    const int c = take (vantorel::chipWidthFor ("CPU"));
    cpuChip.setBounds (944 - c, 8, c, 20);
    take (8);
    const int e = take (vantorel::chipWidthFor ("BPM 300.0"));
    tempoChip.setBounds (spanLeft + d, 8, e, 20);
    take (8);
    const int r = take (24);
    redoButton.setBounds (spanLeft + d, 8, r, 20);
    take (3);
    const int u = take (24);
    undoButton.setBounds (spanLeft + d, 8, u, 20);

    const int gap = juce::jmin (d, 8);
    const int w = (int) std::ceil (wordmarkFont().getStringWidthFloat (wordmarkText)) + 10;
    const int left = vantorel::canvas::width / 2 - w / 2;
    // The card paints in its own coordinates, so its canvas position is subtracted from the area
    // below.
    const auto origin = headerCard.getPosition();
    // The wordmark is centred on the whole canvas, not on the free space; if it does not fit
    // there, it is dropped rather than moved or cut.
    if (left < spanLeft || left + w > spanLeft + d - gap)
        headerCard.wordmarkArea = {};
    else
        headerCard.wordmarkArea = juce::Rectangle<int> (left, 5, w, 26) - origin;
    headerCard.repaint();
}

void VantorelEditor::HeaderCard::paint (juce::Graphics& g)
{
    namespace v = vantorel;
    g.fillAll (v::palette.headerCard);
    if (wordmarkArea.getWidth() <= 0 || wordmarkArea.getHeight() <= 0)
        return;

    const auto text = wordmarkText.toUpperCase();
    const auto font = wordmarkFont();
    const float x = (float) wordmarkArea.getX(), w = (float) wordmarkArea.getWidth();
    const float top = (float) wordmarkArea.getY() + (float) (wordmarkArea.getHeight() - 26) / 2.0f;
    g.setFont (font);
    auto draw = [&] (juce::Colour colour, float left, float y)
    {
        vantorel::drawTextPicture (g, text, juce::Rectangle<float> (left, y, w, 20.0f),
                                   juce::Justification::centredLeft, true, colour);
    };
    // Painted back to front: the shadow one pixel down, the ghost slightly to the left, then the
    // face over both.
    draw (v::palette.wordmarkShadow.withAlpha ((juce::uint8) 56), x, top + 1.0f);
    draw (v::palette.wordmarkGhost.withAlpha ((juce::uint8) 26), x - 0.7f, top);
    draw (v::palette.wordmarkFace.interpolatedWith (juce::Colours::white, 0.2f), x, top);

    // The measured width includes the extra kerning after the last letter; taking one such gap off
    // ends the underline at the letter itself.
    const float underline = font.getStringWidthFloat (text) - font.getExtraKerningFactor() * font.getHeight();
    g.setColour (v::palette.wordmarkUnderline.withAlpha ((juce::uint8) 178));
    // A strong short stroke, a gap, then a fainter long one: for a width of 200, they cover 0 to
    // 44 and 60 to 200.
    g.fillRect (x, top + 23.0f, 0.22f * underline, 1.0f);
    g.setColour (v::palette.wordmarkUnderline.withAlpha ((juce::uint8) 51));
    g.fillRect (x + 0.3f * underline, top + 23.0f, 0.7f * underline, 1.0f);
}

void VantorelEditor::showOverflowMenu()
{
    if (selectionPanel == nullptr)
        return;

    auto anchor = selectionPanel->getLocalArea (&menuButton, menuButton.getLocalBounds());
    // Aligns the menu's right edge with the button's: in canvas terms the button ends at 1006, so
    // the menu spans 838 to 1006.
    anchor.setX (anchor.getX() + anchor.getWidth() - 168);
    anchor.setWidth (168);

    vantorel::SelectionPanel::Group items;
    items.items = {"Settings...", "Load init values"};
    juce::Component::SafePointer<VantorelEditor> self (this);
    selectionPanel->show (
        anchor, false, {}, {items}, {},
        [self] (int index)
        {
            // The choice can arrive after the editor has been deleted. The index follows the order
            // of the items above; other values do nothing.
            if (self == nullptr)
                return;
            if (index == 0)
                self->showSettings();
            else if (index == 1)
                self->resetToInitPatch();
        },
        [] {}, vantorel::palette.controlFill, vantorel::popupHighlight, this);
}

void VantorelEditor::resetToInitPatch()
{
    processor.loadInitPatch(); // logs when there is no init patch; the rest runs either way
    resetEnvelopeViews();
    presetChip.setSoundName ("Init Patch");

    if (patchBrowser != nullptr)
    {
        patchBrowser->clearLoadedSound(); // tells its listeners and marks itself edited
        patchBrowser->repaint();
    }
    // No stored sound is loaded now: the chip says "PRESET" and only save as can store it.
    processor.loadedSoundKnown = false;
    // These fields outlive the editor. With the name empty and the known flag off,
    // wirePatchBrowser in a later editor leaves the preset chip's name alone.
    processor.loadedSoundShelf = {};
    processor.loadedSoundFolder = {};
    processor.loadedSoundName = {};
    presetChip.setShelfAndFolder ({}, {});
    // Set after the browser has been cleared, since its callbacks can run browserEditedChanged,
    // which sets this button too.
    saveButton.setEnabled (false);
    saveAsButton.setEnabled (true);
    canvas.repaint();
}

// Must follow the patch load, as it does here and in the browser's onLoadPatch, so the views are
// fitted to the new values.
void VantorelEditor::resetEnvelopeViews()
{
    if (envelopePanel != nullptr)
        envelopePanel->refitViews();
}
