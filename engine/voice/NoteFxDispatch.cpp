/*
 * Maps a coefficient block's type, and for drive and ruin its curve, to a kernel entry type
 * through one switch, visitNoteKernel, which the single-sample functions and the runner lookup
 * share. The per-sample route is processNoteFx for channel 0, then for channel 1, then
 * advanceNoteFx once, because the channels share state such as the write index. The block route
 * asks noteFxRunnerFor for a function pointer and then runs whole blocks without passing the
 * switch again.
 */
#include "engine/voice/NoteFxKernels.h"

#include <type_traits>

// Picks the per-note kernel of a type: once per block for the bank's runners, per call for the
// single-sample entry points.

namespace vantorel
{
namespace
{
void passThrough (const NoteFxCoefficients&, NoteFxState&, float*, float*, int) noexcept {}

// The argument handed to visit is an empty tag: callers use only its type, so each case compiles
// its own kernel. The return type is deduced from all the returns together, so visit must give the
// same type for every entry.
template <typename Visit>
auto visitNoteKernel (const NoteFxCoefficients& k, Visit&& visit) noexcept
{
    using namespace notefx;
    switch (k.type)
    {
        case fxDrive:
            switch (k.curve)
            {
                case 1: return visit (Drive<1> {});
                case 2: return visit (Drive<2> {});
                case 3: return visit (Drive<3> {});
                case 4: return visit (Drive<4> {});
                // A curve outside 1 to 4 falls back to curve 0.
                default: return visit (Drive<0> {});
            }
        case fxCrush: return visit (Crush {});
        case fxRuin:
            switch (k.curve)
            {
                case RuinKernel::fuzz: return visit (Ruin<RuinKernel::fuzz> {});
                case RuinKernel::rectify: return visit (Ruin<RuinKernel::rectify> {});
                default: return visit (Ruin<RuinKernel::fold> {});
            }
        case fxRing: return visit (Ring {});
        case fxReson:
        case fxVowel: return visit (Reson {});
        case fxShift: return visit (Shift {});
        case fxString: return visit (String {});
        case fxSub: return visit (Sub {});
        case fxPunch: return visit (Punch {});
        case fxDrift: return visit (Drift {});
        // The type of nullptr marks "no kernel"; the visitors test for it and leave the signal as
        // it is.
        default: return visit (nullptr);
    }
}
} // namespace

float quantiseToBits (float x, int bits) noexcept
{
    return CrushKernel::quantise (x, bits);
}

float ruinShape (int mode, float v) noexcept
{
    return RuinKernel::shape (mode, v);
}

float processNoteFx (const NoteFxCoefficients& k, NoteFxState& st, int c, float x) noexcept
{
    return visitNoteKernel (k,
                            [&] (auto entry) noexcept
                            {
                                using Entry = decltype (entry);
                                if constexpr (std::is_same_v<Entry, std::nullptr_t>)
                                    return x;
                                else
                                    return notefx::sampleOf<Entry> (k, st, c, x);
                            });
}

void advanceNoteFx (const NoteFxCoefficients& k, NoteFxState& st) noexcept
{
    visitNoteKernel (k,
                     [&] (auto entry) noexcept
                     {
                         using Entry = decltype (entry);
                         if constexpr (! std::is_same_v<Entry, std::nullptr_t>)
                             notefx::advanceOf<Entry> (k, st);
                     });
}

NoteFxRunner noteFxRunnerFor (const NoteFxCoefficients& k) noexcept
{
    // The pointer reflects the type and curve at this moment, so a change of either needs a new
    // lookup.
    return visitNoteKernel (k,
                            [] (auto entry) noexcept -> NoteFxRunner
                            {
                                using Entry = decltype (entry);
                                if constexpr (std::is_same_v<Entry, std::nullptr_t>)
                                    return passThrough;
                                else
                                    return notefx::runBlock<Entry>;
                            });
}
} // namespace vantorel
