/*
 * Paints the patch routing page: a lane backdrop, the routes between module boxes, feedback
 * badges, a wire under drag and the toolbar. paintItems fixes the layering. The backdrop and the
 * resting part of the routes come from one cached picture, a second pass of paintRoutes adds the
 * moving dashes, and each module box is a cached picture of its own. Such a picture is keyed, so
 * whatever its paint method reads has to be reflected in its key. Route spans are measured along
 * the route's point list, and addRouteSpan turns one into a path.
 */
#include "ui/routing/PatchRoutingPage.h"

#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintCache.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
using namespace routingColours;

// Brighter and darker by k, as the toolkit's shade.
juce::Colour brighter (juce::Colour c, float k) { return shade (c, k); }
juce::Colour darker (juce::Colour c, float k) { return shade (c, -k); }

// The turn is a fraction of the full hue circle, so -0.035 is about -12.6 degrees. A sum outside 0
// to 1 wraps round when the colour is converted back.
juce::Colour hueTurned (juce::Colour c, float turn)
{
    return c.withHue (c.getHue() + turn);
}

juce::Font footnote() { return namedFont (namedFontFootnote); }

// The three arrays run in parallel, one entry per column, and paintBackdrop walks them with a
// fixed count of five. Positions and widths are design units, multiplied by scaleX when drawn.
const char* const columnCaptions[] = { "SOURCES", "FILTERS", "FX BUSES", "MASTER", "OUT" };
constexpr float captionX[] = { 22.0f, 240.0f, 458.0f, 676.0f, 870.0f };
constexpr float captionWidth[] = { 96.0f, 96.0f, 96.0f, 72.0f, 72.0f };

// Round caps lengthen a stroke by half its thickness at each end, so a gap between dashes looks
// shorter than its nominal length by one full thickness.
const juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

// Shades and hue turns are applied to the palette colour first and the theme adjustment last, to
// the finished colour. A module without a case of its own gets the plain text colour. Routes use
// the colour of the module they start from.
juce::Colour PatchRoutingPage::moduleColour (int module)
{
    juce::Colour c;
    switch (module)
    {
        case moduleOsc1: c = accent(); break;
        case moduleOsc2: c = hueTurned (accent(), -0.035f); break;
        case moduleOsc3: c = brighter (accent(), 0.35f); break;
        case moduleNoise1: c = darker (steel(), 0.35f); break;
        case moduleNoise2: c = darker (steel(), 0.12f); break;
        case moduleNoise3: c = darker (steel(), 0.52f); break;
        case moduleFilter1: c = cyan(); break;
        case moduleFilter2: c = secondCyan(); break;
        case moduleFilter3: c = hueTurned (cyan(), 0.07f); break;
        case moduleFxSerial: c = darker (secondaryText(), 0.18f); break;
        case moduleFxBusA: c = brighter (secondCyan(), 0.15f); break;
        case moduleFxBusB: c = darker (secondCyan(), 0.22f); break;
        case moduleMasterFilter: c = secondaryText(); break;
        default: c = text(); break;
    }
    return adjustForTheme (c);
}

