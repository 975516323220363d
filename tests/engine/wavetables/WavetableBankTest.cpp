#include "engine/wavetables/WavetableBank.h"

#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableSignal.h"
#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <cstring>
#include <thread>

using namespace vantorel;

namespace
{
// Cheap banks (128 frames of a few partials) for the lifecycle tests.
constexpr int drawbars = 49; // "organ-drawbars"
constexpr int stops = 64;    // "organ-stops"
constexpr int fibBell = 21;  // "fib-bell"

class WavetableBankLifecycle : public ::testing::Test
{
protected:
    std::atomic<std::int64_t> now { 1000 };
    WavetableBank bank { [this] { return now.load(); } };
    std::atomic<int> waveIndices[3] { { drawbars }, { stops }, { drawbars } };

    // Polls for a condition a builder thread brings about; builds take well under a second.
    template <typename Condition>
    static bool eventually (Condition condition)
    {
        for (int i = 0; i < 3000; ++i)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return condition();
    }
};
} // namespace

TEST_F (WavetableBankLifecycle, RequestAndFindClampTheIndex)
{
    bank.request (-5);
    EXPECT_TRUE (bank.isRequested (0));

    EXPECT_EQ (bank.find (100), nullptr);
    EXPECT_TRUE (bank.isRequested (72));
    EXPECT_FALSE (bank.isRequested (71));
    EXPECT_EQ (bank.buildsCompleted(), 0u);
}

TEST_F (WavetableBankLifecycle, FindRequestsAMissingBankAndAServicePassBuildsIt)
{
    EXPECT_EQ (bank.find (drawbars), nullptr);
    EXPECT_TRUE (bank.isRequested (drawbars));

    bank.serviceRequests();
    EXPECT_FALSE (bank.isRequested (drawbars));

    const auto* table = bank.find (drawbars);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frames, 128);
    EXPECT_NE (table->samples, nullptr);
    EXPECT_FALSE (table->interpolateFrames);
    const auto layout = computeLevelLayout (128);
    for (int level = 0; level < numWavetableLevels; ++level)
        EXPECT_EQ (table->levelOffset[level], layout.levelOffset[level]);
    EXPECT_EQ (bank.storageSamples (drawbars), 128u * 14548u);

    // Finding a built bank requests nothing.
    EXPECT_EQ (bank.find (drawbars), table);
    EXPECT_FALSE (bank.isRequested (drawbars));
}

TEST_F (WavetableBankLifecycle, TwoThreadsBuildingTheSameBankBuildItOnce)
{
    const Wavetable* a = nullptr;
    const Wavetable* b = nullptr;
    std::thread first ([&] { a = bank.getOrBuild (drawbars); });
    std::thread second ([&] { b = bank.getOrBuild (drawbars); });
    first.join();
    second.join();

    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, b);
    EXPECT_EQ (bank.buildsCompleted(), 1u);
}

TEST_F (WavetableBankLifecycle, OfflineBuildReturnsACompleteTableAtOnce)
{
    const auto* table = bank.getOrBuild (fibBell);
    ASSERT_NE (table, nullptr);
    EXPECT_TRUE (bank.isBuilt (fibBell));
    EXPECT_EQ (bank.find (fibBell), table);
    EXPECT_EQ (bank.getOrBuild (fibBell), table);
    EXPECT_EQ (bank.buildsCompleted(), 1u);

    // The frames hold the generator's output: level 0 of frame 0 is the normalised frame.
    const auto frame = renderBellFrame (4, 0.0);
    for (int n = 0; n < 2048; n += 61)
        EXPECT_NEAR (table->samples[6 + n], frame[(std::size_t) n], 1e-5);
}

