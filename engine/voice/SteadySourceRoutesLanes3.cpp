/*
 * Makes the three-source instances of gainInVoiceLanes, five for each pre-filter case.
 */
#include "engine/voice/SteadySourceRoutesLanes.h"

#if VANTOREL_WIDE_BUILD
namespace vantorel::steadyRoutes
{
VANTOREL_STEADY_ROUTES_LANES (3, allFiltered)
VANTOREL_STEADY_ROUTES_LANES (3, allFilteredFully)
} // namespace vantorel::steadyRoutes
#endif
