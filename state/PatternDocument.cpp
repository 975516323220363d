/*
 * Converts between the live state and a pattern document, which holds a sequence and a fixed set
 * of parameter values. createPatternDocument reads the store and the parameters;
 * applyPatternDocument checks the format, replaces the sequence and then sets the parameters. Both
 * walk patternSettingIds, so an id added there is saved from then on, and is reset to its default
 * when an older document without it is applied.
 */
#include "state/PatternDocument.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
const char* const patternDocumentFormat = "vantorel-pattern";

const juce::StringArray& patternSettingIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray list { "seq-notes",     "seq-length",       "seq-signature", "seq-trigger",
                                 "seq-follow",    "seq-rate",         "seq-swing",     "seq-gate",
                                 "seq-legato",    "arp-on",           "arp-mode",      "arp-octaves",
                                 "note-rate",     "arp-rate-mult",    "arp-gate",      "arp-repeats",
                                 "arp-latch",     "arp-shift",        "arp-shift-cycles", "arp-shift-dir",
                                 "arp-velocity",  "arp-vel-target",   "arp-vel-decay", "groove-template",
                                 "groove-amount", "groove-jitter" };

        // Four lanes with six suffixes add 24 ids, from "lane1-level" to "lane4-loop", to the 26
        // above.
        for (int lane = 1; lane <= 4; ++lane)
            for (const char* suffix : { "-level", "-bipolar", "-rate", "-length", "-trigger", "-loop" })
                list.add ("lane" + juce::String (lane) + suffix);

        return list;
    }();

    return ids;
}

bool isPatternDocument (const juce::var& document)
{
    // The version is not part of the test, so a document with another version number is accepted
    // too.
    return document.getDynamicObject() != nullptr
           && document.getProperty ("format", {}).toString() == patternDocumentFormat;
}

juce::var createPatternDocument (const SequenceStore& store, juce::AudioProcessorValueTreeState& parameters,
                                 const juce::String& name, const juce::String& category)
{
    juce::DynamicObject::Ptr settings (new juce::DynamicObject());

    // The value stored is the normalised position from 0 to 1, not a value in the parameter's own
    // units. Changing a parameter's range or list of choices therefore changes what existing
    // documents mean.
    for (const auto& id : patternSettingIds())
        if (auto* parameter = parameters.getParameter (id))
            settings->setProperty (id, (double) parameter->getValue());

    juce::DynamicObject::Ptr document (new juce::DynamicObject());
    document->setProperty ("format", patternDocumentFormat);
    document->setProperty ("version", patternDocumentVersion);
    document->setProperty ("name", name);
    document->setProperty ("category", category);
    document->setProperty ("pattern", store.getSequence().toVar());
    document->setProperty ("settings", juce::var (settings.get()));
    return juce::var (document.get());
}

bool applyPatternDocument (SequenceStore& store, juce::AudioProcessorValueTreeState& parameters,
                           const juce::var& document)
{
    if (! isPatternDocument (document))
        return false;

    store.setSequence (Pattern::fromVar (document.getProperty ("pattern", {})), true);

    const auto settings = document.getProperty ("settings", {});
    // Null when "settings" is missing or not an object; each parameter then takes its default.
    auto* settingsObject = settings.getDynamicObject();

    for (const auto& id : patternSettingIds())
    {
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr)
            continue;

        // Starting from the default means that a setting absent from the document is reset, so
        // nothing from the previous pattern lingers.
        double target = parameter->getDefaultValue();

        if (settingsObject != nullptr && settingsObject->hasProperty (id))
        {
            const double given = settingsObject->getProperty (id);

            // A text such as "nan" converts to NaN, which no parameter can hold.
            if (! std::isnan (given))
                target = given;
        }

        parameter->beginChangeGesture();
        // Clamped as a double before it is narrowed to float, so an oversized value such as 1e300
        // becomes 1. A NaN would pass through std::clamp unchanged, which is why it is sorted out
        // above.
        parameter->setValueNotifyingHost ((float) std::clamp (target, 0.0, 1.0));
        parameter->endChangeGesture();
    }

    return true;
}
} // namespace vantorel
