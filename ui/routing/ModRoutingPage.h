#pragma once

#include "ui/routing/RoutingPage.h"

#include <functional>
#include <vector>

// The route table behind the drawer tab "MOD ROUTES": one row per matrix cell with a non-zero
// amount, filtered by source, where amount, range, curve, via source, bypass and the source's
// polarity are edited in place. A source list on the left, the table on the right, each with its
// own scroll bar; a grip on every row drags the route's source out like a source chip.

namespace vantorel
{
class ModRoutingPage : public RoutingPage
{
public:
    struct RouteRow
    {
        int source = 0;
        juce::String destination;
        float amount = 0.0f;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float curve = 0.5f;
        int via = -1;
        bool bipolar = false;
        bool polaritySwitchable = false;
        bool bypassed = false;
    };

    // A route the user touched here, listed while its amount is zero.
    struct KeptRoute
    {
        int source = 0;
        juce::String destination;
    };

    static constexpr int maxVisibleRows = 20;
    static constexpr float rowHeight = 18.0f;

    explicit ModRoutingPage (VantorelProcessor& processor);
    ~ModRoutingPage() override;

    std::function<void (const juce::String& sourceId, juce::Component& from, const juce::Image& image)> onSourceDrag;
    std::function<void (const juce::String& sourceId)> onSourceClicked;

    // Public: the editor shows one source through the chip click 300 + index.
    void itemClicked (int id) override;
    void offerVia (int slot);

    // The via menu without showing it; the result runs through applyViaResult.
    juce::PopupMenu buildViaMenu (int slot) const;
    void applyViaResult (int source, const juce::String& destination, int result);

    static juce::String polarityParameterFor (int source);
    int routeCountFor (int source) const;

    const std::vector<RouteRow>& getRows() const noexcept { return rows; }
    const std::vector<int>& getSourceList() const noexcept { return sourceList; }
    int getFilter() const noexcept { return filter; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    int getRowScroll() const noexcept { return rowScroll; }
    int getRowsVisible() const noexcept { return rowsVisible; }
    int getSourceScroll() const noexcept { return sourceScroll; }
    bool isSourceColumnShown() const noexcept { return sourceColumnShown; }
    const std::vector<float>& getColumnEdges() const noexcept { return columnEdges; }
    juce::Rectangle<float> cellBounds (int cell, float y, float height) const;
    juce::Rectangle<float> rowBand (int slot) const;
    juce::Rectangle<float> sourceScrollBarBounds() const noexcept { return sourceBar; }
    juce::Rectangle<float> rowScrollBarBounds() const noexcept { return rowBar; }
    juce::Rectangle<float> leftPanelBounds() const noexcept { return leftPanel; }

    // The image that follows the pointer while a row's source is dragged out.
    static juce::Image sourceDragImage (int source);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool setItemValue (int id, float value) override;
    float itemDefaultValue (int id) override;
    bool refreshFromModel() override;

private:
    struct RouteKey
    {
        int source = -1;
        juce::String destination;
        bool valid() const noexcept { return source >= 0; }
    };

    void rebuildRows();
    void addRowsForSource (int source);
    bool isKept (int source, juce::StringRef destination) const;
    void keepRoute (int source, const juce::String& destination);
    void dropKeptRoute (int source, const juce::String& destination);
    void setHoveredRoute (int row);
    int rowOf (const RouteKey& key) const;
    RouteKey routeForItem (int id) const;
    int gripRowAt (juce::Point<float> point) const;
    int rowAt (juce::Point<float> point) const;
    void computeColumnEdges (float x, float width);
    void setFilterByClick (int newFilter);
    void relayout();
    bool dragScrollBar (float y);

    void paintScrollBar (juce::Graphics& g, juce::Rectangle<float> bar, int entries, int scroll, int visible) const;
    void paintCounts (juce::Graphics& g);
    void paintCaptions (juce::Graphics& g);
    void paintGlobalRow (juce::Graphics& g);
    void paintGrid (juce::Graphics& g);
    void paintRouteRow (juce::Graphics& g, int slot);

    int hoveredRow = -1;
    int pressedRow = -1;
    juce::Point<float> gripPressPosition;
    bool sourceDragStarted = false;
    std::vector<int> sourceList;
    int filter = -1;
    std::vector<RouteRow> rows;
    std::vector<KeptRoute> keptRoutes;
    std::uint64_t lastRouteCounter = 0;
    int lastArmedSource = -1;
    int sourceScroll = 0, sourceRowsVisible = 1;
    int lastRevealedFilter = -2;
    int rowScroll = 0, rowsVisible = 1;
    int scrollBarDrag = 0;
    juce::Rectangle<float> leftPanel, rightPanel, allSourcesChip, totalCountBox, sourceBar, rowBar, captionBand,
        globalBand;
    std::vector<juce::Rectangle<float>> sourceRowBands, routeRowBands, captionCells;
    std::vector<float> columnEdges;
    float tableX = 0.0f, rowsTop = 0.0f, tableWidth = 0.0f, rowsHeight = 0.0f;
    bool sourceColumnShown = false;

    // The routes each visible slot showed at the last layout, and the one the last press
    // landed on: edits act on a route, not on whatever row later takes its slot.
    std::vector<RouteKey> slotRoutes;
    int heldItemId = -1;
    RouteKey heldRoute;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModRoutingPage)
};
} // namespace vantorel
