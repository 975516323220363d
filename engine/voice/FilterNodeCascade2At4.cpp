#include "engine/voice/FilterNodeCascadeRows.h"

// The cascades of two stages oversampled four times. Each stage count and oversampling factor compiles on its
// own, in parallel with the others: together they took minutes in one file.

namespace vantorel
{
const CascadeKernelRow cascadeKernels2At4 = filtercascade::shapeRow<2, 4>();
} // namespace vantorel
