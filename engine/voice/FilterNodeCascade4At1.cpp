#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of four stages at the sample rate. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels4At1 = filtercascade::shapeRow<4, 1>();
} // namespace vantorel
