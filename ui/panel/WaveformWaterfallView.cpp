/*
 * Turns the sample rows into perspective paths, draws them as a stack and caches the finished
 * picture for each highlighted row. paintWaterfallView drives it: it rebuilds the paths when they
 * are invalid or the area or row count changed, checks whether the cached images still match, then
 * blits or draws. Rebuilding paths drops the images, since they show the old curves. drawWaterfall
 * serves both an image and the screen, so it works in component coordinates and needs non-empty
 * paths.
 */
#include "ui/panel/WaveformWaterfall.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

// The waterfall view: the rows recede in perspective from position 0 (front, bottom) to
// position 1 (back, higher, shifted right and narrower); the row at the modulated position is
// drawn in the accent and its neighbours tinted towards it by the jitter radius.

namespace vantorel
{
namespace
{
juce::Colour withClampedAlpha (juce::Colour c, float alpha) { return c.withAlpha (std::clamp (alpha, 0.0f, 1.0f)); }

// Transparent at both ends, the colour from 2 % to 98 %.
juce::ColourGradient rowGradient (juce::Colour colour, float left, float right)
{
    juce::ColourGradient gradient (colour.withAlpha (0.0f), left, 0.0f, colour.withAlpha (0.0f), right, 0.0f, false);
    gradient.addColour (0.02, colour);
    gradient.addColour (0.98, colour);
    return gradient;
}

const juce::PathStrokeType stroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

juce::Rectangle<float> WaveformWaterfall::waterfallArea() const
{
    const auto card = cardBounds();
    // With a card 220 high and a strip of 20, d is 204 and the area 180 high. Both steps stop at
    // 0, so a tiny card gives an empty area, not a negative one.
    const auto d = std::max ((int) (card.getHeight() - stripBounds().getHeight() + 4.0f), 0);
    return { 10.0f, 12.0f, std::max (card.getWidth() - 12.0f, 0.0f), (float) std::max (d - 24, 0) };
}

void WaveformWaterfall::buildRowPaths (juce::Rectangle<float> r)
{
    const auto n = rowCount;
    rowPaths.assign ((size_t) n, {});
    const auto W = r.getWidth(), H = r.getHeight();
    // The height is shared between the slant of a row (d), the rise from front to back (e) and the
    // curves. At H = 180 these are 18, about 108.4 and an amplitude of about 25.5, which never
    // falls below 2 px.
    const auto d = 0.1f * H, e = 7.0f * 0.086f * H;
    const auto a = std::max ((H - d - e) * 0.5f * 0.95f, 2.0f);
    const auto m = 7.0f * 0.055f * W;

    for (int i = 0; i < n; ++i)
    {
        const auto g = n < 2 ? 0.0f : (float) i / (float) (n - 1);
        // Perspective spacing: the ends stay at 0 and 1 but the middle row lands at about 0.61, so
        // rows crowd together towards the back.
        const auto l = 1.55f * g / (1.0f + 0.55f * g);
        const auto o = 1.0f - 0.22f * l;
        const auto base = r.getY() + H - d - l * e;
        const auto width = (W - m) * o;
        const auto amplitude = o * a;
        const auto slant = o * d;
        // Rows narrow to 78 % at the back; half the lost width is added on the left so that each
        // row shrinks about its own centre.
        const auto left = r.getX() + m * l + (W - m - width) / 2.0f;
        // Narrow rows use every second or fourth sample. The steps 1, 2 and 4 divide 256, so the
        // loop always reaches the right end exactly.
        const auto stepSize = width > 128.0f ? 1 : width > 64.0f ? 2 : 4;

        auto& row = rowPaths[(size_t) i];
        for (int k = 0; k <= rowPoints; k += stepSize)
        {
            const auto t = (float) k / (float) rowPoints;
            // The last point wraps round to sample 0 and completes the cycle. A sample of -1
            // touches the slanted base line, 0 lies one amplitude above it and +1 two.
            const juce::Point<float> point (left + t * width,
                                            base + t * slant - amplitude - amplitude * rows[(size_t) i][(size_t) (k % rowPoints)]);
            if (k == 0)
                row.curve.startNewSubPath (point);
            else
                row.curve.lineTo (point);
        }
        // The area closes along the base line, while the lobe below closes along the curve's
        // centre line.
        row.area = row.curve;
        row.area.lineTo (left + width, base + slant);
        row.area.lineTo (left, base);
        row.area.closeSubPath();
        row.lobe = row.curve;
        row.lobe.lineTo (left + width, base + slant - amplitude);
        row.lobe.lineTo (left, base - amplitude);
        row.lobe.closeSubPath();
        row.axis.startNewSubPath (left, base - amplitude);
        row.axis.lineTo (left + width, base + slant - amplitude);
        row.left = left;
        row.right = left + width;
        row.top = base - 2.0f * amplitude;
        row.bottom = base + slant;
        row.amplitude = amplitude;
    }
    pathsValid = true;
    pathsArea = r;
    dropRowImages();
}

void WaveformWaterfall::dropRowImages()
{
    // The slots are emptied but the vector keeps its length, so indexing by row stays valid.
    for (auto& image : rowImages)
        image = {};
    imageOrder.clear();
}

// The rows are drawn once per highlight row into an image at the display's pixel scale; moving
// through rows already seen only blits.
void WaveformWaterfall::paintWaterfallView (juce::Graphics& g)
{
    const auto r = waterfallArea();
    if (!pathsValid || r != pathsArea || (int) rowPaths.size() != rowCount)
        buildRowPaths (r);
    if (rowPaths.empty())
        return;

    const std::array<juce::Colour, 4> colours { palette.displayFill, palette.waterfallBack,
                                                dimIfModuleOff (this, palette.modAccent),
                                                dimIfModuleOff (this, palette.accent) };
    const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto w = getWidth(), h = getHeight();
    const auto iw = juce::roundToInt ((float) w * scale), ih = juce::roundToInt ((float) h * scale);

    // The jitter radius tints the rows around the highlight, so it belongs to the key too.
    if (r != imageArea || scale != imageScale || colours != imageColours || highlightRadius != imageRadius
        || (int) rowImages.size() != rowCount)
    {
        dropRowImages();
        rowImages.assign ((size_t) rowCount, juce::Image());
        imageArea = r;
        imageScale = scale;
        imageColours = colours;
        imageRadius = highlightRadius;
    }

    // Counts 4 bytes per pixel for every row, although at most 16 images are kept. 64 rows at 400
    // x 200 need about 19.5 MiB; at scale 2 they need 78 MiB and are drawn directly.
    constexpr double budget = 48.0 * 1024.0 * 1024.0;
    if (iw <= 0 || ih <= 0 || (double) rowCount * iw * ih * 4.0 > budget)
    {
        dropRowImages();
        // Scale is at least 1 on any paint, so 0 forces a mismatch and the slots are set up afresh
        // next time.
        imageScale = 0.0f;
        drawWaterfall (g);
        return;
    }

    const auto slot = (size_t) std::clamp (highlightRow, 0, rowCount - 1);
    // The oldest image made is evicted, not the least recently used, because a hit does not
    // reorder the list. The slot just added sits at the back and cannot be the one removed.
    if (!rowImages[slot].isValid())
    {
        imageOrder.push_back ((int) slot);
        if ((int) imageOrder.size() > maxRowImages)
        {
            rowImages[(size_t) imageOrder.front()] = {};
            imageOrder.erase (imageOrder.begin());
        }
        juce::Image image (juce::Image::ARGB, iw, ih, true);
        {
            // The inner scope ends the drawing context before the image is stored and used.
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            drawWaterfall (ig);
        }
        rowImages[slot] = image;
    }

    const auto& image = rowImages[slot];
    // Taken from the real pixel size rather than from 1 / scale, so the rounding of iw and ih does
    // not leave the picture slightly too large or small.
    const auto sx = (float) w / (float) image.getWidth(), sy = (float) h / (float) image.getHeight();
    if (std::abs (sx - 1.0f) < 1e-4f && std::abs (sy - 1.0f) < 1e-4f)
    {
        g.drawImageAt (image, 0, 0);
    }
    else
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::scale (sx, sy));
    }
}

