/*
 * Implements a vertical wheel with a value of 0..1, moved by dragging and, on release or double
 * click, by a timer that eases it back. Both paths go through setValue, which clamps, notifies and
 * repaints. The wheel picture is decoded once and shared; preparing it in the background before
 * the first paint saves that paint the work. An optional parameter stores a rest position, set
 * from a context menu and drawn as marks at the edges.
 */
#include "ui/editor/PerformanceWheel.h"

#include "state/FactoryResources.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <system_error>

namespace vantorel
{
namespace
{
constexpr int returnIntervalMs = 16;
constexpr float returnFactor = 0.3f;
constexpr float returnSnap = 0.0006f;
constexpr float capSwing = 2.1f; // radians over the whole range

juce::Colour tinted (int index, juce::uint32 argb)
{
    return applyTint (index, juce::Colour (argb));
}

juce::Colour mixedTowards (juce::Colour from, juce::Colour to)
{
    // A gradient depth of 1 leaves the first colour as it is, and 0 gives the second.
    return from.interpolatedWith (to, 1.0f - std::clamp (themeMetrics.gradientDepth, 0.0f, 1.0f));
}
} // namespace

namespace
{
juce::Image decodeWheelStrip()
{
    int size = 0;
    const auto* data = builtInFactoryResources().getNamedResource ("PerformanceWheel_png", size);
    // Missing or unreadable data gives an invalid image rather than an error; paint then leaves
    // the picture out.
    if (data == nullptr || size <= 0)
        return juce::Image();
    const auto whole = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return whole.isValid() ? whole.getClippedImage ({ 440, 15, 376, 1225 }) : juce::Image();
}

struct WheelStripDecode
{
    std::mutex lock;
    std::shared_future<juce::Image> pending;
};

// Created on first use. The state of std::async waits for its task when the last future goes, so a
// decode still running at exit is finished first.
WheelStripDecode& wheelStripDecode()
{
    static WheelStripDecode decode;
    return decode;
}
} // namespace

void prepareWheelPictureInBackground()
{
    auto& decode = wheelStripDecode();
    const std::lock_guard<std::mutex> guard (decode.lock);
    // A decode already started or finished is kept, so further calls do nothing.
    if (decode.pending.valid())
        return;

    try
    {
        decode.pending = std::async (std::launch::async, decodeWheelStrip).share();
    }
    catch (const std::system_error&)
    {
        // No thread: the first paint decodes it.
    }
}

juce::Image wheelPicture()
{
    // The static runs the lambda once, and its result, even an invalid image, is kept for later
    // calls.
    static const juce::Image strip = []
    {
        auto& decode = wheelStripDecode();
        std::shared_future<juce::Image> pending;
        {
            const std::lock_guard<std::mutex> guard (decode.lock);
            // Copying the future under the lock lets get() wait outside it. If the background
            // decode is still running, the first caller blocks here until it ends.
            pending = decode.pending;
        }
        return pending.valid() ? pending.get() : decodeWheelStrip();
    }();
    return strip;
}

PerformanceWheel::PerformanceWheel (int wheelKind)
    : kind (wheelKind), value (wheelKind == pitch ? 0.5f : 0.0f)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

PerformanceWheel::~PerformanceWheel() = default;

void PerformanceWheel::setValue (float newValue)
{
    newValue = std::clamp (newValue, 0.0f, 1.0f);
    if (newValue == value)
        return;
    // Stored before the callback, so a listener that sets the same value again returns at the
    // comparison above.
    value = newValue;
    if (onValueChanged)
        onValueChanged (value);
    repaint();
}

void PerformanceWheel::setStoredRest (juce::RangedAudioParameter* parameter)
{
    restParameter = parameter;
    // Drops the old attachment first, so the previous parameter no longer triggers repaints. The
    // callback ignores its value because paint reads the parameter itself.
    restAttachment.reset();
    if (parameter != nullptr)
        restAttachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { repaint(); });
}

void PerformanceWheel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && restParameter != nullptr)
    {
        // Returning before dragging is set keeps the menu click from moving the wheel.
        showRestMenu();
        return;
    }
    dragging = true;
    // A return still under way would pull against the hand.
    stopTimer();
    dragStartValue = value;
}

void PerformanceWheel::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Upward movement is negative, so it is subtracted, and the full height covers the full range:
    // 25 pixels up on a wheel 100 high adds 0.25. Measuring from the start value avoids adding up
    // rounding errors.
    setValue (dragStartValue - dy / (float) std::max (getHeight(), 1));
}

void PerformanceWheel::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // The pitch wheel springs back on release; another kind stays where it was left until a double
    // click.
    if (kind == pitch)
        startReturn();
}

void PerformanceWheel::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;
    startReturn();
}

void PerformanceWheel::startReturn()
{
    startTimer (returnIntervalMs);
}

void PerformanceWheel::timerCallback()
{
    const float target = kind == pitch ? 0.5f : 0.0f;
    if (std::abs (target - value) < returnSnap)
    {
        stopTimer();
        setValue (target);
        return;
    }
    setValue (value + (target - value) * returnFactor);
}

