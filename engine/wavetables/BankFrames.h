#pragma once

#include <vector>

// The generator tables that map each catalogue id to its generator, and the rendering of all
// frames of a bank by id. Frame k of a bank of F frames is its generator at k / (F - 1).

namespace vantorel
{
using WavetableFrame = std::vector<float>; // 2048 samples, one cycle

struct BasicGeneratorRow
{
    const char* id;
    const char* displayName;
    WavetableFrame (*render) (double position);
    int frames;
};

struct KindGeneratorRow
{
    const char* id;
    const char* displayName;
    int kind; // the row number; selects the branch of the family's renderer
    int frames;
};

constexpr int numBasicGenerators = 17;
constexpr int numBellGenerators = 10;
constexpr int numShapedGenerators = 42;
constexpr int numPartialSeriesGenerators = 4;

extern const BasicGeneratorRow basicGenerators[numBasicGenerators];
extern const KindGeneratorRow bellGenerators[numBellGenerators];
extern const KindGeneratorRow shapedGenerators[numShapedGenerators];
extern const KindGeneratorRow partialSeriesGenerators[numPartialSeriesGenerators];

// Family renderers. Kinds outside a family's range give 2048 zeros.
WavetableFrame renderBellFrame (int kind, double position);
WavetableFrame renderShapeFrame (int kind, double position);
WavetableFrame renderPartialFrame (int kind, int frameIndex, int frameCount); // not normalised

// All frames of the bank with that id, frame after frame; empty for an unknown id (compared
// exactly) or a frame count below 1. Partial-series banks are normalised with one common gain.
std::vector<float> renderBankFrames (const char* id, int frameCount);

bool isFormantBank (const char* id) noexcept;
} // namespace vantorel
