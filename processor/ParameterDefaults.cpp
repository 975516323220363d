#include "processor/ParameterDefaults.h"

#include <cstring>

namespace vantorel
{
namespace
{
// Linear scan on purpose: lookups run only while parameters are built or reset, and a
// first-match rule keeps the behaviour obvious.
template <typename Row, size_t numRows, typename Value>
Value firstMatch (const Row (&rows)[numRows], const char* id, Value fallback) noexcept
{
    if (id == nullptr)
        return fallback;

    for (const auto& row : rows)
        if (row.id != nullptr && std::strcmp (row.id, id) == 0)
            return row.value;

    return fallback;
}
} // namespace

float defaultValueFor (const char* id) noexcept
{
    return firstMatch (floatDefaults, id, 0.5f);
}

bool defaultSwitchFor (const char* id) noexcept
{
    return firstMatch (switchDefaults, id, false);
}

const std::set<juce::String>& continuousCutoffIds()
{
    static const std::set<juce::String> ids{"filter2-cutoff", "filter3-cutoff", "filter4-cutoff"};
    return ids;
}

const std::set<juce::String>& panParameterIds()
{
    static const std::set<juce::String> ids{
        "osc1-route-pan",  "noise-route-pan",  "osc2-route-pan", "noise2-route-pan",
        "osc3-route-pan",  "noise3-route-pan", "sub-route-pan",  "filter1-out-pan",
        "filter2-out-pan", "filter3-out-pan",  "fx-lane-a-pan",  "fx-lane-b-pan",
    };
    return ids;
}

const std::set<juce::String>& filterKeyIds()
{
    static const std::set<juce::String> ids{"filter-key", "filter2-key", "filter3-key"};
    return ids;
}

const std::map<juce::String, float>& centSpanById()
{
    static const std::map<juce::String, float> spans{{"sub-tune", 50.0f}};
    return spans;
}

const std::map<juce::String, float>& octaveSpanById()
{
    static const std::map<juce::String, float> spans{{"vel-filter", 3.0f}};
    return spans;
}

namespace
{
// Build the id tables during static initialisation, so they exist before any processor does.
struct IdTablesAtStartup
{
    IdTablesAtStartup()
    {
        continuousCutoffIds();
        panParameterIds();
        filterKeyIds();
        centSpanById();
        octaveSpanById();
    }
};

const IdTablesAtStartup idTablesAtStartup;
} // namespace
} // namespace vantorel
