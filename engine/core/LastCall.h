#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>

namespace vantorel
{
// The last result of a pure function with the arguments it came from: called again with the
// same bits it returns the kept result, so a block whose settings did not move skips the pow or
// exp behind them and still gives the same bits. Arguments are compared as stored (-0 and +0
// differ), so a kept result is one the function gave for exactly these inputs.
template <typename Result, typename... Args>
class LastCall
{
    static_assert ((std::is_trivially_copyable_v<Args> && ...), "arguments are compared as stored");

public:
    template <typename Function>
    Result operator() (Function&& function, Args... args) noexcept
    {
        if (! (known && std::apply ([&] (const Args&... kept) { return (same (kept, args) && ...); }, last)))
        {
            result = function (args...);
            last = std::tuple<Args...> { args... };
            known = true;
        }
        return result;
    }

private:
    template <typename T>
    static bool same (const T& a, const T& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

    std::tuple<Args...> last {};
    Result result {};
    bool known = false;
};
} // namespace vantorel
