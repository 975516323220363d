#include "bankgen/BankAudition.h"
#include "bankgen/BankRoutes.h"

#include <gtest/gtest.h>

// The self-check fails a sound with a route that cannot be heard. One sound carries routes that
// do nothing next to near-identical ones that are heard, so a wrong end, sign or source polarity
// shows as a route on the wrong side.

namespace
{
namespace audition = vantorel::bankaudition;

void setValue (VantorelProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (value);
}

TEST (BankRoutes, NamesEveryRouteThatCannotMoveWhatItReachesAndNoOther)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = audition::makeProcessor();
    auto& p = *processor;

    setValue (p, "filter-on", 1.0f);
    setValue (p, "cutoff", 0.0f);
    setValue (p, "osc2-on", 0.0f);
    setValue (p, "fx-slot2-on", 0.0f);
    setValue (p, "lfo1-amount", 1.0f);
    setValue (p, "lfo2-amount", 0.5f);
    setValue (p, "lfo3-amount", 0.5f);
    setValue (p, "macro3-bipolar", 1.0f);
    setValue (p, "res", 1.0f);
    setValue (p, "osc1-position", 0.0f);

    struct Case
    {
        const char* source;
        const char* destination;
        float amount;
        bool idle;
    };
    const Case cases[] = {
        {"lfo1", "osc1-position", 0.2f, false},
        {"lfo2", "osc1-position", 0.2f, false},
        {"macro2", "lfo1-amount", 0.5f, true},       // the LFO's depth is already full
        {"macro2", "lfo2-amount", 0.5f, false},      // from half-way it can deepen
        {"macro5", "lfo1-amount", -0.5f, false},     // or, from full, lessen
        {"aftertouch", "lfo3-amount", 0.4f, true},   // LFO 3 reaches nothing
        {"velocity", "fx-slot2-delay-mix", 0.3f, true},
        {"velocity", "osc2-level", 0.3f, true},
        {"modwheel", "filter1-cutoff", -0.3f, true}, // the cutoff is at its bottom
        {"modwheel", "filter1-res", 0.3f, true},     // and the resonance at its top
        {"velocity", "filter1-cutoff", 0.3f, false},
        {"velocity", "osc1-position", -0.3f, false}, // a position past its table's end is heard
        {"lfo2", "filter1-res", 0.3f, false},        // an LFO swings both ways
        {"macro3", "filter1-res", 0.3f, false},      // so does a bipolar macro
        {"macro4", "filter1-res", 0.3f, true},
    };
    for (const auto& c : cases)
        ASSERT_TRUE (p.setRouteAmount (c.source, c.destination, c.amount)) << c.source << " > " << c.destination;

    juce::StringArray routes;
    for (const auto& idle : audition::idleRoutes (p))
        routes.add (idle.upToFirstOccurrenceOf (":", false, false));
    for (const auto& c : cases)
        EXPECT_EQ (routes.contains (juce::String (c.source) + " > " + c.destination), c.idle)
            << c.source << " > " << c.destination << " (" << c.amount << ")";
    EXPECT_EQ (routes.size(), 7) << routes.joinIntoString ("; ");
}
} // namespace
