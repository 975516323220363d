/*
 * Expands the steady-route macro with argument 1, in wide builds only.
 */
#include "engine/voice/SteadySourceRoutesTogether.h"

#if VANTOREL_WIDE_BUILD
namespace vantorel::steadyRoutes
{
VANTOREL_STEADY_ROUTES_TOGETHER (1)
} // namespace vantorel::steadyRoutes
#endif