TEST_F (WavetableBankLifecycle, UnusedBankIsEvictedAfterTenSecondsAndFreedTwoSecondsLater)
{
    const auto* table = bank.getOrBuild (fibBell); // stamped at 1000
    ASSERT_NE (table, nullptr);
    const float before = Wavetable::read (*table, 10.0f, 0.3f, 4);

    now = 10999;
    bank.evictUnused();
    EXPECT_TRUE (bank.isBuilt (fibBell));

    now = 11000;
    bank.evictUnused();
    EXPECT_FALSE (bank.isBuilt (fibBell));
    EXPECT_EQ (bank.find (fibBell), nullptr);
    EXPECT_EQ (bank.storageSamples (fibBell), 0u);
    EXPECT_EQ (bank.retiredCount(), 1u);

    // A reader that fetched the table before eviction still reads the same samples.
    EXPECT_EQ (Wavetable::read (*table, 10.0f, 0.3f, 4), before);

    now = 12999;
    bank.evictUnused();
    EXPECT_EQ (bank.retiredCount(), 1u);

    now = 13000;
    bank.evictUnused();
    EXPECT_EQ (bank.retiredCount(), 0u);

    // Built again on the next request.
    bank.serviceRequests(); // the find above raised the flag
    EXPECT_TRUE (bank.isBuilt (fibBell));
    EXPECT_EQ (bank.buildsCompleted(), 2u);
    EXPECT_EQ (Wavetable::read (*bank.find (fibBell), 10.0f, 0.3f, 4), before);
}

TEST_F (WavetableBankLifecycle, BanksSelectedOnAnyClientAreNeverEvicted)
{
    WavetableBank::Client client (bank, waveIndices, false);
    ASSERT_NE (bank.getOrBuild (drawbars), nullptr);
    ASSERT_NE (bank.getOrBuild (stops), nullptr);
    ASSERT_NE (bank.getOrBuild (fibBell), nullptr);

    now += 1000000;
    bank.evictUnused();
    EXPECT_TRUE (bank.isBuilt (drawbars));
    EXPECT_TRUE (bank.isBuilt (stops));
    EXPECT_FALSE (bank.isBuilt (fibBell));

    // Deselected: the last pass that saw it selected counts as its last use.
    waveIndices[1] = 200; // clamps to 72, which is not built
    now += 9999;
    bank.evictUnused();
    EXPECT_TRUE (bank.isBuilt (stops));
    now += 1;
    bank.evictUnused();
    EXPECT_FALSE (bank.isBuilt (stops));
    EXPECT_TRUE (bank.isBuilt (drawbars));
}

TEST_F (WavetableBankLifecycle, ClientWithoutThreadBuildsOnDemandAndEvictsEveryFiftiethPass)
{
    WavetableBank::Client client (bank, waveIndices, false);
    EXPECT_FALSE (client.hasBuilderThread());
    EXPECT_EQ (bank.clientCount(), 1u);

    bank.request (fibBell);
    client.servicePass();
    EXPECT_TRUE (bank.isBuilt (fibBell));

    now += 20000;
    for (int pass = 2; pass < 50; ++pass)
        client.servicePass();
    EXPECT_TRUE (bank.isBuilt (fibBell));

    client.servicePass(); // the 50th
    EXPECT_FALSE (bank.isBuilt (fibBell));
}

// A pass reads one flag before it scans the banks. A request raised while a pass builds, for a
// bank the scan has already passed, must still reach the next pass; so must one raised by find.
TEST (WavetableBankPasses, ARequestRaisedBehindTheScanIsBuiltByTheNextPass)
{
    WavetableBank* self = nullptr;
    std::atomic<bool> raise { false };
    // The build stamps its bank's use through the clock: raise the request from inside it.
    WavetableBank bank ([&]
                        {
                            if (raise.exchange (false))
                                self->request (drawbars);
                            return std::int64_t (0);
                        });
    self = &bank;
    WavetableBank::Client client (bank, nullptr, false);

    client.servicePass(); // nothing requested
    EXPECT_EQ (bank.buildsCompleted(), 0u);

    bank.request (stops); // above drawbars: the scan passes drawbars before it builds stops
    raise = true;
    client.servicePass();
    EXPECT_TRUE (bank.isBuilt (stops));
    EXPECT_FALSE (bank.isBuilt (drawbars));
    EXPECT_TRUE (bank.isRequested (drawbars));

    client.servicePass();
    EXPECT_TRUE (bank.isBuilt (drawbars));
    EXPECT_FALSE (bank.isRequested (drawbars));

    EXPECT_EQ (bank.find (fibBell), nullptr);
    client.servicePass();
    EXPECT_TRUE (bank.isBuilt (fibBell));
    EXPECT_EQ (bank.buildsCompleted(), 3u);
}

