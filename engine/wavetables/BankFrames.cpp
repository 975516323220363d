/*
 * Builds a bank's samples from its id by searching four generator tables in turn and rendering
 * each frame of the first match. The frames go back to back into one vector, which the caller
 * owns. An unknown or null id, or a frame count below 1, gives an empty vector, so callers must
 * check for that.
 */
#include "engine/wavetables/BankFrames.h"

#include "engine/wavetables/WavetableSignal.h"

#include <cstring>

namespace vantorel
{
namespace
{
bool sameId (const char* a, const char* b) noexcept
{
    return a != nullptr && b != nullptr && std::strcmp (a, b) == 0;
}

void append (std::vector<float>& out, const WavetableFrame& frame)
{
    out.insert (out.end(), frame.begin(), frame.end());
}
} // namespace

std::vector<float> renderBankFrames (const char* id, int frameCount)
{
    std::vector<float> frames;
    if (id == nullptr || frameCount < 1)
        return frames;

    // One frame's position is k / max(1, F - 1): a single-frame bank renders position 0
    // instead of dividing by zero.
    auto renderAll = [&] (auto&& renderOne)
    {
        // Reserving the full size first keeps the appends from reallocating and copying earlier
        // frames as the bank grows.
        frames.reserve ((std::size_t) frameCount * (std::size_t) wavetableFrameSize);
        for (int k = 0; k < frameCount; ++k)
            append (frames, renderOne (k));
    };

    for (const auto& row : basicGenerators)
        if (sameId (row.id, id))
        {
            renderAll ([&] (int k) { return row.render (framePosition (k, frameCount)); });
            return frames;
        }

    for (const auto& row : bellGenerators)
        if (sameId (row.id, id))
        {
            renderAll ([&] (int k) { return renderBellFrame (row.kind, framePosition (k, frameCount)); });
            return frames;
        }

    for (const auto& row : shapedGenerators)
        if (sameId (row.id, id))
        {
            renderAll ([&] (int k) { return renderShapeFrame (row.kind, framePosition (k, frameCount)); });
            return frames;
        }

    for (const auto& row : partialSeriesGenerators)
        if (sameId (row.id, id))
        {
            renderAll ([&] (int k) { return renderPartialFrame (row.kind, k, frameCount); });
            // Runs once on the finished table, so it has to come after the last frame is appended;
            // the other three kinds are returned as rendered.
            normaliseTable (frames);
            return frames;
        }

    return frames;
}

bool isFormantBank (const char* id) noexcept
{
    // Matches whole ids, case included; a null id matches none and gives false.
    for (const char* formant : { "formant-voice", "formant-width", "formant-pair", "formant-buzz" })
        if (sameId (formant, id))
            return true;

    return false;
}
} // namespace vantorel
