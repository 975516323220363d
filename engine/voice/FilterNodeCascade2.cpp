#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of two stages: each stage count compiles on its own, in parallel with the others.

namespace vantorel
{
const CascadeKernelRow cascadeKernels2 = filtercascade::factorRows<2>();
} // namespace vantorel
