#include "ui/toolkit/DeviceTransform.h"

#include <cmath>

namespace vantorel
{
namespace
{
// The framework keeps the transform in the renderer's saved state; a member pointer named
// through a derived class reads it.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform transformOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        const auto stack = &RendererState::stack;
        return (renderer.*stack)->transform.getTransform();
    }
};

bool whole (float v) noexcept
{
    return std::isfinite (v) && v == std::round (v);
}
} // namespace

std::optional<juce::AffineTransform> deviceTransform (juce::Graphics& g)
{
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return RendererState::transformOf (*renderer);
    return std::nullopt;
}

bool isWholeScaleAndOffset (const juce::AffineTransform& t) noexcept
{
    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 == t.mat11 && t.mat00 >= 1.0f && whole (t.mat00) &&
           whole (t.mat02) && whole (t.mat12);
}
} // namespace vantorel
