/*
 * Lets a small handle act as a modulation source: it publishes hover, arms the source and starts a
 * drag through the drawer, or asks for the source's routes on a click. The dragging flag separates
 * the two gestures between mouseDown and mouseUp. The processor holds the armed source; the armed
 * field only remembers the last state seen, so that a tick can tell when to repaint.
 */
#include "ui/editor/SourceHandle.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/ModulationSourceStrip.h"
#include "ui/toolkit/EasedLevels.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
DrawerTabs::SourceHandle::SourceHandle (VantorelProcessor& p, DrawerTabs* owner, const ModSourceInfo* row)
    : processor (p), drawer (owner), source (row)
{
    jassert (source != nullptr);
    setTitle (juce::String (source->longName) + " modulation source");
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    armed = sourceIsArmed();
    // The handle registers itself by raw pointer, so the destructor has to take it out again.
    // Without a drawer or a strip, its own timer does the watching.
    if (auto* strip = drawer != nullptr ? drawer->getStrip() : nullptr)
        strip->addHandle (this);
    else
        startTimer (sourcechips::timerIntervalMs());
}

DrawerTabs::SourceHandle::~SourceHandle()
{
    stopTimer();
    // The drawer is asked afresh because it may already be gone, in which case there is no strip
    // to leave.
    if (auto* strip = drawer != nullptr ? drawer->getStrip() : nullptr)
        strip->removeHandle (this);
}

int DrawerTabs::SourceHandle::sourceIndex() const
{
    return modSourceIndex (source->id);
}

bool DrawerTabs::SourceHandle::sourceIsArmed() const
{
    const int index = sourceIndex();
    // The sign test keeps an unknown source from matching a negative value in armedModSource.
    return index >= 0 && processor.armedModSource.load() == index;
}

void DrawerTabs::SourceHandle::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    sourcechips::publishHoveredSource (processor, source->id);
    repaint();
}

void DrawerTabs::SourceHandle::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    sourcechips::publishHoveredSource (processor, {});
    repaint();
}

void DrawerTabs::SourceHandle::mouseDown (const juce::MouseEvent&)
{
    // A press alone does not arm the source; a drag or a click does.
    sourcechips::publishHoveredSource (processor, {});
    dragging = false;
}

void DrawerTabs::SourceHandle::mouseDrag (const juce::MouseEvent& event)
{
    // The rest runs once per gesture; later moves return here because dragging is set.
    if (dragging || !sourcechips::movedFarEnoughToDrag (event))
        return;

    dragging = true;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    sourcechips::armSource (processor, source->id);
    repaint();

    // Taken after arming because paint asks the processor directly, so the dragged picture shows
    // the armed look.
    const auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    if (drawer != nullptr)
        drawer->beginSourceDrag (source->id, *this, image);
}

void DrawerTabs::SourceHandle::mouseUp (const juce::MouseEvent& event)
{
    // Remembered before the reset, since a release that ends a drag must not also count as a
    // click.
    const bool wasDragging = dragging;
    dragging = false;
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    if (wasDragging)
        return;

    const auto at = event.getPosition();
    const int index = sourceIndex();
    // A click counts only if it ends inside the handle and its source is known and has at least
    // one route.
    if (!getLocalBounds().contains (at) || index < 0 ||
        processor.getModulationMatrix().countRoutesFromSource (index) <= 0)
        return;

    if (drawer != nullptr && drawer->onShowSourceRoutes)
        drawer->onShowSourceRoutes (index);
}

void DrawerTabs::SourceHandle::timerCallback()
{
    const bool nowArmed = sourceIsArmed();
    if (nowArmed == armed)
        return;
    armed = nowArmed;
    repaint();
}

void DrawerTabs::SourceHandle::paint (juce::Graphics& g)
{
    const float w = (float)juce::jmax (getWidth() - 1, 0), h = (float)juce::jmax (getHeight() - 1, 0);
    const bool isArmedNow = sourceIsArmed();
    // An armed source stays at full level; otherwise the level eases towards 1 under the pointer
    // and back to 0.
    const float level =
        isArmedNow ? 1.0f : juce::jlimit (0.0f, 1.0f, ease::level (*this, hovered ? 1.0 : 0.0, 0.2f, 1));

    g.setColour (withAlpha255 (palette.text, 20));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 2.0f);

    g.setColour (withAlphaFraction (sourceChipColour (sourceIndex()), 0.75f + 0.25f * level));
    // A centred underline with 3 px margins: for a 21 px wide handle w is 20, so it runs from 3.5
    // to 17.5. The tag's rectangle ends a quarter pixel above it.
    g.fillRoundedRectangle (w / 2.0f + 0.5f - (w - 6.0f) / 2.0f, h - 2.25f, w - 6.0f, 1.5f, 0.75f);

    g.setFont (fontFor (8.0f, true, 0.0f, 1));
    drawTextPicture (
        g, juce::String (source->tag).toUpperCase(),
        juce::Rectangle<float> (0.5f, 0.5f, w, juce::jmax (h - 3.0f, 0.0f)), juce::Justification::centred,
        false, isArmedNow ? palette.text : palette.textMuted.interpolatedWith (palette.text, 0.92f * level));
}
} // namespace vantorel
