/*
 * Runs a page whose controls are entries in one item list rather than child components; a bound
 * parameter adds only a hidden slider. resized() empties the list and has layoutItems() fill it
 * again, so an index holds only until the next layout, and ids carry hover, press, drag and text
 * entry across. A new value is offered to setItemValue() first and goes to the parameter only when
 * that returns false. The timer compares the items with the values it last saw and repaints on a
 * difference.
 */
#include "ui/routing/RoutingPage.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ValueEntry.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// The smallest change that counts, both for storing a model value and for a timer repaint. It
// equals 0.01 in a percent text, the last decimal shown.
constexpr float valueEpsilon = 1e-4f;

juce::Font chipFont() { return fontFor (*namedFonts[namedFontChip].height, true, 0.0f, 0); }

// These styles rest at 0.5 and fill from the centre. The others, semitones included, fill from the
// left.
bool isBipolarStyle (int style) { return style == RoutingPage::pan || style == RoutingPage::bipolarPercent; }

juce::String twoDecimals (float v) { return juce::String (v, 2); }

// The drop-target look while a modulation source hovers over a value.
void paintDropHighlight (juce::Graphics& g, juce::Rectangle<float> rect, float corner)
{
    const auto colour = routingColours::accent().withAlpha ((juce::uint8) 46);
    g.setColour (colour);
    g.fillRoundedRectangle (rect, corner);
    strokeInside (g, rect, corner, 1.0f);
}

juce::String semitoneText (float v, float span)
{
    // 0.5 is no shift. With a span of 12, 0.52 gives 0.48 semitones, shown as "+48 ct", and 0.75
    // gives "+6.00 st". Cents are used below one semitone either way.
    const float s = (v - 0.5f) * 2.0f * span;
    if (std::abs (s) < 1.0f)
    {
        const int cents = (int) std::nearbyint (s * 100.0f);
        return (cents > 0 ? "+" : "") + juce::String (cents) + " ct";
    }
    return (s > 0.0f ? "+" : "") + twoDecimals (s) + " st";
}

float numberIn (const juce::String& text)
{
    // Letters and spaces are dropped first, so "+48 ct" reads as 48. Text without digits reads as
    // 0.
    return text.retainCharacters ("0123456789.-+").getFloatValue();
}
} // namespace

//==============================================================================
float RoutingPage::ParamBinding::normalisedValue() const
{
    // Without a parameter this reads as 0, so painting and layout need no null test of their own.
    return parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : 0.0f;
}

void RoutingPage::ParamBinding::setNormalisedValue (float v)
{
    if (slider == nullptr || parameter == nullptr)
        return;
    // The slider works in plain units, so the 0..1 value is converted and snapped first. In a
    // linear range of 0 to 10 with steps of 1, 0.26 becomes 2.6 and then 3.
    const auto& range = parameter->getNormalisableRange();
    const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)));
    // The synchronous notification lets the attachment pass the value on before this returns, so a
    // read straight afterwards gets the new value.
    slider->setValue (plain, juce::sendNotificationSync);
}

juce::String RoutingPage::ParamBinding::currentText() const
{
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

float RoutingPage::ParamBinding::valueForText (const juce::String& text) const
{
    // The parameter parses its own text and answers in 0..1, the scale setNormalisedValue() takes.
    return parameter != nullptr ? parameter->getValueForText (text.trim()) : 0.0f;
}

float RoutingPage::ParamBinding::defaultValue() const
{
    return parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
}

RoutingPage::ParamBinding::~ParamBinding() = default;

//==============================================================================
RoutingPage::RoutingPage (VantorelProcessor& p) : state (p.getParameterState()), processor (p)
{
    setWantsKeyboardFocus (false);
    // The timer follows the frame rate but is capped at 24 ticks a second. At 60 frames the
    // interval is 1000 / 24, or 41 ms in whole numbers.
    startTimer (1000 / std::min (FrameTimer::framesPerSecond(), 24));
}

RoutingPage::~RoutingPage() { stopTimer(); }

void RoutingPage::bindParameter (ParamBinding& binding, juce::Component& parent,
                                 juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // An unknown id leaves the binding empty: it reads 0 and ignores writes.
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    binding.parameter = parameter;
    // The slider is only the attachment's partner. It stays hidden because the page paints the
    // value and handles the mouse itself, and it must exist before the attachment is made.
    binding.slider = std::make_unique<juce::Slider>();
    binding.slider->setVisible (false);
    parent.addChildComponent (binding.slider.get());
    binding.attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, *binding.slider);
    // This stays empty for a parameter that is no modulation destination, which keeps its items
    // from being drop targets.
    binding.destinationId = destinationIdFor (parameterId);
}

