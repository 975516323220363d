#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of two stages oversampled twice. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels2At2 = filtercascade::shapeRow<2, 2>();
} // namespace vantorel
