/*
 * Shows the chosen wave's name and changes it by stepping or through the selection panel. Two
 * orders are in play: choices follow the parameter's value, while catalogue items follow the
 * browser, and catalogueToChoice links them. User changes pass through selectChoice to the combo
 * box, whose onChange writes the parameter. Changes of the parameter come back through the
 * attachment, which updates the box silently. Without a wave parameter there is no box, and the
 * buttons stay disabled.
 */
#include "ui/panel/OscillatorToolbar.h"

#include "engine/wavetables/WavetableBank.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// The number of names read from the bank's list, which must hold at least that many, and the
// number of equal bins the parameter range is cut into.
constexpr int waveCount = 73;
} // namespace

OscillatorToolbar::OscillatorToolbar (juce::AudioProcessorValueTreeState& state, const WaveformDisplaySpec& spec)
{
    const auto waveId = juce::String::fromUTF8 (spec.waveId != nullptr ? spec.waveId : "");
    ownedIds.add (waveId);
    waveParameter = waveId.isNotEmpty() ? state.getParameter (waveId) : nullptr;

    if (waveParameter != nullptr)
    {
        const auto* names = WavetableBank::bankDisplayNames();
        for (int i = 0; i < waveCount; ++i)
        {
            choiceNames.add (juce::String::fromUTF8 (names[i]));
            // The middle of the choice's bin, clear of rounding at the edges: choice 36 is 36.5 /
            // 73 = 0.5.
            choiceValues.push_back (((float) i + 0.5f) / (float) waveCount);
        }
    }

    if (waveParameter != nullptr && choiceNames.size() >= 2)
    {
        nameBox = std::make_unique<juce::ComboBox> (juce::String());
        // Item ids are the choice index plus one, because a ComboBox reserves id 0 for no
        // selection.
        for (int i = 0; i < choiceNames.size(); ++i)
            nameBox->addItem (choiceNames[i], i + 1);
        nameBox->setJustificationType (juce::Justification::centred);
        for (const auto* key : { &styleKeys::hideArrow, &styleKeys::plainCase, &styleKeys::noChrome })
            setStyleFlag (*nameBox, *key, true);
        // The box is only a label here: clicks fall through to the toolbar, whose mouseDown opens
        // the browser instead of the box's own popup.
        nameBox->setInterceptsMouseClicks (false, false);

        catalogue = wavePickerCatalogue();
        catalogueItems = flattenedItems (catalogue);
        // Gives the choice index for each catalogue position, or -1 for a name that is not among
        // the choices; selectChoice ignores negative values.
        for (const auto& item : catalogueItems)
            catalogueToChoice.push_back (choiceNames.indexOf (item));

        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*nameBox);

        // The callback uses nameBox. The class declares the attachment after the box, so it is
        // destroyed first and cannot call into a deleted box.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *waveParameter,
            [this] (float value) {
                const auto x = waveParameter->getNormalisableRange().convertTo0to1 (value);
                // Reverses the bin mapping: 0.5 x 73 = 36.5 gives choice 36 and id 37. The top
                // value 1 would give 74 and is capped at 73.
                const auto id = x < 0.0f ? 1 : std::min ((int) std::floor (std::min (1.0f, x) * waveCount) + 1, waveCount);
                // No notification, otherwise onChange would write the parameter again and turn a
                // host change or automation into a user edit.
                nameBox->setSelectedId (id, juce::dontSendNotification);
            },
            nullptr);
        nameBox->onChange = [this] {
            const auto index = nameBox->getSelectedId() - 1;
            if (index >= 0 && index < (int) choiceValues.size())
                attachment->setValueAsCompleteGesture (
                    waveParameter->getNormalisableRange().convertFrom0to1 (choiceValues[(size_t) index]));
        };
        attachment->sendInitialUpdate();

        previousButton.onClick = [this] { step (-1); };
        nextButton.onClick = [this] { step (1); };
    }

    for (auto* button : { &previousButton, &nextButton })
    {
        button->setEnabled (choiceNames.size() >= 2);
        setStyleFlag (*button, styleKeys::textOnly, true);
        addAndMakeVisible (*button);
    }
}

OscillatorToolbar::~OscillatorToolbar()
{
    // openWaveBrowser hands this toolbar to the panel, so the panel must drop it before it is
    // gone.
    if (auto* panel = SelectionPanel::instance)
        panel->forget (this);
}

