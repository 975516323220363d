#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of four stages: each stage count compiles on its own, in parallel with the others.

namespace vantorel
{
const CascadeKernelRow cascadeKernels4 = filtercascade::factorRows<4>();
} // namespace vantorel
