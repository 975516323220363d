#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of one stage oversampled four times, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels1At4 = shapeRow<1, 4>();
} // namespace vantorel::modelcascade
