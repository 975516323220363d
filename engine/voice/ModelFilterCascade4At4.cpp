#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of four stages oversampled four times, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels4At4 = shapeRow<4, 4>();
} // namespace vantorel::modelcascade
