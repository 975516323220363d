#include "engine/modulation/ModulationRouter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// One block of global modulation: the compile check and the per-sample evaluation of N global
// routes, half from per-sample LFOs and half from block-constant macros, with curved shapes on
// every fourth route. "recompile" also rebuilds the route lists in every block; "amount change"
// moves one route's depth before every block, as a drag in the editor does, on a global route
// (second argument 0) or on a key-tracker route to a voice destination (1).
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
void computeModulationBlockAfterAmountChange (benchmark::State& state)
{
    ModulationRig rig ((int) state.range (0));
    const bool voiceRoute = state.range (1) != 0;
    const int source = voiceRoute ? vantorel::srcTrack1 : vantorel::srcMacro1 + 7;
    const int destination = voiceRoute ? vantorel::modDestinationIndex ("filter1-cutoff") : vantorel::modDestinationIndex ("level");
    rig.matrix->setRouteAmount (vantorel::srcTrack1, vantorel::modDestinationIndex ("filter1-res"), 0.2f);
    rig.runBlock();

    float amount = 0.5f;
    for (auto _ : state)
    {
        amount = amount > 0.6f ? 0.5f : amount + 0.01f;
        rig.matrix->setRouteAmount (source, destination, amount);
        rig.runBlock();
        benchmark::ClobberMemory();
    }
    state.counters["routes"] = (double) rig.router->getGlobalRouteCount();
    state.counters["full_compiles"] = (double) rig.router->getFullCompileCount();
}
} // namespace

BENCHMARK (computeModulationBlock)->Arg (0)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (computeModulationBlockWithRecompile)->Arg (0)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (computeModulationBlockAfterAmountChange)
    ->Args ({ 0, 0 })
    ->Args ({ 64, 0 })
    ->Args ({ 500, 0 })
    ->Args ({ 64, 1 })
    ->Unit (benchmark::kMicrosecond);
