#include "bankgen/BankAudition.h"

#include <gtest/gtest.h>

#include <cmath>

// The self-check's probes send the wheel and the pressure before the held chord. A probe whose
// controller never reached the notes would measure every sound's control as unheard.

namespace
{
namespace audition = vantorel::bankaudition;

TEST (BankProbe, TheWheelAndPressureReachTheHeldChordAndOnlyWhenRouted)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    struct Case
    {
        const char* source;
        int wheel, pressure;
    };
    const Case cases[] = {{"modwheel", 127, -1}, {"aftertouch", -1, 127}};
    for (const auto& c : cases)
    {
        const auto take = [&] (bool routed, bool full) {
            auto processor = audition::makeProcessor();
            if (routed)
            {
                EXPECT_TRUE (processor->setRouteAmount (c.source, "level", -0.5f));
            }
            return audition::loudness (audition::renderProbe (*processor, audition::Category::pad, 100,
                                                              full ? c.wheel : (c.wheel >= 0 ? 0 : -1), {},
                                                              full ? c.pressure : (c.pressure >= 0 ? 0 : -1))
                                           .audio);
        };
        const float rest = take (true, false), full = take (true, true);
        EXPECT_GT (rest, -60.0f) << c.source;
        EXPECT_LT (full, rest - 3.0f) << c.source;
        EXPECT_NEAR (take (false, true), take (false, false), 0.01f) << c.source << " unrouted";
    }
}
} // namespace