RoutingPage::ParamBinding& RoutingPage::bindingFor (const juce::String& parameterId)
{
    // A binding is made on the first request and reused after that, so a new layout doesn't attach
    // the parameter again. The map holds pointers, so the returned reference stays good as more
    // bindings are added.
    auto& slot = bindings[parameterId];
    if (slot == nullptr)
    {
        slot = std::make_unique<ParamBinding>();
        bindParameter (*slot, *this, state, parameterId);
    }
    return *slot;
}

//==============================================================================
int RoutingPage::appendItem (Item item)
{
    items.push_back (std::move (item));
    return (int) items.size() - 1;
}

int RoutingPage::addValueItem (juce::Rectangle<float> bounds, ParamBinding* binding, juce::uint32 colour, int id,
                               int style)
{
    Item item;
    item.kind = valueItem;
    item.bounds = bounds;
    item.binding = binding;
    // Zero means the default colour, so a fully transparent black can't be asked for.
    item.colour = colour != 0 ? colour : routingColours::accent().getARGB();
    item.id = id;
    item.style = style;
    return appendItem (std::move (item));
}

int RoutingPage::addModelValueItem (juce::Rectangle<float> bounds, float value, juce::uint32 colour, int id, int style)
{
    const int index = addValueItem (bounds, nullptr, colour, id, style);
    // With no binding, the item carries its own value, which storeItemValue() updates later.
    items[(size_t) index].value = value;
    return index;
}

int RoutingPage::addChipItem (juce::Rectangle<float> bounds, const juce::String& label, int id, bool on,
                              juce::uint32 colour)
{
    Item item;
    item.kind = chipItem;
    item.bounds = bounds;
    item.label = label;
    item.id = id;
    item.on = on;
    item.colour = colour != 0 ? colour : defaultAccent.getARGB();
    return appendItem (std::move (item));
}

int RoutingPage::addToggleItem (juce::Rectangle<float> bounds, const juce::String& label, ParamBinding* binding,
                                juce::uint32 colour)
{
    Item item;
    item.kind = toggleItem;
    item.bounds = bounds;
    item.label = label;
    item.binding = binding;
    // No lookup matches -1, so a toggle loses its hover or press when the page is laid out again.
    item.id = -1;
    // This is the state at layout time; the timer keeps it in step with the parameter afterwards.
    item.on = binding != nullptr && binding->normalisedValue() > 0.5f;
    item.colour = colour != 0 ? colour : routingColours::cyan().getARGB();
    return appendItem (std::move (item));
}

int RoutingPage::addButtonItem (juce::Rectangle<float> bounds, int id)
{
    Item item;
    item.kind = buttonItem;
    item.bounds = bounds;
    item.id = id;
    return appendItem (std::move (item));
}

void RoutingPage::setItemFlag (int index, bool Item::*flag)
{
    // An index out of range is ignored. The flags can only be switched on here; the next layout
    // starts again with new items.
    if (validIndex (index))
        items[(size_t) index].*flag = true;
}

void RoutingPage::setValueInside (int index) { setItemFlag (index, &Item::valueInside); }
void RoutingPage::setBare (int index) { setItemFlag (index, &Item::bare); }
void RoutingPage::setCentredText (int index) { setItemFlag (index, &Item::centredText); }

bool RoutingPage::storeItemValue (int id, float value)
{
    for (auto& item : items)
        if (item.id == id)
        {
            // False means either no such id or a change too small to count. The old value is kept
            // in the second case, so a run of tiny steps adds up until it passes the limit.
            if (std::abs (item.value - value) < valueEpsilon)
                return false;
            item.value = value;
            return true;
        }
    return false;
}

const RoutingPage::Item* RoutingPage::itemWithId (int id) const
{
    const int index = indexOfItemId (id);
    return index >= 0 ? &items[(size_t) index] : nullptr;
}

int RoutingPage::indexOfItemId (int id) const
{
    // Negative ids mark items without an identity, and several may share -1, so matching one would
    // pick an arbitrary item.
    if (id < 0)
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return (int) i;
    return -1;
}

int RoutingPage::itemIdAt (int index) const { return validIndex (index) ? items[(size_t) index].id : -1; }

// Nothing counts as hovered during a drag, even when the pointer crosses other items.
int RoutingPage::hoveredItemId() const { return dragIndex < 0 ? itemIdAt (hoverIndex) : -1; }

int RoutingPage::itemIndexAt (juce::Point<float> point) const
{
    // Where boxes overlap, the item added first takes the pointer.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].bounds.contains (point))
            return (int) i;
    return -1;
}

float RoutingPage::itemValue (const Item& item) const
{
    return item.binding != nullptr ? item.binding->normalisedValue() : item.value;
}

