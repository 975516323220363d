#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of four stages oversampled four times. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels4At4 = filtercascade::shapeRow<4, 4>();
} // namespace vantorel
