/*
 * Draws and operates a single strip split into a type cell, an amount cell and two step halves.
 * The geometry methods define the cells, and zoneAt, the mouse handlers, the drop handlers and
 * paint all use them, so hits and drawing agree. Edits go to the parameters, whose attachments
 * trigger a repaint. pressedZone and hoverZone carry the mouse state into paint. onFrame follows
 * modulation, which moves the shown amount without changing the parameter, and repaints only the
 * amount cell.
 */
#include "ui/panel/MorphField.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/panel/PickerCatalogues.h"
#include "ui/panel/SourceDrops.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterControlPainting.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/RouteMenuHooks.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr float hoverAlpha = 0.25f;
// Pointer travel, in pixels, that covers the whole 0..1 range of the amount.
constexpr float dragTravel = 120.0f;

juce::RangedAudioParameter* lookUp (juce::AudioProcessorValueTreeState& state, const char* id)
{
    return id != nullptr && *id != 0 ? state.getParameter (juce::String::fromUTF8 (id)) : nullptr;
}

void strokeChevron (juce::Graphics& g, float cx, bool pointsLeft)
{
    // The sign of d mirrors the shape: with 3 the tip lies at cx - 3 and points left, with -3 it
    // lies at cx + 3. The tip's y of 14 is the middle of a cell that spans 2 to 26.
    const auto d = pointsLeft ? 3.0f : -3.0f;
    juce::Path p;
    p.startNewSubPath (cx + d, 11.0f);
    p.lineTo (cx - d, 14.0f);
    p.lineTo (cx + d, 17.0f);
    g.strokePath (p, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

MorphField::MorphField (juce::AudioProcessorValueTreeState& state, const char* typeId, const char* amountId)
{
    // Null when the state belongs to another kind of processor; shownAmount then leaves modulation
    // out.
    processor = dynamic_cast<VantorelProcessor*> (&state.processor);
    typeParameter = lookUp (state, typeId);
    amountParameter = lookUp (state, amountId);
    if (typeId != nullptr)
        ownedIds.add (juce::String::fromUTF8 (typeId));
    if (amountId != nullptr)
        ownedIds.add (juce::String::fromUTF8 (amountId));
    if (amountId != nullptr)
    {
        destinationId = destinationIdFor (juce::String::fromUTF8 (amountId));
        // Stays -1 without an amount id, which shownAmount takes as having no modulation to add.
        destinationIndex = modDestinationIndex (destinationId); // looked up once, read every frame
    }

    // onFrame calls this without testing it, so it must hold a callable before the timer starts,
    // and so must any replacement.
    showingTest = [this] { return isShownOnScreen (*this); };
    startAtFrameRate();

    if (typeParameter != nullptr)
    {
        typeAttachment = std::make_unique<juce::ParameterAttachment> (*typeParameter, [this] (float) { repaint(); });
        typeAttachment->sendInitialUpdate();
    }
    if (amountParameter != nullptr)
    {
        amountAttachment = std::make_unique<juce::ParameterAttachment> (*amountParameter, [this] (float) { repaint(); });
        amountAttachment->sendInitialUpdate();
    }
}

MorphField::~MorphField() { stopTimer(); }

// ---- geometry ----

juce::Rectangle<float> MorphField::previousBounds() const
{
    // The two halves share one step cell at the right end. For a component 124 wide the row is 120
    // and the step cell 24, so "<" starts at 2 + 120 - 24 = 98 and ">" at 110, each 12 wide.
    const auto c = stepCellWidth();
    const auto e = std::min (c, 12);
    return { (float) (2 + rowWidth() - c), 2.0f, (float) e, 24.0f };
}

juce::Rectangle<float> MorphField::nextBounds() const
{
    const auto e = std::min (stepCellWidth(), 12);
    return { (float) (2 + rowWidth() - e), 2.0f, (float) e, 24.0f };
}

juce::Rectangle<float> MorphField::typeCellBounds() const
{
    const auto a = restWidth();
    // The amount cell takes a third of the rest, rounded down, and the type cell takes what
    // remains, so the two meet without a gap. A rest of 96 gives 64 and 32; a rest of 100 gives 67
    // and 33.
    return { 2.0f, 2.0f, (float) (a - a / 3), 24.0f };
}

juce::Rectangle<float> MorphField::amountCellBounds() const
{
    const auto a = restWidth();
    return { (float) (2 + a - a / 3), 2.0f, (float) (a / 3), 24.0f };
}

int MorphField::zoneAt (juce::Point<float> p) const
{
    // The order matters on a very narrow strip, where the two halves overlap and the previous one
    // wins.
    if (previousBounds().contains (p))
        return previousType;
    if (nextBounds().contains (p))
        return nextType;
    if (typeCellBounds().contains (p))
        return typeName;
    if (amountCellBounds().contains (p))
        return amount;
    return none;
}

juce::Rectangle<int> MorphField::amountRepaintArea() const
{
    // Rounded outwards so that partly covered edge pixels are redrawn too, then kept inside the
    // component.
    return amountCellBounds().getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

// ---- values ----

int MorphField::currentType() const
{
    if (typeParameter == nullptr)
        return 0;
    const auto x = typeParameter->getValue();
    // The 0..1 range is cut into typeCount equal bins: 0.5 x 19 = 9.5 gives type 9. A value of 1
    // would give 19, so the result is capped at 18.
    return x < 0.0f ? 0 : std::min (typeCount - 1, (int) std::floor (std::min (1.0f, x) * (float) typeCount));
}

void MorphField::setType (int k)
{
    if (typeParameter == nullptr)
        return;
    // Adding typeCount before the second remainder handles negative input, since C++ keeps the
    // sign: -1 becomes 18, and 19 becomes 0.
    const auto wrapped = ((k % typeCount) + typeCount) % typeCount;
    // Writes the middle of the bin, so that rounding cannot tip currentType into a neighbour. Type
    // 9 is written as 9.5 / 19 = 0.5, which reads back as 9.
    setParameterAsGesture (*typeParameter, ((float) wrapped + 0.5f) / (float) typeCount);
}

float MorphField::shownAmount() const
{
    auto v = amountParameter != nullptr ? amountParameter->getValue() : 0.0f;
    if (processor != nullptr && destinationIndex >= 0)
        v += processor->getModulationMatrix().getDisplayValue (destinationIndex);
    // Clamped after the sum, so a value of 0.9 with 0.3 of modulation shows as 1.
    return std::clamp (v, 0.0f, 1.0f);
}

// ---- mouse ----

void MorphField::mouseMove (const juce::MouseEvent& e)
{
    const auto z = zoneAt (e.position);
    if (z == hoverZone)
        return;
    hoverZone = z;
    setMouseCursor (z == amount ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void MorphField::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone == none)
        return;
    hoverZone = none;
    repaint();
}

void MorphField::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
    {
        // With no pressed zone, the drag and release that follow this click change nothing. The
        // menu opens from any cell, not just the amount; with Alt held the click is handled as an
        // ordinary press.
        pressedZone = none;
        openParameterRouteMenu (*this, processor, destinationId);
        return;
    }

    pressedZone = zoneAt (e.position);
    switch (pressedZone)
    {
        case typeName: openMorphBrowser(); break;
        case previousType: step (-1); break;
        case nextType: step (1); break;
        case amount:
            // The drag starts from the parameter's own value, not from shownAmount, otherwise the
            // current modulation would be written into the parameter.
            dragStartValue = amountParameter != nullptr ? amountParameter->getValue() : 0.0f;
            dragPointer.begin (e, true);
            if (amountAttachment != nullptr)
                amountAttachment->beginGesture();
            break;
        default: break;
    }
    repaint();
}

void MorphField::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedZone != amount || amountAttachment == nullptr)
        return;
    const auto p = dragPointer.follow (e, dragTravel);
    // Screen y grows downwards, so moving up raises the value: from 0.25, a rise of 60 gives 0.25
    // + 60 / 120 = 0.75. Working from the start value avoids adding up rounding errors.
    const auto value = std::clamp (dragStartValue - (p.position.y - dragPointer.startPosition().y) / dragTravel, 0.0f, 1.0f);
    // The attachment expects a value in the parameter's own range, hence the conversion. It exists
    // only when amountParameter does, so the test above covers both.
    amountAttachment->setValueAsPartOfGesture (amountParameter->convertFrom0to1 (value));
}

