#include "ui/effects/FxControlTemplates.h"
#include "ui/effects/FxRackPage.h"

#include <cmath>

namespace vantorel
{
namespace
{
using ControlList = std::vector<std::unique_ptr<ParameterControl>>;

constexpr int editorColumns = 9;
constexpr int editorCell = 56;

int largestCell (const ControlList& list, size_t begin, size_t end)
{
    int g = 0;
    for (size_t i = begin; i < end; ++i)
        if (list[i] != nullptr)
            g = juce::jmax (g, fxControlCellHeight (list[i]->sizeClass));
    return g;
}

int rowHeightFor (int largest) { return largest == 0 ? 64 : largest == 32 ? 42 : largest; }
} // namespace

int FxRackPage::delayModeOf (int slot) const
{
    if (slotType (slot) != fxDelay)
        return 0;
    auto* mode = parameter (fxSlotParamId (slot, fxDelay, 7));
    if (mode == nullptr)
        return 0;
    const float v = mode->getValue();
    return v < 0.0f ? 0 : juce::jmin (2, (int) std::floor (v * 3.0f));
}

void FxRackPage::addEditorControls (int position, ControlList& target, const std::vector<ControlSpec>& specs,
                                    ControlList& pool)
{
    if (position < 0 || position >= (int) specs.size() || parameter (specs[(size_t) position].parameterId) == nullptr)
    {
        target.emplace_back();
        return;
    }

    const juce::String id (specs[(size_t) position].parameterId);
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if (*it != nullptr && ((*it)->parameter != nullptr ? (*it)->parameter->paramID : juce::String ("<missing>")) == id)
        {
            target.push_back (std::move (*it));
            pool.erase (it);
            return;
        }

    auto control = std::make_unique<ParameterControl> (parameters, specs[(size_t) position]);
    control->onPress = [this] { flashDenied (selectedSlot()); };
    addAndMakeVisible (*control);
    target.push_back (std::move (control));
}

void FxRackPage::rebuildEditorControls()
{
    ControlList pool;
    for (auto* list : { &editorControls, &editorExtraControls })
    {
        for (auto& c : *list)
            if (c != nullptr)
                pool.push_back (std::move (c));
        list->clear();
    }

    const int slot = selectedSlot();
    if (slot >= 0)
    {
        const int type = slotType (slot);
        const auto specs = fxSlotControlSpecs (slot, type);
        editorDelayMode = delayModeOf (slot);
        const auto layout = fxEditorLayout (type, editorDelayMode);

        for (int k : layout.main)
            addEditorControls (k, editorControls, specs, pool);
        for (int k : layout.extra)
            addEditorControls (k, editorExtraControls, specs, pool);
        resized();
    }

    pool.clear(); // what the new slot does not show goes now
    updateControlStates();
}

void FxRackPage::rebuildSlotControls()
{
    for (int s = 0; s < numFxSlots; ++s)
    {
        auto& card = cardControls[(size_t) s];
        card.clear();

        const int type = slotType (s);
        if (type == 0)
            continue;

        const auto specs = fxSlotControlSpecs (s, type);
        const auto main = fxEditorLayout (type, delayModeOf (s)).main;
        for (size_t j = 0; j < juce::jmin ((size_t) 3, main.size()); ++j)
        {
            const auto& spec = specs[(size_t) main[j]];
            if (parameter (spec.parameterId) == nullptr)
                continue;
            auto control = std::make_unique<ParameterControl> (parameters, spec);
            control->onPress = [this, s] { flashDenied (s); };
            addAndMakeVisible (*control);
            card.push_back (std::move (control));
        }
    }
    resized();
    updateControlStates();
}

void FxRackPage::layoutEditor()
{
    const size_t count = editorControls.size();
    if (count == 0)
        return;

    const size_t rows = (count + editorColumns - 1) / editorColumns;
    int total = 0;
    for (size_t r = 0; r < rows; ++r)
        total += rowHeightFor (largestCell (editorControls, r * editorColumns,
                                            juce::jmin (count, (r + 1) * editorColumns)))
                 + 2;
    total -= 2;

    const int available = juce::jmax (0, juce::jmax (0, getHeight() - 86) - 16);
    int top = 102 + juce::jmax (2, (available - total) / 2);

    for (size_t r = 0; r < rows; ++r)
    {
        const size_t begin = r * editorColumns, end = juce::jmin (count, begin + editorColumns);
        const int inRow = (int) (end - begin);
        const int largest = largestCell (editorControls, begin, end);
        const int height = rowHeightFor (largest);
        const int shift = (r == rows - 1 && inRow < editorColumns) ? editorColumns - inRow : 0;

        for (size_t c = begin; c < end; ++c)
            if (auto& control = editorControls[c])
                control->setBounds (3 + ((int) (c - begin) + shift) * editorCell, top, editorCell, height);

        if (r == rows - 1 && shift >= (int) editorExtraControls.size())
        {
            const int g = largest;
            for (size_t e = 0; e < editorExtraControls.size(); ++e)
                if (auto& extra = editorExtraControls[e])
                    extra->setBounds (3 + (int) e * editorCell, top + (height - g) + (g - 20) / 2, editorCell, 20);
        }
        top += height + 2;
    }
}
} // namespace vantorel
