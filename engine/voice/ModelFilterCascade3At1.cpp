#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of three stages at the base rate, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels3At1 = shapeRow<3, 1>();
} // namespace vantorel::modelcascade
