#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of four stages oversampled twice. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels4At2 = filtercascade::shapeRow<4, 2>();
} // namespace vantorel