juce::Rectangle<float> routingValueBar (const RoutingPage::Item& item)
{
    auto bar = item.bounds;
    if (item.style != RoutingPage::noText && ! item.valueInside)
    {
        // The text column takes 42 percent of the width but at most 34 units. A 100-wide item
        // keeps a bar of 66, and a 50-wide one gives 21 to the text and keeps 29.
        const float column = std::min (bar.getWidth(), std::min (0.42f * bar.getWidth(), 34.0f));
        bar.removeFromRight (column);
    }
    return bar;
}

juce::Rectangle<float> routingValueTrack (const RoutingPage::Item& item)
{
    const auto bar = routingValueBar (item);
    // The inset is 1.5 on each side, so a bar of 66 has a track of 63. The lower limit of 0 stops
    // a tiny box from giving a negative width; the mouse code tests for 0 before dividing by it.
    return { bar.getX() + 1.5f, bar.getY() + 1.5f, std::max (0.0f, bar.getWidth() - 3.0f),
             std::max (0.0f, bar.getHeight() - 3.0f) };
}

//==============================================================================
juce::String RoutingPage::styleText (float v, int style)
{
    switch (style)
    {
        case percent:
            return twoDecimals (v * 100.0f);
        case pan:
        {
            // Rounding to whole steps makes 0.25 "L50" and 0.75 "R50". 0.502 rounds to 0 and shows
            // "C".
            const int p = (int) std::nearbyint ((v - 0.5f) * 200.0f);
            return p == 0 ? juce::String ("C") : p < 0 ? "L" + juce::String (-p) : "R" + juce::String (p);
        }
        case bipolarPercent:
        {
            const float b = (v - 0.5f) * 200.0f;
            return (b > 0.0f ? "+" : "") + twoDecimals (b);
        }
        case wideSemitones:
            return semitoneText (v, 100.99f);
        case semitones:
            return semitoneText (v, 12.0f);
        // The other styles have no text of their own here: noText shows none, and itemValueText()
        // handles parameterText before it gets this far.
        default:
            return {};
    }
}

juce::String RoutingPage::itemValueText (const Item& item) const
{
    if (item.style == parameterText)
        return item.binding != nullptr ? item.binding->currentText() : juce::String();
    return styleText (itemValue (item), item.style);
}

// Turns typed text back into 0..1, the reverse of styleText(). The result is clamped, so a number
// beyond the range lands on its end.
float RoutingPage::valueForTypedText (const juce::String& typed, int style)
{
    const auto s = typed.trim();
    const auto lower = s.toLowerCase();
    switch (style)
    {
        case wideSemitones:
        case semitones:
        {
            const float span = style == wideSemitones ? 100.99f : 12.0f;
            const float n = numberIn (lower);
            // Without "ct" the number is taken as semitones. With a span of 12, "50 ct" is 0.5
            // semitones and gives 0.5 / 24 + 0.5, about 0.521.
            const float st = lower.contains ("ct") ? n * 0.01f : n;
            return juce::jlimit (0.0f, 1.0f, st / (2.0f * span) + 0.5f);
        }
        case pan:
        {
            if (lower.startsWith ("c"))
                return 0.5f;
            // The letter gives the side and the number the distance: "L50" becomes -0.25 + 0.5 =
            // 0.25. A plain number counts to the right, and a leading "c" has already returned the
            // centre.
            const float sign = lower.startsWith ("l") ? -1.0f : 1.0f;
            return juce::jlimit (0.0f, 1.0f, sign * numberIn (lower) * 0.005f + 0.5f);
        }
        case bipolarPercent:
            return juce::jlimit (0.0f, 1.0f, s.getFloatValue() * 0.005f + 0.5f);
        default:
            // Plain percent: "50" gives 0.5. Text without a number gives 0.
            return juce::jlimit (0.0f, 1.0f, s.getFloatValue() * 0.01f);
    }
}

//==============================================================================
void RoutingPage::commitItemValue (int id, ParamBinding* binding, float value)
{
    // A true result means setItemValue() has dealt with the value, so the parameter isn't written
    // as well.
    if (! setItemValue (id, value) && binding != nullptr)
        binding->setNormalisedValue (value);
    repaint();
}

void RoutingPage::resetItem (juce::Point<float> point)
{
    const int i = itemIndexAt (point);
    if (! validIndex (i) || items[(size_t) i].kind != valueItem)
        return;

    // Ending the press and drag here stops later mouse moves, with the button still down, from
    // overwriting the default.
    pressIndex = dragIndex = -1;
    // The item is copied because setItemValue() may lead to a new layout, which would clear the
    // list under a reference.
    const auto item = items[(size_t) i];
    if (item.binding != nullptr)
    {
        const float d = item.binding->defaultValue();
        if (! setItemValue (item.id, d))
            item.binding->setNormalisedValue (d);
    }
    else
    {
        // An unbound item has no parameter to ask, so its default is looked up by id.
        setItemValue (item.id, itemDefaultValue (item.id));
    }
    repaint();
}