juce::PopupMenu PerformanceWheel::buildRestMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Set rest here");
    // Clearing is offered only when a rest above 0 is stored, as 0 stands for none.
    menu.addItem (2, "Clear rest", restParameter != nullptr && restParameter->getValue() > 0.0f);
    return menu;
}

void PerformanceWheel::showRestMenu()
{
    // The menu is asynchronous and the wheel may be gone when it answers, hence the weak
    // reference.
    juce::WeakReference<PerformanceWheel> self (this);
    buildRestMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                   [self] (int result)
                                   {
                                       if (auto* wheel = self.get())
                                           wheel->handleRestMenuResult (result);
                                   });
}

void PerformanceWheel::handleRestMenuResult (int result)
{
    // Result 0 means the menu was dismissed. The parameter is checked again because it may have
    // been detached while the menu was open.
    if (restAttachment == nullptr || restParameter == nullptr || result == 0)
        return;
    const float stored = result == 1 ? value : 0.0f;
    // The attachment expects the parameter's own units, so the 0..1 value is converted first.
    restAttachment->setValueAsCompleteGesture (restParameter->convertFrom0to1 (stored));
}

void PerformanceWheel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float innerW = std::max (w - 3.0f, 0.0f), innerH = std::max (h - 2.0f, 0.0f);
    if (innerW <= 0.0f || innerH <= 0.0f)
        return;

    const float corner = themeMetrics.displayCorner;
    g.setColour (applyTint (9, juce::Colours::black.withAlpha ((juce::uint8) 204)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    if (const auto picture = wheelPicture(); picture.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, { 1.5f, 1.0f, innerW, innerH }, juce::RectanglePlacement::stretchToFit);
    }

    // The cap rises with the value and flattens towards both ends.
    const float angle = (value - 0.5f) * capSwing;
    // Squeezes the cap's height as it turns away. At value 0 or 1 the angle is 1.05 radians and
    // the cosine about 0.5, so the cap is half as tall as at the centre.
    const float c = std::cos (angle);
    const float cw = 0.74f * innerW;
    const float ch = c * cw;
    const float cx = innerW / 2.0f + 1.5f - cw / 2.0f;
    // Screen y grows downwards, so the sine is subtracted to raise the cap. At the ends its centre
    // lies about 0.37 of the inner height from the middle (0.867 * 0.43).
    const float ct = (innerH / 2.0f + 1.0f) - std::sin (angle) * innerH * 0.43f - ch / 2.0f;

    g.setColour (applyTint (10, juce::Colours::black.withAlpha ((juce::uint8) 191)));
    // The border is scaled by the same cosine vertically, so it flattens together with the cap.
    g.fillEllipse (cx - 0.45f, ct - 0.45f * c, std::max (cw + 0.9f, 0.0f), std::max (ch + 0.9f * c, 0.0f));

    auto rim = gradientBetween (tinted (10, 0xff11171c), { cx, ct }, tinted (10, 0xff7b8790), { cx, ct + ch });
    rim.addColour (0.45, mixedTowards (tinted (10, 0xff303a42), tinted (10, 0xff464e56)));
    g.setGradientFill (rim);
    g.fillEllipse (cx, ct, cw, ch);

    const juce::Rectangle<float> face (cx + 0.9f, ct + 0.9f * c, std::max (cw - 1.8f, 0.0f),
                                       std::max (ch - 1.8f * c, 0.0f));
    auto faceFill = gradientBetween (tinted (10, 0xff040709), face.getTopLeft(), tinted (10, 0xff3b474f),
                                     face.getBottomLeft());
    const auto mid = tinted (10, 0xff1f2a2c);
    faceFill.addColour (0.35, mixedTowards (tinted (10, 0xff0c1217), mid));
    faceFill.addColour (0.7, mixedTowards (tinted (10, 0xff202b33), tinted (10, 0xff202b33)));
    g.setGradientFill (faceFill);
    g.fillEllipse (face);

    if (themeExtras.wheelLevel > 0.005f)
    {
        g.setColour (themeExtras.wheelShade.withAlpha (std::clamp (themeExtras.wheelLevel, 0.0f, 1.0f)));
        g.fillRoundedRectangle (1.5f, 1.0f, innerW, innerH, corner);
    }

    if (restParameter != nullptr)
    {
        const float r = restParameter->getValue();
        if (r > 0.0f)
        {
            // Uses the cap's own formula, so the marks meet the cap's centre when the value equals
            // the stored rest; the final 1 centres the 2-pixel bar.
            const float y = (innerH / 2.0f + 1.0f) - std::sin ((r - 0.5f) * capSwing) * innerH * 0.43f - 1.0f;
            g.setColour (palette.accent);
            g.fillRect (0.0f, y, 4.0f, 2.0f);
            g.fillRect (w - 4.0f, y, 4.0f, 2.0f);
        }
    }

    if (kind == pitch)
    {
        g.setColour (palette.accent.withAlpha ((juce::uint8) 204));
        // Half the height is the cap's centre at 0.5, so these ticks show the pitch wheel's
        // neutral position.
        g.fillRect (0.0f, h / 2.0f - 0.5f, 2.0f, 1.0f);
        g.fillRect (w - 2.0f, h / 2.0f - 0.5f, 2.0f, 1.0f);
    }
}
} // namespace vantorel
