/*
 * Makes the two-source instances of gainInVoiceLanes, whose static_assert admits only fully
 * filtered jobs.
 */
#include "engine/voice/SteadySourceRoutesLanes.h"

#if VANTOREL_WIDE_BUILD
namespace vantorel::steadyRoutes
{
VANTOREL_STEADY_ROUTES_LANES (2, allFiltered)
VANTOREL_STEADY_ROUTES_LANES (2, allFilteredFully)
} // namespace vantorel::steadyRoutes
#endif
