#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/Oversampling.h"

namespace vantorel
{
// One saturator on both channels at a factor fixed by the caller. Unoversampled, a mono signal
// evaluates the curve once for both (adaa::pair); oversampled, each channel runs its own chain.
template <int Factor, typename Curve>
VANTOREL_ALWAYS_INLINE void runSaturatorPair (OversampledShaper& a, OversampledShaper& b, float& left, float& right,
                                              const Curve& curve) noexcept
{
    if constexpr (Factor == 1)
        adaa::pair (curve, left, right, a.saturator, b.saturator);
    else
    {
        left = a.template runAt<Factor> (left, curve);
        right = b.template runAt<Factor> (right, curve);
    }
}
} // namespace vantorel
