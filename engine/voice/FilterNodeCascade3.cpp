#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of three stages: each stage count compiles on its own, in parallel with the others.

namespace vantorel
{
const CascadeKernelRow cascadeKernels3 = filtercascade::factorRows<3>();
} // namespace vantorel