void RoutingPage::openTypedValue (int index)
{
    if (! validIndex (index) || items[(size_t) index].kind != valueItem)
        return;

    const auto& item = items[(size_t) index];
    const auto initial = item.style == parameterText && item.binding != nullptr ? item.binding->currentText()
                                                                                : itemValueText (item);
    // resized() uses this id to keep the editor over its item. An item with a negative id can't be
    // found again, so its editor closes at the next layout.
    editingItemId = item.id;

    // The callback gets these as copies and not the item, since the list may be rebuilt while the
    // user types.
    const int id = item.id, style = item.style;
    auto* binding = item.binding;
    juce::Component::SafePointer<RoutingPage> page (this);
    openValueEntry (valueEditor, *this, item.bounds.toNearestInt(), initial,
                    [page, id, style, binding] (const juce::String& typed) {
                        // The entry may finish after the page is gone. This test comes before the
                        // binding is touched, because bindings made by bindingFor() go with the
                        // page.
                        if (page == nullptr)
                            return;
                        const auto s = typed.trim();
                        // With the parameter's own style the parameter reads the text, so its
                        // units and names work. Other styles use the fixed rules of
                        // valueForTypedText().
                        const float v = style == parameterText && binding != nullptr ? binding->valueForText (s)
                                                                                     : valueForTypedText (s, style);
                        if (! page->setItemValue (id, v) && binding != nullptr)
                            binding->setNormalisedValue (v);
                        page->repaint();
                    });
}

//==============================================================================
void RoutingPage::resized()
{
    // The ids are taken before the list is cleared, as the same control may sit at another index
    // afterwards or be gone.
    const int hoverId = itemIdAt (hoverIndex), pressId = itemIdAt (pressIndex), dragId = itemIdAt (dragIndex),
              dropId = itemIdAt (dropIndex);

    items.clear();
    if (getWidth() > 0 && getHeight() > 0)
        layoutItems (getLocalBounds().toFloat());
    // Normalised values are never below 0, so -1 makes the next visible tick treat each as changed
    // and repaint.
    lastValues.assign (items.size(), -1.0f);

    hoverIndex = indexOfItemId (hoverId);
    pressIndex = indexOfItemId (pressId);
    dragIndex = indexOfItemId (dragId);
    dropIndex = indexOfItemId (dropId);
    // When the pressed item is gone, the flag goes back to the state mouseDown() starts from.
    if (pressIndex < 0)
        pressInside = true;

    if (valueEditor != nullptr)
    {
        // An open editor moves with its item. When the item isn't in the new layout the editor is
        // closed, so that it can't float over something else.
        if (const auto* item = editingItemId >= 0 ? itemWithId (editingItemId) : nullptr)
        {
            valueEditor->setBounds (item->bounds.toNearestInt());
        }
        else
        {
            valueEditor.reset();
            editingItemId = -1;
        }
    }
}

