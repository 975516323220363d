/*
 * Guards the tables that tie parameters and modulation destinations to the fields of binding
 * structs. The first test derives the number of fields from each struct's size and compares it
 * with the rows that serve them. The second builds a real processor, puts ids together from a
 * layer prefix and a row's suffix, and checks that the parameter exists and that
 * modDestinationIndex returns the number stored in the row. A field, row, suffix or destination
 * number changed on one side alone is meant to fail here.
 */
#include "engine/modulation/ModIds.h"
#include "engine/core/VoiceParameterRows.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <iterator>

namespace vantorel
{
// Each binding field and each destination field has exactly one row: a field added to a
// binding without a row would stay unbound.
TEST (VoiceParameterRows, EveryFieldHasOneRow)
{
    // Turning bytes into a field count holds only while the structs contain nothing but pointers:
    // with 8-byte pointers, 80 bytes count as 10 fields.
    constexpr auto pointers = [] (std::size_t bytes) { return bytes / sizeof (void*); };
    // The oscillator's rows, its wave index, osc2's hard sync and the envelope binding.
    EXPECT_EQ (std::size (oscillatorParameterRows) + 2 + pointers (sizeof (EnvelopeBinding)),
               pointers (sizeof (OscillatorBinding)));
    EXPECT_EQ (std::size (noiseParameterRows) + pointers (sizeof (EnvelopeBinding)), pointers (sizeof (NoiseLayerBinding)));
    // Sub rows may have a null binding, so the rows with one are counted instead of taking the
    // table's size.
    std::size_t subBindings = 0;
    for (const auto& row : subParameterRows)
        subBindings += row.binding != nullptr ? 1 : 0;
    EXPECT_EQ (subBindings, pointers (sizeof (SubOscillatorBinding)));
    EXPECT_EQ (std::size (filterParameterRows) + pointers (sizeof (EnvelopeBinding)), pointers (sizeof (FilterBinding)));
    std::size_t filterDestinations = 0;
    for (const auto& row : filterParameterRows)
        filterDestinations += row.destination != nullptr ? 1 : 0;
    // Destination structs are measured in ints, so a member of another size would upset this
    // count.
    EXPECT_EQ (filterDestinations, sizeof (VoiceFilterDestinations) / sizeof (int));

    std::size_t oscillatorDestinations = 0, noiseDestinations = 0;
    for (const auto& row : oscillatorParameterRows)
        oscillatorDestinations += row.destination != nullptr ? 1 : 0;
    for (const auto& row : noiseParameterRows)
        noiseDestinations += row.destination != nullptr ? 1 : 0;
    EXPECT_EQ (oscillatorDestinations, sizeof (VoiceOscillatorDestinations) / sizeof (int));
    EXPECT_EQ (noiseDestinations, sizeof (VoiceNoiseDestinations) / sizeof (int));
}

// Every row names a parameter of every layer, and every destination row the destination its
// number stands at.
TEST (VoiceParameterRows, IdsNameParametersAndDestinations)
{
    // Must be declared before the processor: JUCE is then set up first and, as locals are
    // destroyed in reverse order, shut down last.
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    auto& state = processor.getParameterState();
    // Ids number the layers from 1 while the arrays start at 0, hence n - 1 in the lookups.
    for (int n = 1; n <= 3; ++n)
    {
        const auto osc = "osc" + juce::String (n);
        for (const auto& row : oscillatorParameterRows)
        {
            EXPECT_NE (state.getParameter (osc + row.suffix), nullptr) << osc << row.suffix;
            // Suffix and number must be present or absent together; comparing the two conditions
            // catches a row with only one of them.
            EXPECT_EQ (row.destinationSuffix != nullptr, row.destinations[(size_t) n - 1] != noDestination) << row.suffix;
            if (row.destinationSuffix != nullptr)
            {
                // The destination has a suffix of its own in the row, separate from the
                // parameter's, so both ids are looked up.
                EXPECT_EQ (modDestinationIndex (osc + row.destinationSuffix), row.destinations[(size_t) n - 1])
                    << osc << row.destinationSuffix;
            }
        }
        for (const auto& row : filterParameterRows)
        {
            EXPECT_NE (state.getParameter (filterParameterId (n - 1, row)), nullptr) << filterParameterId (n - 1, row);
            // Either sign of a destination is enough to enter the check, so a row with a field but
            // no number is compared and not passed over.
            if (row.destination != nullptr || row.destinations[(size_t) n - 1] != noDestination)
            {
                EXPECT_EQ (modDestinationIndex (filterDestinationId (n - 1, row)), row.destinations[(size_t) n - 1])
                    << filterDestinationId (n - 1, row);
            }
        }
        // Fixed texts pin the irregular prefixes: the first filter's cutoff has none, its mix has
        // "filter1-", and the second filter's cutoff has "filter2-". The rows are taken by
        // position, so reordering the table means updating these indices.
        EXPECT_EQ (filterParameterId (0, filterParameterRows[1]), "cutoff");
        EXPECT_EQ (filterParameterId (1, filterParameterRows[1]), "filter2-cutoff");
        EXPECT_EQ (filterParameterId (0, filterParameterRows[0]), "filter-on");
        EXPECT_EQ (filterParameterId (0, filterParameterRows[14]), "filter1-mix");
        const juce::String noise (noiseLayerPrefixes[n - 1]);
        // The sub's ids carry no layer number, so one pass covers them.
        if (n == 1)
            for (const auto& row : subParameterRows)
            {
                EXPECT_NE (state.getParameter (juce::String ("sub") + row.suffix), nullptr) << row.suffix;
                if (row.destination != nullptr || row.destinationNumber != noDestination)
                {
                    // Sub rows hold a single destination number, and their one suffix serves both
                    // the parameter and the destination.
                    EXPECT_EQ (modDestinationIndex (juce::String ("sub") + row.suffix), row.destinationNumber) << row.suffix;
                }
            }
        for (const auto& row : noiseParameterRows)
        {
            EXPECT_NE (state.getParameter (noise + row.suffix), nullptr) << noise << row.suffix;
            EXPECT_EQ (row.destinationSuffix != nullptr, row.destinations[(size_t) n - 1] != noDestination) << row.suffix;
            if (row.destinationSuffix != nullptr)
            {
                EXPECT_EQ (modDestinationIndex (noise + row.destinationSuffix), row.destinations[(size_t) n - 1])
                    << noise << row.destinationSuffix;
            }
        }
    }
    // Besides the ids checked one by one, the processor's own list of failed bindings has to be
    // empty after construction.
    EXPECT_TRUE (processor.getParameterBindingFailures().isEmpty());
}
} // namespace vantorel