void PatchRoutingPage::paintItems (juce::Graphics& g)
{
    // What holds still between frames (the backdrop, the captions and the routes but for the
    // moving flow) is one picture: a frame copies it and draws only the flow over it, then what
    // lies on top of the routes.
    const auto area = content.getSmallestIntegerContainer();
    // paintRoutes also reads the route geometry with its inactive and feedback flags, which is not
    // hashed here, so routesRevision has to change whenever that is rebuilt. The graph's routes go
    // in as raw bytes: a member holding its data elsewhere would add only its pointer to the key.
    PaintKey key;
    key.add (area).add (routesRevision).add (hoverModule).add (hoverRoute).addTheme();
    const auto& list = graph.getRoutes();
    if (! list.empty())
        key.add (list.data(), list.size() * sizeof (list[0]));
    // The last argument is true only if the backdrop fills each pixel of the area with an opaque
    // colour. If content is 800.5 wide, the area is 801 and its last column is only half covered,
    // so the comparison fails.
    stillPicture.draw (
        g, area, key.value(),
        [this] (juce::Graphics& layer)
        {
            paintBackdrop (layer);
            paintRoutes (layer, false);
        },
        well().isOpaque() && content == area.toFloat());
    paintRoutes (g, true);
    paintBadges (g);

    // A negative wireSource means that no wire is being dragged.
    if (wireSource >= 0)
    {
        const auto o = modules[(size_t) wireSource].outPort;
        const auto p = wirePoint;
        // The handles reach 45 percent of the horizontal distance, at least 24 px. From x 100 to x
        // 300 that is 90, with control points at 190 and 210. The floor keeps the wire leaving the
        // port sideways even when the pointer is straight above or below it.
        const float e = std::max (0.45f * std::abs (p.x - o.x), 24.0f);
        juce::Path wire;
        wire.startNewSubPath (o);
        wire.cubicTo (o.x + e, o.y, p.x - e, p.y, p.x, p.y);
        juce::Path dashed;
        // Butt caps keep the 3 px gaps at full length. createDashedStroke already returns the
        // outline of the dashes, hence fillPath below and not strokePath.
        const float dashes[] = { 5.0f, 3.0f };
        juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, wire, dashes, 2);
        const auto colour = moduleColour (wireSource).withAlpha ((juce::uint8) 242);
        g.setColour (colour);
        g.fillPath (dashed);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
    }

    // The boxes come after the routes and the wire, so that they cover the line ends running into
    // them.
    for (int m = 0; m < numGraphModules; ++m)
        paintModulePicture (g, m);
    paintToolbar (g);
}

void PatchRoutingPage::paintModulePicture (juce::Graphics& g, int m)
{
    // A module box with its ports and halo, as a picture of its own: the flow is drawn under it
    // on every frame, the box itself changes only with the graph, a hover or a wire drag.
    const auto& box = modules[(size_t) m];
    // The margin has to hold the largest thing paintModule draws around a port, the hover halo of
    // radius 3.4 * scaleY + 2, plus 1 px for soft edges. At scale 1 that makes 6.4 px. A bigger
    // halo there needs a bigger reach here.
    const float reach = 3.4f * scaleY() + 3.0f;
    const auto area = box.bounds.expanded (reach).getSmallestIntegerContainer();
    if (! g.clipRegionIntersects (area))
        return;
    bool entered = false, leaves = false;
    for (const auto& route : graph.getRoutes())
    {
        entered = entered || route.to == m;
        leaves = leaves || route.from == m;
    }
    // Each state that paintModule branches on has its counterpart in this key; a new one added
    // there belongs here too, or the box keeps its old look. The wire goes in as a yes or no for
    // this box, so the box a drag starts from keeps its key.
    PaintKey key;
    key.add (box.bounds.getX()).add (box.bounds.getY()).add (box.bounds.getWidth()).add (box.bounds.getHeight());
    key.add (scaleY()).add (live[(size_t) m]).add (reachesOut[(size_t) m]).add (graph.isModuleOff (m));
    key.add (m == hoverModule).add (wireSource >= 0 && m != wireSource).add (entered).add (leaves).addTheme();
    modulePictures[(size_t) m].draw (g, area, key.value(), [this, m] (juce::Graphics& layer) { paintModule (layer, m); }, false);
}

void PatchRoutingPage::paintBackdrop (juce::Graphics& g) const
{
    const float sx = scaleX(), sy = scaleY();
    const float left = content.getX(), top = content.getY(), width = content.getWidth();

    g.setColour (well());
    g.fillRect (content);
    const auto band = deep().withAlpha ((juce::uint8) 140);
    const auto midBand = applyTint (18, darker (well(), 0.4f));
    // Turns a pair of design heights into a full-width strip: the column captions sit in 0 to 18,
    // the forward lane in 18 to 36 and the return lane in 186 to 208.
    auto rows = [&] (float from, float to) { return juce::Rectangle<float> (left, top + from * sy, width, (to - from) * sy); };
    g.setColour (band);
    g.fillRect (rows (0.0f, 18.0f));
    // Only the top of this strip counts: withBottom stretches it to the end of the content,
    // whatever the scale leaves below 208.
    g.fillRect (rows (208.0f, 228.0f).withBottom (content.getBottom()));
    g.setColour (midBand);
    g.fillRect (rows (18.0f, 36.0f));
    g.fillRect (rows (186.0f, 208.0f));
    g.setColour (edge().withAlpha ((juce::uint8) 89));
    // The rules scale in position but stay 1 px thick.
    for (float y : { 18.0f, 36.0f, 186.0f, 208.0f, 208.0f })
        g.fillRect (juce::Rectangle<float> (left, top + y * sy, width, 1.0f));

    paintLaneLabel (g, "FWD", "SKIP AHEAD", 31.0f);
    paintLaneLabel (g, "REV", "RETURN / FEEDBACK", 203.0f);

    g.setFont (footnote());
    for (int c = 0; c < 5; ++c)
    {
        g.setColour (dimText().withAlpha ((juce::uint8) 140));
        // The text box is 60 units wider than the underline, so a caption may run past its line
        // without being cut short.
        g.drawText (columnCaptions[c],
                    juce::Rectangle<float> (left + captionX[c] * sx, top + 2.0f * sy, (captionWidth[c] + 60.0f) * sx, 11.0f * sy),
                    juce::Justification::centredLeft, false);
        g.setColour (edge().withAlpha ((juce::uint8) 115));
        g.fillRect (juce::Rectangle<float> (left + captionX[c] * sx, top + 15.0f * sy, captionWidth[c] * sx, 1.0f));
    }
}

