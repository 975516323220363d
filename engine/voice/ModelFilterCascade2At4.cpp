#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of two stages oversampled four times, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels2At4 = shapeRow<2, 4>();
} // namespace vantorel::modelcascade
