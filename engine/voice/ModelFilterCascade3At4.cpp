#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of three stages oversampled four times, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels3At4 = shapeRow<3, 4>();
} // namespace vantorel::modelcascade
