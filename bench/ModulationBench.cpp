#include "engine/modulation/ModulationRouter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// One block of global modulation: the compile check and the per-sample evaluation of N global
// routes, half from per-sample LFOs and half from block-constant macros, with curved shapes on
// every fourth route. "recompile" also rebuilds the route lists in every block.
namespace
{
constexpr int blockSize = 256;

struct ModulationRig
{
    std::unique_ptr<vantorel::ModulationMatrix> matrix = std::make_unique<vantorel::ModulationMatrix>();
    std::unique_ptr<vantorel::ModulationRouter> router =
        std::make_unique<vantorel::ModulationRouter> (*matrix);
    std::vector<std::vector<float>> lfoSamples;
    vantorel::ModSourceBlock sources;
    std::array<bool, vantorel::numGlobalLfos> voiceLfos {};

    explicit ModulationRig (int routes)
    {
        router->prepare (blockSize);

        // Effect-slot parameters of slots on the mix are global destinations.
        for (int r = 0; r < routes; ++r)
        {
            const int source = r % 2 == 0 ? 4 + (r / 2) % 6 : 15 + (r / 2) % 8;
            const int destination = vantorel::firstFxDestination + r;
            matrix->setRouteAmount (source, destination, 0.3f);
            if (r % 4 == 0)
                matrix->cell (source, destination).curve.store (0.7f);
        }

        lfoSamples.assign (6, std::vector<float> (blockSize));
        for (int l = 0; l < 6; ++l)
        {
            for (int s = 0; s < blockSize; ++s)
                lfoSamples[(size_t) l][(size_t) s] = std::sin (0.01f * (float) (s + 37 * l));
            sources.perSample[4 + l] = lfoSamples[(size_t) l].data();
        }
        for (int m = 0; m < 8; ++m)
            sources.value[15 + m] = 0.1f * (float) m;

        runBlock(); // the first compile
    }

    void runBlock()
    {
        router->compileModRoutes (0, voiceLfos);
        router->computeModulation (sources, blockSize);
    }
};

void computeModulationBlock (benchmark::State& state)
{
    ModulationRig rig ((int) state.range (0));
    for (auto _ : state)
    {
        rig.runBlock();
        benchmark::ClobberMemory();
    }
    state.counters["routes"] = (double) rig.router->getGlobalRouteCount();
    state.counters["per_sample"] =
        benchmark::Counter ((double) blockSize * (double) state.iterations(),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void computeModulationBlockWithRecompile (benchmark::State& state)
{
    ModulationRig rig ((int) state.range (0));
    for (auto _ : state)
    {
        rig.matrix->bumpMatrixRevision();
        rig.runBlock();
        benchmark::ClobberMemory();
    }
    state.counters["routes"] = (double) rig.router->getGlobalRouteCount();
}
} // namespace

BENCHMARK (computeModulationBlock)->Arg (0)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (computeModulationBlockWithRecompile)->Arg (0)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
