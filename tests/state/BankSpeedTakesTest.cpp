#include "bankgen/BankAudition.h"

#include <gtest/gtest.h>

// The bank's speed measurement keeps the best of several takes. That only filters out the
// machine's noise if every take renders the same stretch of the sound: a pluck whose voices end
// on their own must be timed while they sound, in every take.

namespace
{
namespace audition = vantorel::bankaudition;

void setParameter (VantorelProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

// Every source's amplitude envelope: the voice ends when all of them have.
void makePluck (VantorelProcessor& processor, const juce::String& decay)
{
    for (const juce::String prefix : {"osc1-amp", "osc2-amp", "osc3-amp", "sub-amp", "noise-amp", "noise2-amp", "noise3-amp"})
    {
        setParameter (processor, prefix + "-attack", "1 ms");
        setParameter (processor, prefix + "-decay", decay);
        setParameter (processor, prefix + "-sustain", "0");
        setParameter (processor, prefix + "-release", "10 ms");
    }
}

TEST (BankSpeedTakes, EveryTakeBeginsWithTheChordSoundingEvenWhenTheVoicesDieOnTheirOwn)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // A pluck whose voices end ~0.6 s after the note-on: successive takes of 0.25 s from 0.21 s on
    // would find the third and fourth without them.
    auto processor = audition::makeProcessor();
    makePluck (*processor, "300 ms");

    const auto takes = audition::speedTakes (*processor, 8, 0.25, 4);
    ASSERT_EQ (takes.size(), 4u);
    for (size_t t = 0; t < takes.size(); ++t)
    {
        EXPECT_EQ (takes[t].voicesAtStart, 8) << "take " << t;
        EXPECT_GT (takes[t].seconds, 0.0) << "take " << t;
    }

}
} // namespace
