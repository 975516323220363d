#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of three stages oversampled twice, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels3At2 = shapeRow<3, 2>();
} // namespace vantorel::modelcascade