void PatchRoutingPage::paintLaneLabel (juce::Graphics& g, const juce::String& tag, const juce::String& caption,
                                       float laneY) const
{
    const float sx = scaleX(), sy = scaleY();
    // laneY is near the text's lower edge: 31 gives a box from 22 to 32, inside the forward lane,
    // and 203 gives 194 to 204, inside the return lane. Tag and caption share the box, aligned to
    // opposite ends.
    const juce::Rectangle<float> area (content.getX() + 6.0f * sx, content.getY() + (laneY - 9.0f) * sy,
                                       content.getWidth() - 12.0f * sx, 10.0f * sy);
    g.setFont (footnote());
    g.setColour (brighter (edge(), 0.25f));
    g.drawText (tag, area, juce::Justification::centredLeft, false);
    g.setColour (edge());
    g.drawText (caption, area, juce::Justification::centredRight, false);
}

void PatchRoutingPage::strokeRouteSpan (juce::Graphics& g, const RouteGeometry& route, float start, float end,
                                        float thickness) const
{
    juce::Path span;
    addRouteSpan (span, route, start, end);
    if (! span.isEmpty())
        g.strokePath (span, roundStroke (thickness));
}

// The gap left between two strokes is period - dash - thickness, because of the round caps. An
// inactive route at 1.5 px leaves 6 - 2 - 1.5 = 2.5 and is stroked as one path; a feedback route
// at 1.5 px leaves 7 - 4 - 1.5 = 1.5 and goes dash by dash. The last dash is cut at the end of the
// route.
void PatchRoutingPage::strokeDashes (juce::Graphics& g, const RouteGeometry& route, float period, float dash,
                                     float thickness) const
{
    // Dashes whose strokes lie at least 2 px apart cover the same pixels stroked as one path as
    // one by one, for one edge table instead of one per dash; closer ones go one by one.
    const bool apart = period - dash - thickness >= 2.0f;
    juce::Path dashes;
    for (float p = 0.0f; p < route.totalLength; p += period)
    {
        const float end = std::min (p + dash, route.totalLength);
        if (apart)
            addRouteSpan (dashes, route, p, end);
        else
            strokeRouteSpan (g, route, p, end, thickness);
    }
    if (! dashes.isEmpty())
        g.strokePath (dashes, roundStroke (thickness));
}

// Appends the part of the route between two distances from its start. lengths[i] must be the
// running length up to points[i], in rising order and with one entry per point. A span with start
// at or past end adds nothing, which callers use to drop dashes that lie off the route.
void PatchRoutingPage::addRouteSpan (juce::Path& span, const RouteGeometry& route, float start, float end) const
{
    const auto& points = route.points;
    const auto& lengths = route.lengths;
    if (points.size() < 2 || start >= end)
        return;
    // Finds the first segment that ends at or after s and interpolates in it. With lengths 0, 10,
    // 30 and s = 15 it takes the second segment at t = 5 / 20 = 0.25. The last segment takes
    // whatever lies beyond, clamped to its end, and the small floor avoids dividing by zero when
    // two points coincide.
    auto pointAt = [&] (float s) {
        for (size_t i = 1; i < points.size(); ++i)
            if (lengths[i] >= s || i + 1 == points.size())
            {
                const float segment = std::max (lengths[i] - lengths[i - 1], 0.0001f);
                const float t = juce::jlimit (0.0f, 1.0f, (s - lengths[i - 1]) / segment);
                return points[i - 1] + (points[i] - points[i - 1]) * t;
            }
        return points.back();
    };
    span.startNewSubPath (pointAt (start));
    // Only corners strictly inside the span are added, since a corner exactly at start or end is
    // already supplied by pointAt.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        if (lengths[i] > start && lengths[i] < end)
            span.lineTo (points[i]);
    span.lineTo (pointAt (end));
}

