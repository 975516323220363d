/*
 * Turns a row of short texts and settings into a pattern document held in a juce::var, and
 * supplies the helpers that build a row's settings. Those helpers map choices, semitones and
 * cycles to fractions, and joinSettings chains the resulting lists. factoryPatternDocument then
 * parses notes and lanes into a Pattern and sanitises it before serialising it beside the
 * settings.
 */
#include "state/FactoryPatterns.h"

#include "engine/modulation/Pattern.h"
#include "state/PatternDocument.h"
#include "state/PatternText.h"

namespace vantorel
{
float choiceValue (int index, int count)
{
    return count > 0 ? ((float) index + 0.5f) / (float) count : 0.0f;
}

PatternSettings grooveSettings (int templateIndex, float amount, float jitter)
{
    return { { "groove-template", choiceValue (templateIndex, 4) },
             { "groove-amount", amount },
             { "groove-jitter", jitter } };
}

PatternSettings arpShiftSettings (int semitones, int cycles, int directionIndex)
{
    // Each of the 25 shifts owns 1/25 of the range and maps to its middle: -12 gives 0.02, 0 gives
    // 0.5, 12 gives 0.98. Cycle 1 of 8 likewise gives 0.0625. Nothing is clamped here.
    return { { "arp-shift", ((float) semitones + 12.5f) / 25.0f },
             { "arp-shift-cycles", ((float) cycles - 0.5f) / 8.0f },
             { "arp-shift-dir", choiceValue (directionIndex, 4) } };
}

PatternSettings joinSettings (PatternSettings own, const PatternSettings& shift, const PatternSettings& groove)
{
    own.insert (own.end(), shift.begin(), shift.end());
    // Groove goes last, so its value wins over an earlier setting with the same id.
    own.insert (own.end(), groove.begin(), groove.end());
    return own;
}

juce::var factoryPatternDocument (const FactoryPattern& row)
{
    Pattern pattern;
    pattern.notes = parseNoteText (row.notes);

    for (size_t l = 0; l < row.lanes.size(); ++l)
        pattern.lanes[l] = parseLaneText (row.lanes[l]);

    pattern.sanitise();

    // setProperty keeps a repeated id at its first position with its last value.
    juce::DynamicObject::Ptr settings (new juce::DynamicObject());

    for (const auto& setting : row.settings)
        settings->setProperty (setting.id, (double) setting.value);

    juce::DynamicObject::Ptr document (new juce::DynamicObject());
    document->setProperty ("format", patternDocumentFormat);
    document->setProperty ("version", patternDocumentVersion);
    document->setProperty ("name", row.name);
    document->setProperty ("category", row.category);
    document->setProperty ("pattern", pattern.toVar());
    document->setProperty ("settings", juce::var (settings.get()));
    return juce::var (document.get());
}
} // namespace vantorel
