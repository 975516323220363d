#include "processor/ParameterDefaults.h"

#include <string_view>
#include <unordered_map>

namespace vantorel
{
namespace
{
// The value of the first row with each id: a parameter layout asks for about a thousand
// defaults, and a scan of the tables for each was a noticeable part of every start.
template <typename Value>
class FirstMatchIndex
{
public:
    template <typename Row, size_t numRows>
    explicit FirstMatchIndex (const Row (&rows)[numRows])
    {
        byId.reserve (numRows);
        for (const auto& row : rows)
            if (row.id != nullptr)
                byId.emplace (row.id, row.value); // keeps the first row of an id
    }

    Value find (const char* id, Value fallback) const noexcept
    {
        if (id == nullptr)
            return fallback;
        const auto found = byId.find (std::string_view (id));
        return found != byId.end() ? found->second : fallback;
    }

private:
    std::unordered_map<std::string_view, Value> byId;
};

const FirstMatchIndex<float>& floatDefaultIndex()
{
    static const FirstMatchIndex<float> index (floatDefaults);
    return index;
}

const FirstMatchIndex<bool>& switchDefaultIndex()
{
    static const FirstMatchIndex<bool> index (switchDefaults);
    return index;
}
} // namespace

float defaultValueFor (const char* id) noexcept
{
    return floatDefaultIndex().find (id, 0.5f);
}

bool defaultSwitchFor (const char* id) noexcept
{
    return switchDefaultIndex().find (id, false);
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
        floatDefaultIndex();
        switchDefaultIndex();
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