void MorphField::mouseUp (const juce::MouseEvent&)
{
    if (pressedZone == amount && amountAttachment != nullptr)
        amountAttachment->endGesture();
    pressedZone = none;
    repaint();
}

void MorphField::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE calls this after the second mouseUp, so the gesture begun by the press has already
    // ended.
    if (zoneAt (e.position) == amount && amountParameter != nullptr)
        setParameterAsGesture (*amountParameter, 0.0f);
}

void MorphField::openMorphBrowser()
{
    auto* panel = SelectionPanel::instance;
    if (panel == nullptr || typeParameter == nullptr)
        return;

    const auto catalogue = morphPickerCatalogue();
    std::vector<SelectionPanel::Group> groups;
    for (const auto& entry : catalogue.entries)
        groups.push_back ({ entry.label, entry.values, {} });

    const auto anchor = panel->getLocalArea (this, juce::Rectangle<int> (2, 2, rowWidth(), 24));
    // The panel keeps the callback after this method returns, so the callback must notice when the
    // strip has been deleted meanwhile.
    juce::Component::SafePointer<MorphField> self (this);
    panel->show (anchor, true, catalogue.title, std::move (groups), typeParameter->getCurrentValueAsText(),
                 [self] (int k) {
                     if (self != nullptr)
                         self->setType (k);
                 },
                 {}, palette.toolbarFill, palette.outline, this);
}

// ---- modulation-source drops ----

bool MorphField::isInterestedInDragSource (const SourceDetails& details)
{
    // Interest covers the whole strip, while the highlight and the final drop are limited to the
    // amount cell.
    return takesSourceDrag (processor, destinationId, details);
}