void RoutingPage::mouseMove (const juce::MouseEvent& e)
{
    const int i = itemIndexAt (e.position);
    // Moves within one item, or within empty space, cost no repaint.
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    setMouseCursor (i < 0                                     ? juce::MouseCursor::NormalCursor
                    : items[(size_t) i].kind == valueItem ? juce::MouseCursor::LeftRightResizeCursor
                                                              : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void RoutingPage::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex < 0)
        return;
    hoverIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void RoutingPage::mouseDown (const juce::MouseEvent& e)
{
    // Any earlier press or drag is dropped first, so at most one of the two indices is set at a
    // time.
    pressIndex = dragIndex = -1;
    pressInside = true;

    const int i = itemIndexAt (e.position);
    if (i < 0)
        return;

    const auto& item = items[(size_t) i];
    // Chips, toggles and buttons act on release, so here they only remember the press.
    if (item.kind != valueItem)
    {
        pressIndex = i;
        repaint();
        return;
    }
    // Alt opens text entry and Ctrl resets, and neither starts a drag. Alt is tested first, so it
    // wins when both are held.
    if (e.mods.isAltDown())
    {
        openTypedValue (i);
        return;
    }
    if (e.mods.isCtrlDown())
    {
        resetItem (e.position);
        return;
    }

    dragIndex = i;
    dragPointer.begin (e, true);
    const float t = routingValueTrack (item).getWidth();
    // With no track to measure on, the press changes nothing and the current value is kept as the
    // start.
    if (t <= 0.0f)
    {
        dragStartValue = itemValue (item);
        return;
    }
    // The value jumps to the pointer. On a 100-wide item at x = 10 with a text column, the track
    // is 63 wide and starts at 11.5, so a press at 43 gives 31.5 / 63 = 0.5.
    const float v = juce::jlimit (0.0f, 1.0f, (e.position.x - (item.bounds.getX() + 1.5f)) / t);
    dragStartValue = v;
    commitItemValue (item.id, item.binding, v);
}

void RoutingPage::mouseDrag (const juce::MouseEvent& e)
{
    if (validIndex (pressIndex))
    {
        // Leaving the item removes its pressed look and cancels the click, and coming back
        // restores both. The repaint happens only when the pointer crosses the edge.
        const bool inside = items[(size_t) pressIndex].bounds.contains (e.position);
        if (inside != pressInside)
        {
            pressInside = inside;
            repaint();
        }
        return;
    }
    if (! validIndex (dragIndex))
        return;

    // As in resetItem(), a copy outlives a new layout caused by setItemValue().
    const auto item = items[(size_t) dragIndex];
    const float t = routingValueTrack (item).getWidth();
    if (t <= 0.0f)
        return;

    const auto p = dragPointer.follow (e, t).position;
    // The value is worked out from the start of the drag and not from the last move, so rounding
    // doesn't build up. On a track of 63, a move of 6.3 adds 0.1.
    const float v = juce::jlimit (0.0f, 1.0f, dragStartValue + (p.x - dragPointer.startPosition().x) / t);
    if (! setItemValue (item.id, v) && item.binding != nullptr)
        item.binding->setNormalisedValue (v);
    repaint();
}

void RoutingPage::mouseUp (const juce::MouseEvent&)
{
    if (validIndex (pressIndex) && pressInside)
    {
        // The item is copied since itemClicked() may change the page and rebuild the list.
        const auto item = items[(size_t) pressIndex];
        // A bound toggle flips its parameter itself and doesn't reach itemClicked(). Chips and
        // buttons are reported by id.
        if (item.kind == toggleItem && item.binding != nullptr)
            item.binding->setNormalisedValue (item.binding->normalisedValue() > 0.5f ? 0.0f : 1.0f);
        else
            itemClicked (item.id);
    }
    pressIndex = dragIndex = -1;
    pressInside = true;
    repaint();
}

// The presses of the double click have already moved the value to the pointer in mouseDown(), and
// the reset then replaces it with the default.
void RoutingPage::mouseDoubleClick (const juce::MouseEvent& e) { resetItem (e.position); }

//==============================================================================
bool RoutingPage::isInterestedInDragSource (const SourceDetails& details)
{
    // The description carries the source id, so a drag without one is refused. A page with no
    // value bound to a modulation destination takes no drags either.
    if (details.description.toString().isEmpty())
        return false;
    return std::any_of (items.begin(), items.end(), [] (const Item& item) {
        return item.kind == valueItem && item.binding != nullptr && item.binding->destinationId.isNotEmpty();
    });
}

void RoutingPage::updateDropTarget (juce::Point<int> position)
{
    int target = -1;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Only a value item whose parameter has a destination can be a target. This is also what
        // lets itemDropped() use the binding without a null test.
        const auto& item = items[i];
        if (item.kind == valueItem && item.binding != nullptr && item.binding->destinationId.isNotEmpty()
            && item.bounds.contains (position.toFloat()))
            target = (int) i;
    }
    if (target != dropIndex)
    {
        dropIndex = target;
        repaint();
    }
}

void RoutingPage::itemDragEnter (const SourceDetails& details) { updateDropTarget (details.localPosition); }
void RoutingPage::itemDragMove (const SourceDetails& details) { updateDropTarget (details.localPosition); }

void RoutingPage::itemDragExit (const SourceDetails&)
{
    if (dropIndex < 0)
        return;
    dropIndex = -1;
    repaint();
}

void RoutingPage::itemDropped (const SourceDetails& details)
{
    // The target is worked out again from the drop position, since the last move may have been
    // elsewhere.
    updateDropTarget (details.localPosition);
    const int target = dropIndex;
    // The highlight is cleared before the route is made, so it goes away even when the drop hits
    // no target.
    dropIndex = -1;
    repaint();
    if (! validIndex (target))
        return;

    const auto source = details.description.toString();
    const auto destination = items[(size_t) target].binding->destinationId;
    // A dropped route gets an amount of 0.5, in place of any amount passed before for the same
    // pair.
    if (source.isNotEmpty() && destination.isNotEmpty())
        processor.setRouteAmount (source, destination, 0.5f);
    // The dropped source also becomes the armed one, so its routes are marked as active while no
    // chip is hovered. An unknown id leaves the armed source alone.
    if (const int index = modSourceIndex (source); index >= 0)
        processor.armedModSource.exchange (index);
}

