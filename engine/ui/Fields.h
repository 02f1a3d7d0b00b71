// Toolkit enumerations in template files: a field of such a type reads either its integer value
// or its name ("pivot": "TopLeft" or "pivot": 0) and is written back as its name.
//
//   UI_ENUM_NAMES(engine::ui::Pivot, "TopLeft", "Top", ...)   (at global scope, names in value order)
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/assets/ComponentRegistry.h"

namespace engine::ui::detail {

// Converts between an enumeration and its JSON form using only the position in names. Entry i must
// therefore be the name of value i, counting from 0 without gaps.
template <class E, size_t N>
struct EnumNameCodec {
  static E Read(const std::array<const char*, N>& names, const Json& j) {
    if (j.is_number_integer()) {
      long long v = j.get<long long>();
      // Both ends are tested before the cast, so an accepted integer has a name: with three names
      // 0 to 2 pass, while -1 and 3 throw.
      if (v < 0 || v >= static_cast<long long>(N)) throw FieldError("enumeration value out of range: " + j.dump());
      return static_cast<E>(v);
    }
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // The match is exact, including case, and the first equal name wins, so a repeated name
      // reads back as the lower value.
      for (size_t i = 0; i < N; ++i)
        if (s == names[i]) return static_cast<E>(i);
      throw FieldError("unknown enumeration name: " + s);
    }
    // Reached by null, booleans, objects, arrays and also numbers stored as floating point, so 1.0
    // is refused where 1 is accepted.
    throw FieldError("expected an enumeration name or integer");
  }
  static Json Write(const std::array<const char*, N>& names, E v) {
    auto i = static_cast<size_t>(v);
    // A value beyond the names is written as its integer, so saving does not fail or index past
    // the array.
    return i < N ? Json(names[i]) : Json(static_cast<long long>(i));
  }
};

// The name of an enumeration value (for dumps and messages); "" when out of range.
template <class E>
struct EnumNames;

}  // namespace engine::ui::detail

// Use it at global scope, since it opens the engine namespaces itself, and before anything needs
// the codec of Type, because a specialization must come before its first use. The array takes its
// length from the arguments, so a name left out in the middle shifts the later ones to wrong
// values. For Grid::Arrangement, "CellSnap" is third and so stands for 2.
#define UI_ENUM_NAMES(Type, ...)                                                                         \
  namespace engine::ui::detail {                                                                         \
  template <>                                                                                            \
  struct EnumNames<Type> {                                                                               \
    static constexpr std::array names{__VA_ARGS__};                                                      \
    static std::string_view Of(Type v) {                                                                 \
      auto i = static_cast<size_t>(v);                                                                   \
      return i < names.size() ? std::string_view(names[i]) : std::string_view();                        \
    }                                                                                                    \
  };                                                                                                     \
  }                                                                                                      \
  namespace engine {                                                                                     \
  template <>                                                                                            \
  struct FieldCodec<Type> {                                                                              \
    using Names = ui::detail::EnumNames<Type>;                                                           \
    static Type Read(const Json& j, RefResolver&) {                                                      \
      return ui::detail::EnumNameCodec<Type, Names::names.size()>::Read(Names::names, j);                \
    }                                                                                                    \
    static Json Write(const Type& v, RefWriter&) {                                                       \
      return ui::detail::EnumNameCodec<Type, Names::names.size()>::Write(Names::names, v);               \
    }                                                                                                    \
  };                                                                                                     \
  }