// This must agree with the flowing test in paintRoutes: a route that flows there but not here
// would get no animated area for its dashes. The index is checked against both lists, since
// geometry and graph are separate containers.
bool PatchRoutingPage::routeFlows (size_t index) const
{
    const auto& list = graph.getRoutes();
    if (index >= routes.size() || index >= list.size())
        return false;
    const auto& route = routes[index];
    const auto& pair = list[index];
    const bool related = hoverModule < 0 || hoverModule == pair.from || hoverModule == pair.to;
    return route.points.size() >= 2 && ! route.inactive && ! route.feedback && related;
}

// The 4 px margin takes in half the line width and the arrowhead, whose corners lie 3 px off the
// route. It matches the margin of the clip test in paintRoutes.
void PatchRoutingPage::addAnimatedAreas (juce::RectangleList<int>& areas) const
{
    // The dashes march along the flowing routes; the rest of the page holds still.
    for (size_t i = 0; i < routes.size(); ++i)
        if (routeFlows (i))
            areas.addWithoutMerging (routes[i].path.getBounds().expanded (4.0f).getSmallestIntegerContainer());
}

void PatchRoutingPage::paintRoutes (juce::Graphics& g, bool flow) const
{
    const auto& list = graph.getRoutes();
    const double now = (double) juce::Time::getMillisecondCounter();
    for (size_t i = 0; i < routes.size() && i < list.size(); ++i)
    {
        const auto& route = routes[i];
        if (route.points.size() < 2 || ! g.clipRegionIntersects (route.path.getBounds().expanded (4.0f).getSmallestIntegerContainer()))
            continue;
        const auto& pair = list[i];
        const bool hovered = (int) i == hoverRoute;
        const bool related = hoverModule < 0 || hoverModule == pair.from || hoverModule == pair.to;
        const bool flowing = ! route.inactive && ! route.feedback && related;
        // The still pass draws all but the moving dashes and the arrowheads over them; the flow
        // pass only those, each route inside its own bounds: a flow frame's clip is one box per
        // route, and a path pays for every box of the clip it is drawn in.
        if (flow && ! flowing)
            continue;
        // Restores the clip at the end of each turn of the loop; otherwise the next route would be
        // confined to the bounds of this one.
        juce::Graphics::ScopedSaveState routeClip (g);
        if (flow)
            g.reduceClipRegion (route.path.getBounds().expanded (8.0f).getSmallestIntegerContainer());
        const float thickness = hovered ? 2.6f : related ? 1.5f : 1.0f;
        // A hovered route wins over everything else. While a module is hovered, routes not
        // touching it fade to 0.12 or 0.17 alpha, so that its own connections stand out.
        const auto colour = route.inactive ? brighter (edge(), 0.05f).withAlpha (hovered ? 0.7f : related ? 0.45f : 0.12f)
                                           : hovered ? moduleColour (pair.from).withAlpha ((juce::uint8) 255)
                                                     : moduleColour (pair.from).withAlpha (related ? 0.92f : 0.17f);
        g.setColour (colour);
        bool arrow = false;
        if (route.inactive)
        {
            strokeDashes (g, route, 6.0f, 2.0f, thickness);
        }
        else if (route.feedback)
        {
            strokeDashes (g, route, 7.0f, 4.0f, thickness);
            // Feedback and inactive routes do not move, so they are drawn whole in the still pass.
            // A feedback route gets its arrowhead here, an inactive one gets none.
            arrow = related;
        }
        else if (! related)
        {
            g.strokePath (route.path, roundStroke (thickness));
        }
        else if (! flow)
        {
            // A faint bed under the moving dashes, at 0.92 * 0.3 or about 0.28 alpha when nothing
            // is hovered, so the route stays visible in the gaps.
            g.setColour (colour.withMultipliedAlpha (0.3f));
            g.strokePath (route.path, roundStroke (thickness));
        }
        else
        {
            // The dashes lie at least 2 px apart, so stroked as one path they cover the same
            // pixels as one by one, for one edge table instead of one per dash.
            const float phase = (float) std::fmod (now * 0.0125, 14.0) - 14.0f;
            juce::Path dashes;
            // The phase runs from -14 up to 0 at 12.5 px per second. At 800 ms it is 10 - 14 = -4,
            // so the first dash shows as 0 to 5 and the next as 10 to 19. Starting one period
            // early lets dashes slide in at the source; one that still ends before 0 is dropped by
            // addRouteSpan.
            for (float p = phase; p < route.totalLength; p += 14.0f)
                addRouteSpan (dashes, route, std::max (p, 0.0f), std::min (p + 9.0f, route.totalLength));
            if (! dashes.isEmpty())
                g.strokePath (dashes, roundStroke (thickness));
            arrow = true;
        }

        if (arrow)
        {
            const auto last = route.points.back();
            const auto before = route.points[route.points.size() - 2];
            const auto d = last - before;
            // The floor keeps the division defined when the last two points coincide.
            const float length = std::max (std::hypot (d.x, d.y), 0.01f);
            const juce::Point<float> u (d.x / length, d.y / length), n (-u.y, u.x);
            // The tip sits on the end point with the base 5.5 px behind it. For a route ending
            // rightwards at (100, 50) the base corners are (94.5, 53) and (94.5, 47).
            const auto base = last - u * 5.5f;
            juce::Path head;
            head.addTriangle (base + n * 3.0f, last, base - n * 3.0f);
            g.setColour (colour.withAlpha ((juce::uint8) (hovered ? 255 : 217)));
            g.fillPath (head);
        }
    }
}

