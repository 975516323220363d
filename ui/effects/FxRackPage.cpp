#include "ui/effects/FxRackPage.h"

#include "ui/toolkit/ParameterGestures.h"

namespace vantorel
{
FxRackPage::FxRackPage (VantorelProcessor& p) : processor (p)
{
    for (int i = 0; i < numFxSlots; ++i)
    {
        typeParams[(size_t) i] = parameter (fxSlotParamIds[numFxSlots * fxParamsPerSlot + i]);
        laneParams[(size_t) i] = parameter (fxSlotParamIds[numFxSlots * fxParamsPerSlot + numFxSlots + i]);
    }

    chosenSlot = juce::jmax (0, selectedSlot());
}

juce::RangedAudioParameter* FxRackPage::parameter (const char* id) const
{
    return id != nullptr ? processor.getParameterState().getParameter (id) : nullptr;
}

bool FxRackPage::switchIsOn (const char* id) const
{
    auto* p = parameter (id);
    return p != nullptr && p->getValue() > 0.5f;
}

void FxRackPage::writeSwitch (const char* id, bool on)
{
    if (auto* p = parameter (id))
        setParameterAsGesture (*p, on ? 1.0f : 0.0f);
}

void FxRackPage::writeAsGesture (juce::RangedAudioParameter* p, float normalised)
{
    if (p != nullptr)
        setParameterAsGesture (*p, normalised);
}

void FxRackPage::rebuildSlotControls() { repaint(); }

void FxRackPage::rebuildEditorControls() { repaint(); }

void FxRackPage::updateControlStates() { repaint(); }

void FxRackPage::startPulse (int slot)
{
    if (slot >= 0 && slot < numFxSlots)
        pulseStarts[(size_t) slot] = juce::Time::getMillisecondCounterHiRes();
    repaint();
}

double FxRackPage::pulseStartOf (int slot) const noexcept
{
    return slot >= 0 && slot < numFxSlots ? pulseStarts[(size_t) slot] : 0.0;
}
} // namespace vantorel
