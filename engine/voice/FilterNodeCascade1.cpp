#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of one stage: each stage count compiles on its own, in parallel with the others.

namespace vantorel
{
const CascadeKernelRow cascadeKernels1 = filtercascade::factorRows<1>();
} // namespace vantorel
