#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vantorel
{
// One node of the library's folder tree: one path component and its subfolders in display order.
struct PatchFolder
{
    juce::String name;
    std::vector<PatchFolder> children;
};
} // namespace vantorel
