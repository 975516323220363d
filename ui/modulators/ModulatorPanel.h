#pragma once

#include "ui/toolkit/ControlSpec.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vantorel
{
// The modulator panels of the drawer (LFOs, key trackers and zones, envelopes): one page per
// entry, each entry describing its controls, its curve and its canvas as data.
class ModulatorPanel
{
public:
    struct Entry
    {
        juce::String title; // tab text
        std::vector<ControlSpec> controls;
        std::vector<ControlSpec> sideControls;
        std::vector<ControlSpec> modeControls;
        bool hasZoneEditor = false;
        // Which curve the page edits; the first that is set wins: envelope, LFO, tracker.
        std::int32_t lfoNumber = -1;
        std::int32_t trackerNumber = -1;
        std::int32_t envelopeRow = -1;
        bool hasToolStrip = false;
        std::int32_t modeColumns = 1;
        std::int32_t canvasColumns = -1; // 0 or less: the panel's default
        std::int32_t canvasKind = 0;     // 0 curve editor, 1 scale and key-split strip, 2 master envelope
        std::vector<juce::String> watchedIds;
        juce::String sourceId; // only a known source can be dragged out
        std::int32_t gapAfter = -1;
        bool tabRule = false;
        bool canvasWithoutCurve = false;
        bool pinnedLast = false;
    };
};
} // namespace vantorel