void PatchRoutingPage::paintBadges (juce::Graphics& g) const
{
    const auto& list = graph.getRoutes();
    // Counts all feedback routes first, because the total decides how each one is shown: up to
    // three get full badges, while from four on they shrink to dots, except the hovered one.
    int feedbackCount = 0;
    for (const auto& route : routes)
        feedbackCount += route.feedback ? 1 : 0;

    for (size_t i = 0; i < routes.size() && i < list.size(); ++i)
    {
        const auto& route = routes[i];
        if (! route.feedback)
            continue;
        if (feedbackCount < 4 || (int) i == hoverRoute)
        {
            const auto badge = badgeBounds (route);
            const float amount = list[i].amount;
            g.setColour (deep());
            g.fillRoundedRectangle (badge, 2.0f);
            g.setColour (coral());
            g.drawRoundedRectangle (badge, 2.0f, 0.9f);
            // The bar fills the badge's inner width in proportion to the amount: a badge 33 px
            // wide at 0.5 gets 15 px. A negative amount draws no bar, while the number below keeps
            // its sign.
            g.fillRect (juce::Rectangle<float> (badge.getX() + 1.5f, badge.getBottom() - 3.4f,
                                                std::max (badge.getWidth() - 3.0f, 0.0f) * std::max (amount, 0.0f), 1.6f));
            g.setFont (footnote());
            // nearbyint rounds halves to the even number in the default rounding mode, so 12.5
            // percent reads as 12.
            g.drawText ("FB " + juce::String ((int) std::nearbyint (amount * 100.0f)), badge, juce::Justification::centred,
                        false);
        }
        else
        {
            g.setColour (coral());
            g.fillEllipse (juce::Rectangle<float> (3.6f, 3.6f).withCentre (route.label));
        }
    }
}

