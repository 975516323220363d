#include "ui/modulators/CurveModel.h"

#include "engine/core/EnvelopeTimes.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
float timeToParameterValue (float seconds, bool synced, double bpm) noexcept
{
    if (! synced)
    {
        if (seconds <= 0.0f)
            return 0.0f;
        const auto t = std::clamp (seconds, 0.0005f, 100.0f);
        return std::clamp ((float) (std::log (t / 0.0005) / std::log (199999.98)), 0.0f, 1.0f);
    }

    const auto tempo = std::max (1.0, bpm);
    const auto time = std::max (1.0e-6, (double) seconds);
    int best = 0;
    double bestDistance = 0.0;
    for (int row = 0; row < numSyncDivisions; ++row)
    {
        const auto rowSeconds = std::max (1.0e-6, syncDivisions[row].beats * 60.0 / tempo);
        const auto distance = std::abs (std::log (rowSeconds / time));
        if (row == 0 || distance < bestDistance)
        {
            best = row;
            bestDistance = distance;
        }
    }
    return ((float) (numSyncDivisions - 1 - best) + 0.5f) / (float) numSyncDivisions;
}

float curveToValue (float curve) noexcept
{
    if (curve <= -100.0f)
        return 0.0f;
    const auto v = curve >= 0.0f ? 0.5f * curve + 0.5f : 0.49f * curve + 0.5f;
    return std::clamp (v, 0.0f, 1.0f);
}

int countPointsAtX (const CurvePoints& list, float x, int skip) noexcept
{
    int count = 0;
    for (int i = 0; i < (int) list.size(); ++i)
        if (i != skip && std::abs (list[(size_t) i].x - x) < 0.005f)
            ++count;
    return count;
}

int pointsAllowedAtX (float x) noexcept
{
    return (x <= 0.0f || x >= 1.0f) ? 1 : 2;
}

void moveCurveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows)
{
    if (node < 0 || node >= (int) list.size())
        return;

    auto& point = list[(size_t) node];
    point.y = target.y;
    point.slot = target.slot;

    const auto rowHeight = 1.0f / (float) std::max (rows, 1) - 1.0e-4f;
    const auto gapTo = [&] (const CurvePoint& neighbour)
    {
        if (std::abs (neighbour.y - target.y) < rowHeight)
            return 0.005f;
        return countPointsAtX (list, neighbour.x, node) < pointsAllowedAtX (neighbour.x) ? 0.0f : 0.005f;
    };

    auto lo = node > 0 ? list[(size_t) node - 1].x + gapTo (list[(size_t) node - 1]) : 0.0f;
    auto hi = node + 1 < (int) list.size() ? list[(size_t) node + 1].x - gapTo (list[(size_t) node + 1]) : 1.0f;
    if (lo > hi)
        std::swap (lo, hi);

    auto x = target.x;
    if (x < lo || x > hi)
    {
        if (snap)
        {
            const auto c = (float) std::max (columns, 1);
            x = x < lo ? std::ceil (c * lo) / c : std::floor (c * hi) / c;
            if (x < lo || x > hi)
                x = std::clamp (point.x, lo, hi);
        }
        else
        {
            x = std::clamp (x, lo, hi);
        }
    }
    point.x = x;
}

float levelToCanvasY (float level, float top, float height) noexcept
{
    return top + height * 0.5f - (2.0f * level - 1.0f) * 0.42f * height;
}

float canvasYToLevel (float y, float top, float height) noexcept
{
    return std::clamp ((top + height * 0.5f - y) / std::max (1.0f, 0.84f * height) + 0.5f, 0.0f, 1.0f);
}

juce::String formatProportionX (float x)
{
    return juce::String (std::clamp (x, 0.0f, 1.0f) * 100.0f, 1);
}

bool parseProportionX (const juce::String& text, float& x)
{
    const auto number = text.trim().removeCharacters ("%");
    if (number.isEmpty() || ! number.containsOnly ("0123456789.+-eE"))
        return false;
    x = std::clamp (number.getFloatValue() / 100.0f, 0.0f, 1.0f);
    return true;
}

float stepProportionX (float x, int steps) noexcept
{
    return std::clamp (x + 0.005f * (float) steps, 0.0f, 1.0f);
}

float readParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float fallback)
{
    if (auto* parameter = parameters.getParameter (id))
        return parameter->getValue();
    return fallback;
}

float parameterValue (const juce::RangedAudioParameter* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->getValue() : fallback;
}

void writeParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    const auto clamped = std::clamp (value, 0.0f, 1.0f);
    if (std::abs (clamped - parameter->getValue()) > 1.0e-5f)
        parameter->setValueNotifyingHost (clamped);
}
} // namespace vantorel