TEST_F (WavetableBankLifecycle, BuilderThreadServicesRequestsAndDetachUnregisters)
{
    auto client = bank.attachClient (waveIndices);
    ASSERT_TRUE (client->hasBuilderThread());
    EXPECT_EQ (bank.clientCount(), 1u);

    EXPECT_EQ (bank.find (fibBell), nullptr);
    EXPECT_TRUE (eventually ([&] { return bank.find (fibBell) != nullptr; }));

    bank.detachClient (std::move (client));
    EXPECT_EQ (bank.clientCount(), 0u);
}

TEST_F (WavetableBankLifecycle, TwoClientsShareOneBank)
{
    std::atomic<int> otherIndices[3] { { fibBell }, { 0 }, { 0 } };
    auto first = bank.attachClient (waveIndices);
    auto second = bank.attachClient (otherIndices);
    EXPECT_EQ (bank.clientCount(), 2u);

    bank.request (drawbars);
    ASSERT_TRUE (eventually ([&] { return bank.isBuilt (drawbars); }));
    EXPECT_EQ (bank.buildsCompleted(), 1u);

    // With the first detached, the second still services requests.
    bank.detachClient (std::move (first));
    EXPECT_EQ (bank.clientCount(), 1u);
    bank.request (stops);
    EXPECT_TRUE (eventually ([&] { return bank.isBuilt (stops); }));
    EXPECT_EQ (bank.buildsCompleted(), 2u);

    second.reset();
    EXPECT_EQ (bank.clientCount(), 0u);
}

