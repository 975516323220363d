#include "engine/voice/ModelFilterCascade.h"

// The model filter's cascades of one stage oversampled twice, compiled apart from the other stage
// counts and factors: together they took minutes in one file.

namespace vantorel::modelcascade
{
const ShapeRow kernels1At2 = shapeRow<1, 2>();
} // namespace vantorel::modelcascade
