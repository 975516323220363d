#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VantorelProcessor;

// The route pop-up menus: the routes of one control or of one source as rows whose depth, range,
// bypass and removal are edited while the menu stays open, and items below that invert, remove,
// reveal the source or run a caller's extra items. Message thread only.

namespace vantorel
{
struct ModRouteMenuRow
{
    juce::String source;
    juce::String destination;
    juce::String label;
};

// Items a caller adds under its own title; onResult gets the chosen item's one-based position.
struct ModRouteMenuExtra
{
    ModRouteMenuExtra() = default;
    ModRouteMenuExtra (ModRouteMenuExtra&&) = default;
    ModRouteMenuExtra& operator= (ModRouteMenuExtra&&) = default;
    ModRouteMenuExtra (const ModRouteMenuExtra&) = delete;
    ModRouteMenuExtra& operator= (const ModRouteMenuExtra&) = delete;

    juce::String title;
    juce::PopupMenu items;
    std::function<void (int)> onResult;
};

// Result ids of the ordinary items.
namespace routeMenuIds
{
constexpr int removeAll = 1;
constexpr int goToSource = 100; // + row
constexpr int invert = 300;     // + row
// The extra items are numbered from above the last invert id (1001 up for menus of up to 700 rows).
int extraBase (int rowCount) noexcept;
} // namespace routeMenuIds

// One route as a menu row, drawn in a 330-unit design space scaled by 1.2.
class ModRouteRowItem : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr float scale = 1.2f;

    ModRouteRowItem (VantorelProcessor* processor, const ModRouteMenuRow& row);

    void getIdealSize (int& width, int& height) override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    VantorelProcessor* processor;
    juce::String source, destination, label;
    juce::Colour colour;
    int dragMode = 0; // 1 depth, 2 range minimum, 3 range maximum
    float dragStartAmount = 0.0f;
    bool removeHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModRouteRowItem)
};

class ModRouteMenuHeading : public juce::PopupMenu::CustomComponent
{
public:
    explicit ModRouteMenuHeading (const juce::String& heading);

    void getIdealSize (int& width, int& height) override;
    void paint (juce::Graphics& g) override;

private:
    juce::String heading;
};

// A route menu built but not shown: its items and what a chosen result does.
struct RouteMenu
{
    juce::PopupMenu menu;
    std::function<void (int)> handler;
    bool shown = false; // false: there is nothing to show
};

RouteMenu buildModRouteRows (VantorelProcessor* processor, const juce::String& heading,
                             std::vector<ModRouteMenuRow> rows, bool allowGoToSource, ModRouteMenuExtra extra);
RouteMenu buildParameterRouteMenu (VantorelProcessor* processor, const juce::String& destinationId);
RouteMenu buildModSourceRouteMenu (VantorelProcessor* processor, const juce::String& sourceId,
                                   ModRouteMenuExtra extra);

void showModRouteRows (juce::Component& target, VantorelProcessor* processor, const juce::String& heading,
                       std::vector<ModRouteMenuRow> rows, bool allowGoToSource, ModRouteMenuExtra extra);
void showParameterRouteMenu (juce::Component& target, VantorelProcessor* processor,
                             const juce::String& destinationId);
void showModSourceRouteMenu (juce::Component& target, VantorelProcessor* processor, const juce::String& sourceId,
                             ModRouteMenuExtra extra);
} // namespace vantorel