void MorphField::setDropHighlight (bool on)
{
    if (on == dropHighlight)
        return;
    dropHighlight = on;
    repaint();
}

void MorphField::itemDragEnter (const SourceDetails& details)
{
    setDropHighlight (amountCellBounds().contains (details.localPosition.toFloat()));
}

void MorphField::itemDragMove (const SourceDetails& details) { itemDragEnter (details); }

void MorphField::itemDragExit (const SourceDetails&) { setDropHighlight (false); }

void MorphField::itemDropped (const SourceDetails& details)
{
    // Works out the highlight once more from the drop point. The result is read before the
    // highlight is cleared, because it decides whether a route is made.
    itemDragEnter (details);
    const auto onAmount = dropHighlight;
    setDropHighlight (false);
    if (onAmount)
        routeDroppedSource (processor, details.description.toString(), destinationId);
}

// ---- frames and painting ----

void MorphField::onFrame()
{
    if (!showingTest())
        return;
    const auto v = shownAmount();
    // The text shows hundredths of a percent, a step of 1e-4 in the value, so 5e-5 is half of the
    // last digit. Smaller moves need no new text.
    if (std::abs (v - lastShownAmount) > 5e-5f)
    {
        lastShownAmount = v;
        repaint (amountRepaintArea());
    }
    else if (previewCache.isModulated (processor, destinationId) && previewCache.frameDue())
    {
        repaint (amountRepaintArea());
    }
}

void MorphField::paint (juce::Graphics& g)
{
    const auto W = (float) rowWidth();
    const juce::Rectangle<float> R (2.5f, 2.5f, std::max (0.0f, W - 1.0f), 23.0f);
    const auto r = themeMetrics.morphCorner;

    g.setColour (palette.morphMark);
    g.fillRoundedRectangle (R, r);

    juce::Path clip;
    clip.addRoundedRectangle (R, r);
    // While a zone is pressed only that zone is lit, even if the pointer has moved over another
    // one.
    const auto lit = [this] (int zone) { return pressedZone == zone || (pressedZone == none && hoverZone == zone); };
    const auto highlight = [&] (juce::Rectangle<float> area, juce::Colour colour) {
        juce::Graphics::ScopedSaveState saved (g);
        // The cells are square-cornered, so the fill is clipped to the rounded body. The saved
        // state lifts the clip again for later drawing.
        g.reduceClipRegion (clip);
        g.setColour (colour.withAlpha (hoverAlpha));
        g.fillRect (area);
    };

    const auto font = fontFor (10.0f, false, 0.0f, 1);
    g.setFont (font);

    const auto typeCell = typeCellBounds();
    if (lit (typeName))
        highlight (typeCell, palette.accent);
    const auto name = typeParameter != nullptr ? typeParameter->getCurrentValueAsText() : juce::String ("Off");
    drawFittedTextPicture (g, name.toUpperCase(),
                           juce::Rectangle<int> (6, 2, std::max (0, (int)typeCell.getWidth() - 8), 24),
                           juce::Justification::centred, 1, 0.8f, palette.standingText);

    for (const auto zone : { previousType, nextType })
    {
        const auto half = zone == previousType ? previousBounds() : nextBounds();
        if (lit (zone))
            highlight (half, palette.accent);
        g.setColour (palette.standingTextMuted);
        strokeChevron (g, half.getX() + half.getWidth() / 2.0f, zone == previousType);
    }

    const auto amountCell = amountCellBounds();
    if (lit (amount))
        highlight (amountCell, palette.modAccent);
    // During a drag the cell shows the value being set, without modulation, so the number follows
    // the hand.
    const auto value = pressedZone == amount && amountParameter != nullptr ? amountParameter->getValue() : shownAmount();
    g.setFont (font);
    drawFittedTextPicture (g, amountText (value), amountCell.toNearestInt().withY (2).withHeight (24),
                           juce::Justification::centred, 1, 0.8f, palette.standingText);

    g.setColour (withAlpha255 (palette.standingTextMuted, 0x73));
    for (const auto x : { amountCell.getX(), previousBounds().getX() })
        g.fillRect (x, 6.5f, 1.0f, 15.0f);

    if (dropHighlight)
    {
        // Each outline is inset by half its thickness, 0.8 for 1.6 here and 0.5 for 1.0 below, so
        // both reach the same outer edge.
        g.setColour (sitsOnPanelSurface (*this, true) ? palette.standingAccent : palette.accent);
        g.drawRoundedRectangle (R.reduced (0.8f), r, 1.6f);
    }
    else
    {
        g.setColour (palette.outline);
        g.drawRoundedRectangle (R.reduced (0.5f), r, 1.0f);
    }

    if (previewCache.isModulated (processor, destinationId))
    {
        paintPulseHighlight (g, amountCell, sourceColour (sourceShownFor (destinationId, processor), false), 3.0f, this);
    }
}
} // namespace vantorel