void OscillatorToolbar::selectChoice (int choice)
{
    if (nameBox != nullptr && choice >= 0)
        nameBox->setSelectedId (choice + 1, juce::sendNotificationSync);
}

void OscillatorToolbar::step (int delta)
{
    const auto n = (int) catalogueItems.size();
    if (n == 0 || nameBox == nullptr)
        return;
    const auto id = nameBox->getSelectedId();
    // An id of 0, meaning no selection, is treated like the first choice.
    const auto current = id < 2 ? 0 : id - 1;
    auto p = (int) (std::find (catalogueToChoice.begin(), catalogueToChoice.end(), current) - catalogueToChoice.begin());
    // A choice absent from the catalogue makes find return the end position, and stepping then
    // starts from the first item.
    if (p >= n)
        p = 0;
    // Adding n keeps the sum from going negative for any delta down to -n: with 5 items, stepping
    // back from position 0 gives (0 - 1 + 5) % 5 = 4.
    selectChoice (catalogueToChoice[(size_t) ((p + delta + n) % n)]);
}

void OscillatorToolbar::mouseDown (const juce::MouseEvent& e)
{
    if (nameBox != nullptr && nameBox->getBounds().contains (e.getPosition()))
        openWaveBrowser();
}

void OscillatorToolbar::openWaveBrowser()
{
    auto* panel = SelectionPanel::instance;
    if (panel == nullptr || nameBox == nullptr || catalogue.entries.empty())
        return;

    std::vector<SelectionPanel::Group> groups;
    for (const auto& entry : catalogue.entries)
        groups.push_back ({ entry.label, entry.values, {} });

    // The same rectangle that paint fills, so the panel is anchored to the visible field.
    const juce::Rectangle<int> field (4, 2, std::max (0, getWidth() - 8), std::max (0, getHeight() - 4));
    const auto anchor = panel->getLocalArea (this, field);
    juce::Component::SafePointer<OscillatorToolbar> self (this);
    panel->show (anchor, true, catalogue.title, std::move (groups), nameBox->getText(),
                 [self] (int k) {
                     if (self == nullptr || !juce::isPositiveAndBelow (k, self->catalogueItems.size()))
                         return;
                     // The panel's index counts catalogue items, so it is turned into a choice
                     // index by name.
                     self->selectChoice (self->choiceNames.indexOf (self->catalogueItems[k]));
                 },
                 {}, palette.toolbarFill, palette.outline, this);
}

void OscillatorToolbar::resized()
{
    const auto W = std::max (0, std::max (0, getWidth() - 4) - 8);
    const auto H = std::max (0, getHeight() - 4);
    // When space is short the previous button is served first: a usable width of 30 leaves 18 and
    // 12.
    const auto previous = std::min (18, W);
    const auto next = std::min (18, W - previous);
    previousButton.setBounds (6, 2, previous, H);
    nextButton.setBounds (6 + W - next, 2, next, H);
    if (nameBox != nullptr)
        nameBox->setBounds (6 + previous + 4, 2, std::max (0, W - previous - next - 8), H);
}

void OscillatorToolbar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> field (4.0f, 2.0f, std::max (0.0f, w - 8.0f), std::max (0.0f, h - 4.0f));
    const auto corner = themeMetrics.toolbarCorner;
    g.setColour (palette.toolbarFill);
    g.fillRoundedRectangle (field, corner);
    g.setColour (palette.outline);
    g.drawRoundedRectangle (4.5f, 2.5f, std::max (0.0f, field.getWidth() - 1.0f), std::max (0.0f, field.getHeight() - 1.0f),
                            corner, 1.0f);

    const auto box = nameBox != nullptr ? nameBox->getBounds() : juce::Rectangle<int>();
    const auto bottom = std::max (0.0f, h - 4.0f) - 2.0f;
    // Dividers stand midway between the name and each button, at 26 and 174 for a width of 200.
    for (const auto x : { (previousButton.getRight() + box.getX()) / 2, (box.getRight() + nextButton.getX()) / 2 })
        g.fillRect (juce::Rectangle<float> ((float) x, 6.0f, 1.0f, std::max (0.0f, bottom - 6.0f)));
}
} // namespace vantorel
