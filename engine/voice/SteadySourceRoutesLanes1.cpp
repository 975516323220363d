/*
 * Makes the one-source instances of gainInVoiceLanes, in wide builds only.
 */
#include "engine/voice/SteadySourceRoutesLanes.h"

#if VANTOREL_WIDE_BUILD
namespace vantorel::steadyRoutes
{
VANTOREL_STEADY_ROUTES_LANES (1, allFiltered)
VANTOREL_STEADY_ROUTES_LANES (1, allFilteredFully)
} // namespace vantorel::steadyRoutes
#endif
