#pragma once

#include "processor/VantorelProcessor.h"

// Routes of a loaded sound that cannot be heard, found from the sound's settings alone: a
// one-way source (velocity, pressure, the wheel, a macro, an envelope) pushing a value that
// already sits at the end it pushes towards, a setting of an LFO or envelope whose output goes
// nowhere, or a part that is switched off.

namespace vantorel::bankaudition
{
// Each as "source > destination: why".
juce::StringArray idleRoutes (VantorelProcessor&);

// Whether the loaded sound has a route from this source.
bool routesFrom (const VantorelProcessor&, const juce::String& source);
} // namespace vantorel::bankaudition
