#include "ui/toolkit/TextPictures.h"

#include "ui/toolkit/DeviceTransform.h"
#include "ui/toolkit/PaintCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vantorel
{
namespace
{
// Enough for every caption of the editor and its drawer pages; the least recently drawn half goes
// when it fills.
constexpr size_t pictureCapacity = 2048;

struct TextPicture
{
    juce::Image image;
    juce::Rectangle<int> box; // in the coordinates of the area's whole-pixel origin
    std::uint64_t lastUse = 0;
};

class TextPictureStore : private juce::DeletedAtShutdown
{
public:
    ~TextPictureStore() override { clearSingletonInstance(); }

    juce::CriticalSection lock;
    std::unordered_map<std::uint64_t, TextPicture> pictures;
    std::uint64_t clock = 0;

    void makeRoom()
    {
        if (pictures.size() < pictureCapacity)
            return;
        std::vector<std::uint64_t> uses;
        uses.reserve (pictures.size());
        for (const auto& entry : pictures)
            uses.push_back (entry.second.lastUse);
        auto middle = uses.begin() + (std::ptrdiff_t) (uses.size() / 2);
        std::nth_element (uses.begin(), middle, uses.end());
        const auto cut = *middle;
        for (auto it = pictures.begin(); it != pictures.end();)
            it = it->second.lastUse < cut ? pictures.erase (it) : std::next (it);
    }

    JUCE_DECLARE_SINGLETON (TextPictureStore, false)
};

JUCE_IMPLEMENT_SINGLETON (TextPictureStore)

int paintedPictures = 0;

PaintKey& addFont (PaintKey& key, const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    const auto style = font.getTypefaceStyle();
    return key.add (name.toRawUTF8(), name.getNumBytesAsUTF8())
        .add (style.toRawUTF8(), style.getNumBytesAsUTF8())
        .add (font.getTypefacePtr().get(), sizeof (void*))
        .add (font.getHeight())
        .add (font.getHorizontalScale())
        .add (font.getExtraKerningFactor())
        .add (font.getStyleFlags());
}

// Draws the text laid out by layout (given the area moved to its whole-pixel origin) from its picture.
// Returns false when the picture cannot stand in for direct drawing.
template <typename Layout>
bool drawFromPicture (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, PaintKey key,
                      Layout&& layout)
{
    // Only a whole scale with a whole-pixel offset maps the picture's pixels one to one on the device.
    const auto device = deviceTransform (g);
    if (!device || !isWholeScaleAndOffset (*device))
        return false;
    const float scale = device->mat00;
    const auto wholeScale = (long)scale;

    auto* store = TextPictureStore::getInstance();
    const juce::ScopedTryLock locked (store->lock);
    if (!locked.isLocked())
        return false;

    const juce::Point<float> origin (std::floor (area.getX()), std::floor (area.getY()));
    const auto local = area - origin;
    // Glyph rows are rounded half to even on the device, so a picture gives the same rows only when
    // it lands an even number of device rows away from where it was painted: the parity of the
    // origin's device row is part of the key, and an odd scale can widen the picture to match it.
    const auto rowParity = (int)(((long)(scale * origin.y + device->mat12) % 2 + 2) % 2);
    if (rowParity != 0 && wholeScale % 2 == 0)
        return false;
    key.add (rowParity);
    key.add (local.getX())
        .add (local.getY())
        .add (local.getWidth())
        .add (local.getHeight())
        .add (scale)
        .add (colour);

    auto found = store->pictures.find (key.value());
    if (found == store->pictures.end())
    {
        store->makeRoom();
        TextPicture picture;
        const juce::GlyphArrangement glyphs = layout (local);
        // A margin for glyphs that reach past their advance (and a row past the line box).
        picture.box = glyphs.getBoundingBox (0, -1, true).getSmallestIntegerContainer().expanded (2, 1);
        if ((wholeScale * picture.box.getY() + rowParity) % 2 != 0)
            picture.box.setTop (picture.box.getY() - 1);
        const int w = juce::roundToInt ((float)picture.box.getWidth() * scale);
        const int h = juce::roundToInt ((float)picture.box.getHeight() * scale);
        if (glyphs.getNumGlyphs() > 0 && w > 0 && h > 0)
        {
            picture.image = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics painter (picture.image);
            painter.addTransform (
                juce::AffineTransform::translation ((float)-picture.box.getX(), (float)-picture.box.getY())
                    .scaled (scale));
            painter.setColour (colour);
            glyphs.draw (painter);
        }
        ++paintedPictures;
        found = store->pictures.emplace (key.value(), std::move (picture)).first;
    }

    auto& picture = found->second;
    picture.lastUse = ++store->clock;
    if (picture.image.isValid())
    {
        // Images are drawn with the fill's opacity; the text's own alpha is already in the picture.
        g.setColour (colour.withAlpha ((juce::uint8)255));
        g.drawImageTransformed (picture.image, juce::AffineTransform::scale (1.0f / scale)
                                                   .translated (origin.x + (float)picture.box.getX(),
                                                                origin.y + (float)picture.box.getY()));
    }
    g.setColour (colour);
    return true;
}
} // namespace

void drawTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, bool useEllipsesIfTooBig, juce::Colour colour)
{
    if (text.isEmpty() || !g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto font = g.getCurrentFont();
    PaintKey key;
    key.add (1)
        .add (text.toRawUTF8(), text.getNumBytesAsUTF8())
        .add (justification.getFlags())
        .add (useEllipsesIfTooBig);
    addFont (key, font);

    const auto laidOut = [&] (juce::Rectangle<float> a)
    {
        // The same layout as the framework's drawText.
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, a.getWidth(), useEllipsesIfTooBig);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), a.getX(), a.getY(), a.getWidth(), a.getHeight(),
                              justification);
        return glyphs;
    };
    if (drawFromPicture (g, area, colour, key, laidOut))
        return;

    g.setColour (colour);
    g.drawText (text, area, justification, useEllipsesIfTooBig);
}

void drawTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, bool useEllipsesIfTooBig, juce::Colour colour)
{
    drawTextPicture (g, text, area.toFloat(), justification, useEllipsesIfTooBig, colour);
}

void drawFittedTextPicture (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            juce::Justification justification, int maximumLines, float minimumHorizontalScale,
                            juce::Colour colour)
{
    if (text.isEmpty() || area.isEmpty() || !g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    PaintKey key;
    key.add (2)
        .add (text.toRawUTF8(), text.getNumBytesAsUTF8())
        .add (justification.getFlags())
        .add (maximumLines)
        .add (minimumHorizontalScale);
    addFont (key, font);

    const auto laidOut = [&] (juce::Rectangle<float> a)
    {
        // The same layout as the framework's drawFittedText.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, a.getX(), a.getY(), a.getWidth(), a.getHeight(), justification,
                              maximumLines, minimumHorizontalScale);
        return glyphs;
    };
    if (drawFromPicture (g, area.toFloat(), colour, key, laidOut))
        return;

    g.setColour (colour);
    g.drawFittedText (text, area, justification, maximumLines, minimumHorizontalScale);
}

int textPicturesPainted() noexcept
{
    return paintedPictures;
}
} // namespace vantorel