TEST (WavetableBankDetach, WaitsForTheBuildRunningOnItsThread)
{
    std::atomic<bool> buildStarted { false }, release { false };
    // The first clock read happens inside the build; hold it there until released.
    WavetableBank bank ([&]
                        {
                            if (! buildStarted.exchange (true))
                                while (! release)
                                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            return std::int64_t (0);
                        });

    std::atomic<int> indices[3] { { 0 }, { 0 }, { 0 } };
    auto client = bank.attachClient (indices);
    bank.request (fibBell);

    for (int i = 0; i < 2000 && ! buildStarted; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (buildStarted);

    std::atomic<bool> detached { false };
    std::thread detacher ([&] { bank.detachClient (std::move (client)); detached = true; });

    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (detached);

    release = true;
    detacher.join();
    EXPECT_TRUE (detached);
    EXPECT_TRUE (bank.isBuilt (fibBell));
}

TEST (WavetableBankInstance, IsOneProcessWideBank)
{
    EXPECT_EQ (&WavetableBank::instance(), &WavetableBank::instance());
}

//==============================================================================
// Every bank, built once per test process so that ctest runs them side by side.

namespace
{
std::vector<std::complex<double>> cycleSpectrum (const float* cycle, int n)
{
    std::vector<std::complex<double>> bins ((std::size_t) n);
    for (int j = 0; j < n; ++j)
        bins[(std::size_t) j] = { (double) cycle[j], 0.0 };
    fft (bins, -1);
    for (auto& b : bins)
        b *= 2.0 / n; // a harmonic of amplitude A reads as A
    return bins;
}

const float* rowOf (const Wavetable& table, int frame, int level)
{
    return table.samples + table.levelOffset[level] + (std::int64_t) frame * levelRowLength (level);
}

bool crossfadesFrames (int bank)
{
    const char* id = wavetableCatalogue[bank].id;
    return bank >= 69 || std::strncmp (id, "formant-", 8) == 0;
}

class EveryBank : public ::testing::TestWithParam<int>
{
};

std::string bankName (const ::testing::TestParamInfo<int>& info)
{
    std::string name = std::to_string (info.param) + "_" + wavetableCatalogue[info.param].id;
    for (auto& c : name)
        if (c == '-')
            c = '_';
    return name;
}
} // namespace

TEST_P (EveryBank, BuildsBandLimitedGuardedNormalisedLevels)
{
    const int index = GetParam();
    WavetableBank bank;
    const auto* table = bank.getOrBuild (index);
    ASSERT_NE (table, nullptr);

    const int frames = wavetableCatalogue[index].frameCount;
    ASSERT_EQ (table->frames, frames);
    EXPECT_EQ (bank.storageSamples (index), (std::size_t) frames * 14548u);
    EXPECT_EQ (table->interpolateFrames, crossfadesFrames (index));

    for (int frame : { 0, frames / 2, frames - 1 })
    {
        const auto reference = cycleSpectrum (rowOf (*table, frame, 0) + 6, 2048);

        for (int level = 0; level < numWavetableLevels; ++level)
        {
            const int n = levelSize (level);
            const int limit = levelHarmonicLimits[level];
            const float* row = rowOf (*table, frame, level);

            for (int j = 0; j < 6; ++j)
            {
                ASSERT_EQ (row[j], row[n + j]) << "frame " << frame << " level " << level;
                ASSERT_EQ (row[n + 6 + j], row[6 + j]) << "frame " << frame << " level " << level;
            }

            const auto bins = cycleSpectrum (row + 6, n);
            double above = std::abs (bins[0]) / 2.0;
            for (int h = limit + 1; h <= n / 2; ++h)
                above = std::max (above, std::abs (bins[(std::size_t) h]));
            EXPECT_LT (above, 2e-5) << "frame " << frame << " level " << level;

            // The kept harmonics are those of the frame, unchanged.
            for (int h : { 1, limit })
                EXPECT_LT (std::abs (bins[(std::size_t) h] - reference[(std::size_t) h]), 2e-5)
                    << "frame " << frame << " level " << level << " h " << h;
        }
    }

    // Level 0 is the frame itself (generators leave no mean and nothing at 1024), so the
    // normalisation shows there: frame by frame, or one gain for the partial-series banks.
    double loudest = 0.0;
    for (int frame = 0; frame < frames; ++frame)
    {
        const float* cycle = rowOf (*table, frame, 0) + 6;
        const double peak = test::peakOf (cycle, 2048), rms = test::rmsOf (cycle, 2048);
        const double level = std::max (peak / 1.5, rms / 0.5);
        ASSERT_LE (level, 1.0 + 1e-4) << "frame " << frame;
        if (index < 69)
        {
            ASSERT_NEAR (level, 1.0, 1e-3) << "frame " << frame;
        }
        loudest = std::max (loudest, level);
    }
    EXPECT_NEAR (loudest, 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P (WavetableBank, EveryBank, ::testing::Range (0, numWavetables), bankName);

// Determinism on one or two banks of each family and the crossfaded ones: two builds in two
// separate banks give identical samples.
class RepresentativeBank : public ::testing::TestWithParam<int>
{
};

TEST_P (RepresentativeBank, BuildsIdenticallyTwice)
{
    const int index = GetParam();
    WavetableBank first, second;
    const auto* a = first.getOrBuild (index);
    const auto* b = second.getOrBuild (index);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (a->frames, b->frames);
    EXPECT_EQ (std::memcmp (a->samples, b->samples, (std::size_t) a->frames * 14548u * sizeof (float)), 0);
}

INSTANTIATE_TEST_SUITE_P (WavetableBank, RepresentativeBank,
                          ::testing::Values (1, 12, 16, 17, 21, 36, 47, 60, 62, 69, 72), bankName);
