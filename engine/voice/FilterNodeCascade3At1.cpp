#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of three stages at the sample rate. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels3At1 = filtercascade::shapeRow<3, 1>();
} // namespace vantorel
