#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of one stage at the base rate, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels1At1 = shapeRow<1, 1>();
} // namespace vantorel::modelcascade