//==============================================================================
void RoutingPage::timerCallback()
{
    // This runs even while the page is hidden, but the value comparison below doesn't. A value
    // that moved meanwhile still differs from lastValues on the first visible tick.
    bool changed = refreshFromModel();
    if (! isShownOnScreen (*this))
        return;

    // The two lists are read by the same index below, so their sizes have to match first.
    if (lastValues.size() != items.size())
        lastValues.assign (items.size(), -1.0f);

    for (size_t i = 0; i < items.size(); ++i)
    {
        const float v = itemValue (items[i]);
        if (std::abs (v - lastValues[i]) > valueEpsilon)
        {
            lastValues[i] = v;
            // Toggles keep their lit state in the item, so a change made by the host or another
            // control has to be copied in.
            if (items[i].kind == toggleItem)
                items[i].on = v > 0.5f;
            changed = true;
        }
    }
    if (changed)
    {
        // A full repaint already covers the animated areas, so they are asked for only when no
        // value has changed.
        repaint();
        return;
    }
    // Each area on its own, not their bounds, which would paint, clear and send the still page
    // between them too. Finer pieces than a few boxes cost each path drawn more than they save.
    juce::RectangleList<int> moving;
    addAnimatedAreas (moving);
    for (const auto& area : moving)
        repaint (area);
}

//==============================================================================
void RoutingPage::paint (juce::Graphics& g)
{
    // The page's own drawing comes first, so values and chips lie on top of it. Button items get
    // no drawing from the loop below, only mouse handling.
    paintItems (g);
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        if (item.kind == valueItem)
            paintValue (g, item, (int) i);
        else if (item.kind == chipItem || item.kind == toggleItem)
            paintChip (g, item, (int) i);
    }
}

void RoutingPage::paintChip (juce::Graphics& g, const Item& item, int index)
{
    using namespace routingColours;
    const juce::Colour colour (item.colour);
    // The pressed look goes while the pointer is off the item, in step with what a release would
    // do.
    const bool pressed = index == pressIndex && pressInside;
    const bool lit = item.on || pressed;
    const bool hovered = index == hoverIndex && dragIndex < 0;

    if (lit)
    {
        fillCard (g, item.bounds, chipCornerRadius());
        drawTintedFrame (g, item.bounds, pressed ? shade (colour, 0.15f) : colour, chipCornerRadius(), 0.0f);
    }
    else
    {
        fillCard (g, item.bounds, 3.0f);
    }

    // A lit label takes a form of the item's colour that is readable on the card. An unlit one is
    // dim and brightens under the pointer.
    g.setColour (lit ? legibleOn (colour, cardFillColour()) : hovered ? text() : dimText());
    g.setFont (chipFont());
    g.drawText (item.label.toUpperCase(), item.bounds, juce::Justification::centred, false);
}

// Works out the value's text, its box, where the glyphs fall and where the fill ends. paintValue()
// uses the result both to draw the text and to keep lines off it. An empty text or box ends the
// work early.
RoutingPage::ValueTextLayout RoutingPage::valueTextLayout (const Item& item) const
{
    ValueTextLayout layout;
    if (item.kind != valueItem || item.style == noText)
        return layout;
    layout.text = itemValueText (item).toUpperCase();
    if (layout.text.isEmpty())
        return layout;

    const auto track = routingValueTrack (item);
    const float v = itemValue (item);
    const bool bipolar = isBipolarStyle (item.style);
    // The same limits as in paintValue(), and they must stay equal. Otherwise the text could be
    // centred as if at rest but drawn as a live value, or the reverse.
    const bool atRest = bipolar ? std::abs (v - 0.5f) < 0.002f : v <= 0.0015f;
    if (item.valueInside)
    {
        layout.box = juce::Rectangle<float> (track.getX() + 4.0f, track.getY(), std::max (0.0f, track.getWidth() - 8.0f),
                                             track.getHeight())
                         .toNearestInt()
                         .toFloat();
        // A bipolar value away from rest puts its text at the end it points to: left below 0.5,
        // right above. Centred text and unipolar values stay in the middle.
        layout.justification = bipolar && ! atRest && ! item.centredText
                                   ? (v < 0.5f ? juce::Justification::centredLeft : juce::Justification::centredRight)
                                   : juce::Justification::centred;
    }
    else
    {
        layout.box = item.bounds.withLeft (routingValueBar (item).getRight()).toNearestInt().toFloat();
        layout.justification = juce::Justification::centredRight;
    }
    if (layout.box.isEmpty())
        return layout;

    const auto font = chipFont();
    const float width = font.getStringWidthFloat (layout.text);
    // Text wider than its box is placed as if it just filled the box. textBounds keeps the full
    // width, so users of it must cut it to the box.
    const float shown = std::min (width, layout.box.getWidth());
    float x = layout.box.getCentreX() - shown / 2.0f;
    if (layout.justification.testFlags (juce::Justification::left))
        x = layout.box.getX();
    else if (layout.justification.testFlags (juce::Justification::right))
        x = layout.box.getRight() - shown;
    const float height = std::min (font.getHeight(), layout.box.getHeight());
    layout.textBounds = { x, layout.box.getCentreY() - height / 2.0f, width, height };
    // Text beside the bar can't be crossed by the fill, and a value at rest has no fill to avoid.
    if (! item.valueInside || atRest)
        return layout;

    // A fill that ends inside the text would split it: the text moves wholly to one side of the end.
    const float d = (v - 0.5f) * track.getWidth();
    // A bipolar fill of half a unit or less isn't drawn, and -1 marks that there is no edge. A
    // unipolar fill is at least 1 wide, the same as in paintValue().
    layout.fillEdge = bipolar ? (std::abs (d) > 0.5f ? track.getCentreX() + d : -1.0f)
                              : track.getX() + std::max (1.0f, std::min (v, 1.0f) * track.getWidth());
    const float edge = layout.fillEdge;
    constexpr float clearance = 3.0f;
    // An edge outside the text leaves it wholly on or wholly off the fill, so nothing has to move.
    if (edge < 0.0f || edge <= layout.textBounds.getX() || edge >= layout.textBounds.getRight())
        return layout;
    const auto box = layout.box;
    // The left side is tried first. With the box from 4 to 96, text 30 wide and the edge at 50,
    // there is room for 43, so the box now ends at 47 and the text runs from 17 to 47.
    if (edge - clearance - box.getX() >= width)
    {
        layout.box = box.withRight (std::floor (edge - clearance));
        layout.justification = juce::Justification::centredRight;
        layout.textBounds.setX (layout.box.getRight() - width);
    }
    else if (box.getRight() - edge - clearance >= width)
    {
        // Here the text starts just past the edge. When neither side has room, it stays where it
        // was, and the two-colour drawing in paintValue() keeps it readable.
        layout.box = box.withLeft (std::ceil (edge + clearance));
        layout.justification = juce::Justification::centredLeft;
        layout.textBounds.setX (layout.box.getX());
    }
    return layout;
}

