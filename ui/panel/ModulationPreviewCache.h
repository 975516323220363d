#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class VantorelProcessor;

// Whether one display's destination is modulated by the source the editor is showing, answered
// once per frame: the route is looked up again only when the matrix, the source in play, the
// previewed route, the MOD SOURCES page or the destination changed. Also a per-display frame
// gate for continuous repaints. Message thread only.

namespace vantorel
{
class ModulationPreviewCache
{
public:
    bool isModulated (const VantorelProcessor* processor, const juce::String& destinationId);

    // True at most once per frame interval of the process-wide frame rate.
    bool frameDue() { return frameDue (juce::Time::getMillisecondCounter()); }
    bool frameDue (std::uint32_t nowMs);

private:
    std::uint64_t matrixRevision = 0;
    int armedSource = -1;
    bool sourcesPage = false;
    bool valid = false;
    bool result = false;
    juce::String heldSource, previewedSource, previewedDestination, destination;
    std::uint32_t lastFrame = 0;
};
} // namespace vantorel
