#pragma once

// Turns a value published once per audio block into smooth frame-rate motion: between updates
// it runs on at the last measured speed, never more than one update interval ahead. A key
// change (another segment, another LFO) starts it again from the published value.

namespace vantorel
{
struct PlayheadSmoother
{
    float lastValue = -1.0f;
    double lastTime = 0.0; // ms
    double interval = 0.0; // ms between the last two accepted updates
    float speed = 0.0f;    // per ms
    int key = -1;

    float update (float value, int newKey, bool cyclic);
    // The same at a given time in milliseconds (the high-resolution counter in update).
    float updateAt (float value, int newKey, bool cyclic, double nowMs);
};

// Moves fade 0.16 towards 1 (on) or 0; false once it has arrived.
bool stepFade (float& fade, bool on);
} // namespace vantorel
