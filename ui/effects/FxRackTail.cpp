/*
 * Builds, shows and places the controls under the tail tabs. addTailControl stores each control
 * with its tab, refreshTailVisibility shows just those of the current tab, and layoutTail gives
 * bounds to those of PLACE, EQ and DYN. The bus strip must exist before refreshTailVisibility
 * runs.
 */
#include "ui/effects/FxControlTemplates.h"
#include "ui/effects/FxRackPage.h"

namespace vantorel
{
const char* FxRackPage::switchIdOf (TailTab tab)
{
    switch (tab)
    {
        case TailTab::Bus:
        case TailTab::Place: return "fx-bus-on";
        case TailTab::Eq: return "eq-on";
        case TailTab::Dyn: return "dyn-on";
    }
    return nullptr;
}

const char* FxRackPage::tailSwitchId() const { return switchIdOf (tailTab); }

void FxRackPage::addTailControl (TailTab tab, ControlSpec spec)
{
    // The size has to be set before the control is built from the spec.
    if (spec.kind == ControlKind::Knob || spec.kind == ControlKind::SteppedKnob)
        spec.mediumSize = true;

    auto control = std::make_unique<ParameterControl> (parameters, spec);
    control->onPress = [this] { flashDenied (tailTarget); };
    addAndMakeVisible (*control);
    tailControls.push_back ({ tab, std::move (control) });
}

void FxRackPage::refreshTailVisibility()
{
    for (auto& t : tailControls)
    {
        const bool shown = t.tab == tailTab;
        if (t.control->isVisible() != shown)
        {
            t.control->setVisible (shown);
            if (shown)
                t.control->repaint();
        }
    }
    busStrip->setVisible (tailTab == TailTab::Bus);
}

void FxRackPage::layoutTail()
{
    const int available = juce::jmax (0, juce::jmax (0, getHeight() - 86) - 24);
    for (auto tab : { TailTab::Place, TailTab::Eq, TailTab::Dyn })
    {
        std::vector<ParameterControl*> controls;
        int cell = 0;
        for (auto& t : tailControls)
            if (t.tab == tab)
            {
                controls.push_back (t.control.get());
                cell = juce::jmax (cell, fxControlCellHeight (t.control->sizeClass));
            }
        const int n = (int) controls.size();
        const int rows = juce::jmax (1, (n + 5) / 6);
        if (n == 0)
            cell = 64;
        // Centres the rows in the space below y = 110. With 176 px available, 8 controls of height
        // 64 make 2 rows, 130 px in all, so top is 110 + 23 = 133.
        const int top = 110 + juce::jmax (0, (available - rows * (cell + 2) + 2) / 2);
        for (int l = 0; l < n; ++l)
            controls[(size_t) l]->setBounds (679 + (l % 6) * 56, top + (l / 6) * (cell + 2), 56, cell);
    }
}
} // namespace vantorel