void WaveformWaterfall::drawWaterfall (juce::Graphics& g)
{
    ++waterfallDraws;
    const auto n = rowCount;
    // Weakens the highlight effects when there are few rows: 64 rows give 1, 16 give 0.25.
    const auto density = std::clamp ((float) n / 64.0f, 0.0f, 1.0f);
    const auto fillFront = palette.displayFill, fillBack = palette.waterfallBack;
    const auto line = dimIfModuleOff (this, palette.modAccent);
    const auto highlight = dimIfModuleOff (this, palette.accent);

    // The box the rows stand in: the front and back rows' base lines and their tops.
    const auto& front = rowPaths.front();
    const auto& back = rowPaths.back();
    // A row's top is its base minus two amplitudes, so adding them back recovers the left end of
    // the base line.
    const auto frontBase = front.top + 2.0f * front.amplitude, backBase = back.top + 2.0f * back.amplitude;
    const juce::Point<float> corners[4] = {
        { front.left, frontBase }, { front.right, front.bottom }, { back.right, back.bottom }, { back.left, backBase }
    };
    const float heights[4] = { 2.0f * front.amplitude, 2.0f * front.amplitude, 2.0f * back.amplitude,
                               2.0f * back.amplitude };
    const auto boxColour = dimIfModuleOff (this, palette.modAccent.interpolatedWith (palette.waterfallLine, 0.75f));
    // Each pass draws one bottom edge, the matching top edge and a post at the corner that fades
    // out upwards.
    for (int j = 0; j < 4; ++j)
    {
        const auto k = (j + 1) % 4;
        const auto p = corners[j], q = corners[k];
        g.setColour (boxColour.withAlpha ((juce::uint8) 56));
        g.drawLine ({ p, q }, 1.0f);
        g.setColour (boxColour.withAlpha ((juce::uint8) 26));
        g.drawLine ({ p.translated (0.0f, -heights[j]), q.translated (0.0f, -heights[k]) }, 1.0f);
        g.setGradientFill (juce::ColourGradient::vertical (boxColour.withAlpha ((juce::uint8) 51), p.y,
                                                           boxColour.withAlpha ((juce::uint8) 0), p.y - heights[j]));
        g.fillRect (juce::Rectangle<float> (p.x - 0.5f, p.y - heights[j], 1.0f, heights[j]));
    }

    // Back to front, so that nearer rows cover the ones behind them.
    for (int i = n - 1; i >= 0; --i)
    {
        const auto& row = rowPaths[(size_t) i];
        const auto f = n < 2 ? 0.0f : (float) i / (float) (n - 1);
        const auto t = std::abs (i - highlightRow);
        auto colour = line;
        // With radius 3 the neighbours at distance 1, 2 and 3 take 0.75, 0.5 and 0.25 of the
        // highlight, times density. Dividing by radius + 1 keeps the outermost one visibly tinted.
        if (t == 0)
            colour = highlight;
        else if (highlightRadius > 0 && t <= highlightRadius)
            colour = line.interpolatedWith (highlight, (1.0f - (float) t / (float) (highlightRadius + 1)) * density);

        auto fill = applyTint (23, fillFront.interpolatedWith (fillBack, 0.12f + 0.3f * f));
        if (t == 0)
            fill = fill.interpolatedWith (colour, 0.12f * density);
        g.setColour (withClampedAlpha (fill, 0.5f + 0.38f * f));
        g.fillPath (row.area);

        auto sheenAlpha = 0.12f + 0.12f * (1.0f - f);
        if (t == 0)
            sheenAlpha += (0.35f - sheenAlpha) * density;
        {
            juce::Graphics::ScopedSaveState saved (g);
            // The area lies below the curve, so clipping to it keeps the sheen on the crests and
            // removes the lobes where the curve dips under its centre line. The saved state lifts
            // the clip before the strokes.
            g.reduceClipRegion (row.area);
            g.setGradientFill (rowGradient (withClampedAlpha (fillFront.interpolatedWith (colour, 0.35f), sheenAlpha),
                                            row.left, row.right));
            g.fillPath (row.lobe);
        }

        g.setGradientFill (rowGradient (withClampedAlpha (colour, t == 0 ? 1.0f : 0.35f + 0.4f * (1.0f - f)), row.left,
                                        row.right));
        g.strokePath (row.curve, stroke (t == 0 ? 2.0f : 1.0f));
        g.setGradientFill (rowGradient (withClampedAlpha (colour, t == 0 ? 0.55f : 0.12f + 0.18f * (1.0f - f)), row.left,
                                        row.right));
        g.strokePath (row.axis, stroke (t == 0 ? 1.0f : 0.7f));
    }

    // Rows in front may have covered the highlighted curve, so it is drawn once more on top, half
    // transparent, to shine through them.
    const auto& shown = rowPaths[(size_t) std::clamp (highlightRow, 0, n - 1)];
    g.setGradientFill (rowGradient (highlight.withAlpha ((juce::uint8) 140), shown.left, shown.right));
    g.strokePath (shown.curve, stroke (1.0f));
}
} // namespace vantorel
