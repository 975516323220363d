/*
 * Lays out a bank's mip levels and fills them by taking each frame's spectrum once and
 * resynthesising it per level with fewer harmonics. Offsets from computeLevelLayout must match the
 * frame count the storage was sized for, since bandLimitFrame writes without bounds checks.
 */
#include "engine/wavetables/WavetableLayout.h"

#include "engine/wavetables/WavetableSignal.h"

namespace vantorel
{
static_assert (samplesPerFrameAllLevels == 14548, "row lengths of the 19 levels");
static_assert (levelSize (1) == 4096 && levelSize (18) == 16, "level sizes");

WavetableLevelLayout computeLevelLayout (int frameCount) noexcept
{
    WavetableLevelLayout layout;
    // A negative count becomes an empty layout. With 256 frames level 0 fills 256 * 2060 samples,
    // so level 1 starts at 527360.
    const std::int64_t frames = frameCount > 0 ? frameCount : 0;

    std::int64_t offset = 0;
    for (int i = 0; i < numWavetableLevels; ++i)
    {
        layout.levelOffset[i] = (int) offset;
        offset += frames * levelRowLength (i);
    }

    layout.totalSamples = offset;
    return layout;
}

void wrapGuardSamples (float* storage, std::int64_t rowStart, int cycleSize) noexcept
{
    float* row = storage + rowStart;
    for (int j = 0; j < wavetableGuardSamples; ++j)
    {
        // The cycle starts 6 samples into the row, so this copies its last 6 samples in front and
        // the next line its first 6 behind.
        row[j] = row[cycleSize + j];
        row[cycleSize + wavetableGuardSamples + j] = row[wavetableGuardSamples + j];
    }
}

void bandLimitFrame (const float* frame, float* storage, const WavetableLevelLayout& layout, int frameIndex,
                     std::vector<std::complex<double>>& scratch)
{
    const auto frameSize = (std::size_t) wavetableFrameSize;

    std::vector<std::complex<double>> spectrum (frameSize);
    for (std::size_t n = 0; n < frameSize; ++n)
        spectrum[n] = std::complex<double> ((double) frame[n], 0.0);

    fft (spectrum, -1);

    for (int level = 0; level < numWavetableLevels; ++level)
    {
        const int size = levelSize (level);
        const int limit = levelHarmonicLimits[level];

        scratch.assign ((std::size_t) size, std::complex<double>());
        // Starting at 1 drops the constant offset; the mirrored bins keep the output real.
        for (int h = 1; h <= limit; ++h)
        {
            scratch[(std::size_t) h] = spectrum[(std::size_t) h];
            scratch[(std::size_t) (size - h)] = spectrum[frameSize - (std::size_t) h];
        }

        fft (scratch, 1);

        const std::int64_t rowStart =
            layout.levelOffset[level] + (std::int64_t) frameIndex * levelRowLength (level);
        float* cycle = storage + rowStart + wavetableGuardSamples;
        // Divides by 2048 at every level, not by size: the forward transform summed 2048 samples
        // and neither transform scales.
        for (int j = 0; j < size; ++j)
            cycle[j] = (float) (scratch[(std::size_t) j].real() / (double) wavetableFrameSize);

        wrapGuardSamples (storage, rowStart, size);
    }
}
} // namespace vantorel
