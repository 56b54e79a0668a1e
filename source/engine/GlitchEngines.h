#pragma once

#include "GlitchEngineList.h"
#include "StretcherEngine.h"
#include "StutterEngine.h"
#include "TransformEngines.h"

#include <cstddef>
#include <tuple>
#include <utility>

namespace korrin
{

namespace detail
{
template <typename Tuple> struct DropFirst;

template <typename First, typename... Rest> struct DropFirst<std::tuple<First, Rest...>>
{
    using type = std::tuple<Rest...>;
};

template <typename E, typename Tuple> struct IndexIn;

template <typename E, typename... T> struct IndexIn<E, std::tuple<T...>>
{
    static constexpr int value = []
    {
        constexpr bool matches[] = { std::is_same_v<E, T>... };
        for (int i = 0; i < (int) sizeof...(T); ++i)
            if (matches[i])
                return i;
        return -1;
    }();
};

#define KORRIN_ENGINE_TYPE(type, name, letter) , type
using EngineTuple = typename DropFirst<std::tuple<void KORRIN_GLITCH_ENGINES (KORRIN_ENGINE_TYPE)>>::type;
#undef KORRIN_ENGINE_TYPE
} // namespace detail

/** Engine E's number: its place in the engine list, the `mode` value that selects it. */
template <typename E> inline constexpr int engineIndex = detail::IndexIn<E, detail::EngineTuple>::value;

// The engines' numbers under the names the tests and tools use.
inline constexpr int stutterEngine = engineIndex<StutterEngine>;
inline constexpr int crushEngine = engineIndex<CrushEngine>;
inline constexpr int modulatorEngine = engineIndex<ModulatorEngine>;
inline constexpr int gaterEngine = engineIndex<GaterEngine>;
inline constexpr int stretcherEngine = engineIndex<StretcherEngine>;
inline constexpr int scatterEngine = engineIndex<ScatterEngine>;

/** One of each engine, in the list's order, and one dispatch by number. */
class GlitchEngines
{
public:
    static constexpr int count = (int) std::tuple_size_v<detail::EngineTuple>;
    static_assert (count == numEngines);

    template <typename E> E& get() noexcept { return std::get<E> (engines); }

    /** Calls f (engine) for every engine. */
    template <typename F> void forEach (F&& f) noexcept
    {
        std::apply ([&f] (auto&... engine) { (f (engine), ...); }, engines);
    }

    /** Calls f (engine) for engine number `index` (none for a number out of range). */
    template <typename F> void visit (int index, F&& f) noexcept { visitAt (index, f, std::make_index_sequence<count>{}); }

private:
    template <typename F, std::size_t... I> void visitAt (int index, F& f, std::index_sequence<I...>) noexcept
    {
        ((index == (int) I ? f (std::get<I> (engines)) : void()), ...);
    }

    detail::EngineTuple engines;
};

} // namespace korrin
