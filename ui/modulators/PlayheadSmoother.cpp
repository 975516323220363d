/*
 * Extrapolates between changes of a polled value: each change sets a new speed, and later calls
 * add that speed times the elapsed time.
 */
#include "ui/modulators/PlayheadSmoother.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vantorel
{
float PlayheadSmoother::update (float value, int newKey, bool cyclic)
{
    return updateAt (value, newKey, cyclic, juce::Time::getMillisecondCounterHiRes());
}

float PlayheadSmoother::updateAt (float value, int newKey, bool cyclic, double now)
{
    if (newKey == key && value >= 0.0f && lastValue >= 0.0f)
    {
        if (value != lastValue)
        {
            float delta = value - lastValue;
            // Wraps the step into 0..1, so 0.95 to 0.05 counts as 0.1 forwards. A cyclic value is
            // therefore taken to run forwards only.
            if (cyclic)
                delta -= std::floor (delta);
            const double dt = now - lastTime;
            if (dt > 0.5 && dt < 250.0)
            {
                interval = dt;
                speed = (float) (delta / dt);
            }
            else
                speed = 0.0f;
            lastValue = value;
            lastTime = now;
        }
        // After a step from 0.1 to 0.2 in 10 ms, this gives 0.24 after 4 ms and holds 0.3 from 10
        // ms on.
        const float prediction = lastValue + speed * (float) std::min (interval, now - lastTime);
        return cyclic ? prediction - std::floor (prediction) : std::clamp (prediction, 0.0f, 1.0f);
    }

    if (value != lastValue || newKey != key)
        lastTime = now;
    lastValue = value;
    key = newKey;
    speed = 0.0f;
    // Negative values pass through unsmoothed and unclamped.
    return value;
}

bool stepFade (float& fade, bool on)
{
    const float target = on ? 1.0f : 0.0f;
    if (std::abs (fade - target) <= 0.0005f)
    {
        fade = target;
        return false;
    }
    fade = std::clamp (fade + (target > fade ? 0.16f : -0.16f), 0.0f, 1.0f);
    return true;
}
} // namespace vantorel
