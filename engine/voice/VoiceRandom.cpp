#include "engine/voice/VoiceRandom.h"

#include <juce_core/juce_core.h>

namespace vantorel
{
std::int64_t VoiceRandom::randomSeed()
{
    juce::Random seeded; // seeds itself from the time, its address and a process-wide counter
    return seeded.nextInt64();
}
} // namespace vantorel