// Draws from back to front: card, fill, marks and thumb, text, drop highlight. The layout is
// worked out first, because the marks have to leave room for the text.
void RoutingPage::paintValue (juce::Graphics& g, const Item& item, int index)
{
    using namespace routingColours;
    const juce::Colour colour (item.colour);
    const auto bar = routingValueBar (item);
    const auto track = routingValueTrack (item);
    const float X = track.getX(), Y = track.getY(), tw = track.getWidth(), th = track.getHeight();
    const float v = itemValue (item);
    const bool hovered = index == hoverIndex && dragIndex < 0;
    const bool emphasised = hovered || index == dragIndex || index == dropIndex;
    const bool bipolar = isBipolarStyle (item.style);
    const bool atRest = bipolar ? std::abs (v - 0.5f) < 0.002f : v <= 0.0015f;
    // The radius is held to half the height, so a thin track gets round ends and no more.
    const float corner = std::min (th * 0.5f, barCornerRadius());
    const auto valueText = valueTextLayout (item);
    // The centre line, end ticks and thumb stop short of the text drawn inside the bar.
    const auto keepClearOfText = [&valueText, &item] (juce::Graphics& graphics) {
        // The cut-out is the visible part of the text with 2 units added on each side. Text beside
        // the bar needs none.
        if (item.valueInside && ! valueText.textBounds.isEmpty())
            graphics.excludeClipRegion (valueText.textBounds.getIntersection (valueText.box)
                                            .expanded (2.0f, 0.0f)
                                            .getSmallestIntegerContainer());
    };

    if (! item.bare)
    {
        fillCard (g, bar, 2.0f);
    }
    else if (emphasised)
    {
        // A bare item has no card, so a faint wash of its own colour shows hover, drag or drop
        // instead.
        g.setColour (colour.withAlpha ((juce::uint8) 26));
        g.fillRect (bar);
    }

    juce::Rectangle<float> fill;
    if (! bipolar)
    {
        if (v > 0.0015f)
        {
            // The fill is at least 1 wide, so a small value above the rest limit still shows.
            fill = { X, Y, std::max (1.0f, std::min (v, 1.0f) * tw), th };
            const auto start = colour.withAlpha ((juce::uint8) 230)
                                   .withBrightness (std::min (1.0f, colour.getBrightness() * 0.72f));
            g.setGradientFill (gradientBetween (start, { X, Y }, colour.withAlpha ((juce::uint8) 230),
                                                { fill.getRight(), Y }));
            g.fillRoundedRectangle (fill, corner);
        }
    }
    else
    {
        const float cx = X + tw * 0.5f;
        {
            // The cut-out would stay in force for all later drawing, the text itself included, so
            // it is confined to this block.
            juce::Graphics::ScopedSaveState clear (g);
            keepClearOfText (g);
            g.setColour (outline().withAlpha ((juce::uint8) 128));
            g.drawLine (cx, Y, cx, Y + th, 1.0f);
        }
        const float d = (v - 0.5f) * tw;
        if (std::abs (d) > 0.5f)
        {
            // The fill runs from the centre to the value on either side. On a track of 60, a value
            // of 0.25 gives d = -15 and a fill from 15 to 30.
            fill = { std::min (cx + d, cx), Y, std::abs (d), th };
            g.setColour (colour.withAlpha ((juce::uint8) 230));
            g.fillRoundedRectangle (fill, corner);
        }
    }

    {
        juce::Graphics::ScopedSaveState clear (g);
        keepClearOfText (g);
        g.setColour (edge().withAlpha ((juce::uint8) 191));
        // The end ticks are 1 wide, one at each end of the track.
        g.fillRect (std::min (X + 0.5f, X + tw - 0.5f) - 0.5f, Y, 1.0f, th);
        g.fillRect (std::max (X + 0.5f, X + tw - 0.5f) - 0.5f, Y, 1.0f, th);

        float p = X + tw * juce::jlimit (0.0f, 1.0f, v);
        // The thumb is 2 wide, so its centre is kept 1 inside each end. On a track of 60, a full
        // value puts it at 59 and it covers 58 to 60.
        p = X + 1.0f > p ? X + 1.0f : std::min (X + tw - 1.0f, p);
        g.setColour (colour.interpolatedWith (text(), 0.55f).withAlpha (1.0f));
        g.fillRect (p - 1.0f, Y, 2.0f, th);
    }

    const auto area = valueText.box.toNearestInt();
    if (item.valueInside && valueText.text.isNotEmpty() && ! area.isEmpty())
    {
        g.setFont (chipFont());
        g.setColour (atRest ? dimText().withAlpha ((juce::uint8) 128) : secondaryText());
        // The whole text is drawn in the normal ink first and squeezed to no less than 0.75 of its
        // width if it doesn't fit.
        g.drawFittedText (valueText.text, area, valueText.justification, 1, 0.75f);
        if (fill.getWidth() > 0.0f && fill.getHeight() > 0.0f)
        {
            // The same text is drawn again in a contrasting ink, clipped to the fill, so text
            // crossing the fill is readable on both sides. Both calls need the same box and
            // justification or the halves won't line up.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (fill.getSmallestIntegerContainer());
            g.setColour (contrastingInk (cardFillColour().interpolatedWith (colour, 0.9f)));
            g.drawFittedText (valueText.text, area, valueText.justification, 1, 0.75f);
        }
    }
    else if (! item.valueInside && ! area.isEmpty())
    {
        g.setFont (chipFont());
        // Beside the bar there is no fill behind the text, so one pass in the item's colour, mixed
        // with the text colour, is enough.
        g.setColour (atRest ? dimText().withAlpha ((juce::uint8) 128) : colour.interpolatedWith (text(), 0.35f));
        g.drawFittedText (valueText.text, area, valueText.justification, 1, 0.75f);
    }

    // The highlight comes last and covers the whole item, text column included, as a drop is
    // accepted anywhere in its bounds.
    if (index == dropIndex)
        paintDropHighlight (g, item.bounds, 2.0f);
}