void PatchRoutingPage::paintModule (juce::Graphics& g, int m) const
{
    const auto& box = modules[(size_t) m];
    const auto& list = graph.getRoutes();
    const bool isLiveModule = live[(size_t) m];
    // Live and audible differ: a live module whose signal does not reach the output keeps its full
    // fill but gets the dead edge and a dash as status.
    const bool audible = isLiveModule && reachesOut[(size_t) m];
    const bool off = graph.isModuleOff (m);
    const bool hovered = m == hoverModule;
    const bool candidate = wireSource >= 0 && m != wireSource;
    const float sy = scaleY();
    const auto colour = moduleColour (m);
    const auto deadEdge = applyTint (19, darker (edge(), 0.45f));

    const auto fill = hovered ? raisedWell() : boxFill();
    g.setColour (fill.withMultipliedAlpha (off ? 0.35f : isLiveModule ? 1.0f : 0.55f));
    g.fillRoundedRectangle (box.bounds, 2.0f);

    // The order ranks the states: hover beats drop candidate, which beats the signal state.
    g.setColour (hovered ? colour : candidate ? accent() : audible ? edge() : deadEdge);
    g.drawRoundedRectangle (box.bounds, 2.0f, hovered || candidate ? 1.4f : 1.0f);

    g.setColour (isLiveModule && ! off ? colour.withAlpha ((juce::uint8) 255) : colour.withAlpha (0.3f));
    g.fillRect (box.bounds.withWidth (2.5f));

    const auto& b = box.bounds;
    g.setFont (namedFont (namedFontCaption));
    g.setColour (off ? darker (dimText(), 0.3f) : audible ? steel() : isLiveModule ? dimText() : darker (dimText(), 0.45f));
    // The name starts 9 px in and leaves 24 px free on the right for the status text.
    g.drawText (Graph::nodeDisplayName (m).toUpperCase(),
                juce::Rectangle<float> (b.getX() + 9.0f, b.getY(), std::max (std::max (b.getWidth() - 9.0f, 0.0f) - 24.0f, 0.0f),
                                        b.getHeight()),
                juce::Justification::centredLeft, false);

    g.setFont (footnote());
    const juce::Rectangle<float> status (b.getX(), b.getY(), std::max (b.getWidth() - 7.0f, 0.0f), b.getHeight());
    if (off)
    {
        g.setColour (coral());
        g.drawText ("OFF", status, juce::Justification::centredRight, false);
    }
    else if (isLiveModule && ! reachesOut[(size_t) m])
    {
        g.setColour (accent());
        g.drawText (juce::String::charToString (0x2014), status, juce::Justification::centredRight, false);
    }

    bool entered = false, leaves = false;
    for (const auto& route : list)
    {
        entered = entered || route.to == m;
        leaves = leaves || route.from == m;
    }
    // Modules numbered from moduleFilter1 up show an input port even when unconnected; those below
    // show one only while a route enters them. The test therefore depends on the order of the
    // module numbers. During a wire drag the ports of all other modules that show one grow and
    // take the accent colour.
    if (m >= moduleFilter1 || entered)
    {
        const float r = (candidate ? 3.2f : 2.2f) * sy;
        g.setColour (candidate ? accent() : isLiveModule ? edge() : deadEdge);
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (box.inPort));
    }
    if (m != moduleOut || leaves)
    {
        if (hovered)
        {
            // The halo goes down before the port, which then covers its middle. Its size is tied
            // to the reach in paintModulePicture.
            const float halo = 3.4f * sy + 2.0f;
            g.setColour (colour.withAlpha ((juce::uint8) 71));
            g.fillEllipse (juce::Rectangle<float> (2.0f * halo, 2.0f * halo).withCentre (box.outPort));
        }
        const float r = (hovered ? 3.4f : 2.6f) * sy;
        g.setColour (leaves ? colour : edge());
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (box.outPort));
    }
}

void PatchRoutingPage::paintToolbar (juce::Graphics& g) const
{
    g.setFont (footnote());
    for (int i = 0; i < numButtons; ++i)
    {
        const auto& button = buttons[(size_t) i];
        // The extra pixel covers the half of the outline that falls outside the button.
        if (! g.clipRegionIntersects (button.expanded (1.0f).getSmallestIntegerContainer()))
            continue;
        // Buttons 5 and 6 depend on the undo and redo lists, so their positions must stay in step
        // with buttonCaption. A disabled button ignores the hover.
        const bool disabled = (i == 5 && undo.empty()) || (i == 6 && redo.empty());
        const bool hot = i == hoverButton && ! disabled;
        g.setColour (boxFill());
        g.fillRoundedRectangle (button, 2.0f);
        g.setColour (hot ? brighter (edge(), 0.4f) : edge().withAlpha (disabled ? 0.4f : 1.0f));
        g.drawRoundedRectangle (button, 2.0f, 0.8f);
        g.setColour (hot ? steel() : darker (dimText(), 0.15f).withAlpha (disabled ? 0.4f : 1.0f));
        g.drawText (buttonCaption (i), button, juce::Justification::centred, false);
    }
}
} // namespace vantorel
