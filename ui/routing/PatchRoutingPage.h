#pragma once

#include "engine/modulation/Graph.h"
#include "ui/toolkit/PaintCache.h"
#include "ui/routing/RoutingPage.h"

#include <array>
#include <atomic>
#include <deque>
#include <vector>

// The patch signal graph as five columns of module boxes joined by routes: a working copy of the
// graph, kept in step with the "patchGraph" text, the processor's compiled route plan and the older
// per-route parameters. Routes are drawn by dragging between modules, deleted and modules switched
// with the right button, feedback amounts dragged on their badges, whole graphs set from templates,
// with undo and redo.

namespace vantorel
{
class PatchRoutingPage : public RoutingPage
{
public:
    enum class RouteKind : int
    {
        forward = 0,
        skipAhead = 1,
        returning = 2
    };

    struct LegacyRoute
    {
        int from = 0;
        int to = 0;
        std::atomic<float>* value = nullptr;
    };

    struct ModuleBox
    {
        juce::Rectangle<float> bounds;
        juce::Point<float> inPort, outPort;
    };

    struct RouteGeometry
    {
        juce::Path path;
        std::vector<juce::Point<float>> points;
        std::vector<float> lengths;
        float totalLength = 0.0f;
        juce::Point<float> label;
        RouteKind kind = RouteKind::forward;
        bool feedback = false;
        bool inactive = false;
        float lane = 0.0f;
    };

    using RouteList = std::vector<Graph::Route>;

    static constexpr int numButtons = 7;
    static constexpr int historyLimit = 50;

    explicit PatchRoutingPage (VantorelProcessor& processor);
    ~PatchRoutingPage() override;

    void rebuildRoutes();
    void publishGraph();
    bool refreshModules();
    void syncLegacyParameters();
    void syncLegacyParameter (int from, int to, bool on);
    void balanceFilterSends (int source);
    static juce::Colour moduleColour (int module);

    int buttonAt (juce::Point<float> point) const;
    int moduleAt (juce::Point<float> point) const;
    int routeAt (juce::Point<float> point) const;
    int amountHandleAt (juce::Point<float> point) const;
    void pushUndoSnapshot();
    void restoreSnapshot (const RouteList& snapshot);
    // One toolbar action: templates 0..4, undo 5, redo 6.
    void pressButton (int button);

    static const std::array<std::vector<std::pair<int, int>>, 5>& routeTemplates();
    static const char* buttonCaption (int button);

    const Graph& getGraph() const noexcept { return graph; }
    const std::vector<RouteGeometry>& getRouteGeometry() const noexcept { return routes; }
    const ModuleBox& getModule (int module) const noexcept { return modules[(size_t) module]; }
    juce::Rectangle<float> getButton (int button) const noexcept { return buttons[(size_t) button]; }
    bool isLive (int module) const noexcept { return live[(size_t) module]; }
    bool reachesOutput (int module) const noexcept { return reachesOut[(size_t) module]; }
    size_t undoDepth() const noexcept { return undo.size(); }
    size_t redoDepth() const noexcept { return redo.size(); }
    int getWireSource() const noexcept { return wireSource; }
    int getAmountRoute() const noexcept { return amountRoute; }
    int getHoverModule() const noexcept { return hoverModule; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool refreshFromModel() override;
    void addAnimatedAreas (juce::RectangleList<int>& areas) const override;

private:
    float scaleX() const noexcept { return content.getWidth() / 964.0f; }
    float scaleY() const noexcept { return content.getHeight() / 228.0f; }
    float legacyValue (int from, int to) const;
    void writeParameter (const juce::String& id, float normalised);
    void rememberLegacyValues();
    void cancelDrags();
    juce::Rectangle<float> badgeBounds (const RouteGeometry& route) const;
    // Plain routes touching the hovered module (all of them without a hover) flow.
    bool routeFlows (size_t index) const;

    void paintModule (juce::Graphics& g, int module) const;
    void paintModulePicture (juce::Graphics& g, int module);
    void strokeRouteSpan (juce::Graphics& g, const RouteGeometry& route, float start, float end, float thickness) const;
    // Dashes of the given length every period along the route, from its start.
    void strokeDashes (juce::Graphics& g, const RouteGeometry& route, float period, float dash, float thickness) const;
    void addRouteSpan (juce::Path& span, const RouteGeometry& route, float start, float end) const;
    void paintLaneLabel (juce::Graphics& g, const juce::String& tag, const juce::String& caption, float laneY) const;
    void paintBackdrop (juce::Graphics& g) const;
    // flow: only the moving dashes of the flowing routes and their arrowheads; else the rest.
    void paintRoutes (juce::Graphics& g, bool flow) const;
    void paintBadges (juce::Graphics& g) const;
    void paintToolbar (juce::Graphics& g) const;

    Graph graph;
    // Each module's on switch, resolved once; null for modules that cannot be switched off.
    std::array<std::atomic<float>*, numGraphModules> moduleSwitches {};
    std::vector<LegacyRoute> legacyRoutes;
    // The value of each legacy route seen last: only a parameter that rises above 0 after that
    // (automation, a host edit) is adopted, so opening the editor never changes a sound.
    std::vector<float> legacySeen;
    std::array<ModuleBox, numGraphModules> modules {};
    std::vector<RouteGeometry> routes;
    int routesRevision = 0; // counts rebuildRoutes() calls: the still picture's key
    PaintCache stillPicture;
    std::array<PaintCache, numGraphModules> modulePictures;
    std::array<bool, numGraphModules> live {};
    std::array<bool, numGraphModules> reachesOut {};
    juce::Rectangle<float> content;
    std::array<juce::Rectangle<float>, numButtons> buttons {};
    juce::String graphText;
    std::deque<RouteList> undo, redo;
    int hoverModule = -1, hoverRoute = -1, hoverButton = -1;
    int wireSource = -1;
    juce::Point<float> wirePoint;
    int amountRoute = -1;
    float amountStart = 0.0f;
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchRoutingPage)
};
} // namespace vantorel
