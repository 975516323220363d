/*
 * Compares two sounds by their indices for sorting, using the chosen column first and the name on
 * a tie.
 */
#include "ui/browser/SoundOrder.h"

namespace vantorel
{
bool SoundOrder::operator() (int a, int b) const
{
    const auto& x = (*sounds)[(size_t) a];
    const auto& y = (*sounds)[(size_t) b];
    int d = 0;

    switch (column)
    {
        case 0: d = x.name.compareIgnoreCase (y.name); break;
        case 1: d = x.category.compareIgnoreCase (y.category); break;
        case 2: d = x.author.compareIgnoreCase (y.author); break;
        case 3: d = x.rating - y.rating; break;
        default: break;
    }

    if (d == 0)
        d = x.name.compareIgnoreCase (y.name);

    // Equal sounds give false in both directions, as a sort requires.
    return ascending ? d < 0 : d > 0;
}
} // namespace vantorel