//==============================================================================
juce::Rectangle<float> RoutingPage::paintTitledPanel (juce::Graphics& g, juce::Rectangle<float> area,
                                                      const juce::String& title)
{
    fillPanel (g, area);
    // Returns the area left for the page's own content. A panel of 100 by 50 leaves 84 by 38, or
    // 84 by 24 once a title takes its strip of 14.
    juce::Rectangle<float> content (area.getX() + 8.0f, area.getY() + 6.0f, std::max (0.0f, area.getWidth() - 16.0f),
                                    std::max (0.0f, area.getHeight() - 12.0f));
    if (title.isNotEmpty())
    {
        // The strip can't be taller than the content, so a very low panel returns an empty area
        // and not a negative one.
        const auto strip = content.removeFromTop (std::min (content.getHeight(), 14.0f));
        g.setColour (routingColours::secondaryText().withAlpha ((juce::uint8) 204));
        g.setFont (fontFor (*namedFonts[namedFontSwitch].height, true, 0.0f, namedFonts[namedFontSwitch].familySlot));
        g.drawText (title.toUpperCase(), strip, juce::Justification::centredLeft, false);
    }
    return content;
}

void RoutingPage::drawCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                               juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (namedFont (namedFontControl));
    g.drawText (text.toUpperCase(), area, justification, false);
}

void RoutingPage::drawDividerAbove (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (dividerColour());
    // The line spans the whole page, not only the area. For an area starting at y = 40 it fills
    // pixel row 39, so it stays outside the area.
    g.fillRect (0, (int) std::lround (area.getY()) - 1, getWidth(), 1);
}

void RoutingPage::drawDividerLeftOf (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (dividerColour());
    // The upright twin: one pixel column just left of the area, over the full height of the page.
    g.fillRect ((int) std::lround (area.getX()) - 1, 0, 1, getHeight());
}
} // namespace vantorel
