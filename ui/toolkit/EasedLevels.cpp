/*
 * Stores one eased value per component and key. level records the target, starts the timer if the
 * value has some way to go and returns the current value; advanceTo moves the values and repaints
 * their components. The timer stops after a step in which nothing moved.
 */
#include "ui/toolkit/EasedLevels.h"

#include "ui/toolkit/FrameTimer.h"

#include <cmath>

namespace vantorel::ease
{
Levels* activeLevels = nullptr;

namespace
{
bool awayFromTarget (float current, float target)
{
    // The tolerance is 0.2 % of the target but at least 0.002: a target of 0.5 gives 0.002, one of
    // 100 gives 0.2.
    return std::abs (current - target) > juce::jmax (std::abs (target), 1.0f) * 0.002f;
}
} // namespace

Levels::Levels()
{
    activeLevels = this;
}

Levels::~Levels()
{
    stopTimer();

    // A later instance may have taken the pointer, which must then stay.
    if (activeLevels == this)
        activeLevels = nullptr;
}

void Levels::startAtFrameRate()
{
    const auto fps = FrameTimer::framesPerSecond();

    if (fps < 1)
        stopTimer();
    else
        startTimer (1000 / fps);
}

float Levels::level (juce::Component& component, double target, float timeConstant, int key, float start)
{
    auto& entry = levels[{&component, key}];
    const auto goal = (float)target;

    // A new level, or one whose component died and whose address came back.
    if (entry.component.get() != &component)
    {
        entry.component = &component;
        entry.current = std::isnan (start) ? goal : start;
    }

    entry.target = goal;
    entry.timeConstant = timeConstant;

    if (timeConstant <= 0.0f)
        entry.current = goal;

    if (awayFromTarget (entry.current, entry.target) && !isTimerRunning())
    {
        // Without this the first step would count the time the timer stood idle.
        lastTickMs = juce::Time::getMillisecondCounterHiRes();
        startAtFrameRate();
    }

    return entry.current;
}

void Levels::timerCallback()
{
    advanceTo (juce::Time::getMillisecondCounterHiRes());
}

void Levels::advanceTo (double now)
{
    const auto dt = (float)juce::jlimit (0.0, 0.1, (now - lastTickMs) * 0.001);
    lastTickMs = now;

    if (levels.empty())
    {
        stopTimer();
        return;
    }

    bool moved = false;

    for (auto it = levels.begin(); it != levels.end();)
    {
        auto& entry = it->second;
        auto* component = entry.component.get();

        if (component == nullptr)
        {
            it = levels.erase (it);
            continue;
        }

        if (awayFromTarget (entry.current, entry.target))
        {
            // The default constant of 0.14 s gives a tau of 0.046 s, so a 16 ms step covers about
            // 29 % of the remaining way. The floor avoids a division by zero when the constant is
            // 0.
            const auto tau = juce::jmax (0.33f * entry.timeConstant, 0.004f);
            entry.current += (entry.target - entry.current) * (1.0f - std::exp (-dt / tau));

            if (!awayFromTarget (entry.current, entry.target))
                entry.current = entry.target;

            component->repaint();
            moved = true;
        }

        ++it;
    }

    // The step on which a value arrives still counts as movement, so the timer stops one step
    // later.
    if (!moved)
        stopTimer();
}

float level (juce::Component& component, double target, float timeConstant, int key, float start)
{
    if (activeLevels == nullptr)
        return (float)target;

    return activeLevels->level (component, target, timeConstant, key, start);
}
} // namespace vantorel::ease
