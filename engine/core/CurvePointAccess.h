#pragma once

#include "engine/core/CurvePoint.h"

// Field-wise relaxed atomic access to points in published arrays, so a reader on another
// thread never sees a torn field while a writer republishes the array.

namespace vantorel
{
template <typename T> inline T loadRelaxed (const T& field) noexcept
{
    T value;
    __atomic_load (&field, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T> inline void storeRelaxed (T& field, T value) noexcept
{
    __atomic_store (&field, &value, __ATOMIC_RELAXED);
}

inline CurvePoint loadPointRelaxed (const CurvePoint& source) noexcept
{
    CurvePoint p;
    p.x = loadRelaxed (source.x);
    p.y = loadRelaxed (source.y);
    p.curve = loadRelaxed (source.curve);
    p.slot = loadRelaxed (source.slot);
    return p;
}

inline void storePointRelaxed (CurvePoint& target, const CurvePoint& value) noexcept
{
    storeRelaxed (target.x, value.x);
    storeRelaxed (target.y, value.y);
    storeRelaxed (target.curve, value.curve);
    storeRelaxed (target.slot, value.slot);
}
} // namespace vantorel
