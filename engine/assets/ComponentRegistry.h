// The table of component types by name: how to make one and how to read and write its fields
// as JSON. Template and scene files use it, cloning uses it, and the script binding can list it.
//
//   ComponentRegistry::Register<Spinner>("Spinner")
//       .FieldsFrom<Spinner>()                       // the type's field table (engine/core/FieldTable.h),
//                                                    //   which the script binding reads too
//       .Field("target", &Spinner::target)           // Ref<GameObject>: {"ref": "path/in/file"}
//       .TemplateOnly()                              //   (files only: scripts have no such field)
//       .Property<std::string>("label", &Spinner::label, &Spinner::set_label);
//
// Fields belong in the type's field table when scripts see them the same way; a field declared
// here directly is one whose file form differs from what scripts see under that name (anchors),
// or, marked TemplateOnly, one that scripts do not see at all.
//
// Field values in files: numbers, booleans and strings as themselves; Vector2/3 and Color as arrays
// ([x, y], [x, y, z], [r, g, b, a]); Vector4 as [x, y, z, w]; Rect as [x, y, w, h]; curves as arrays
// of keys [time, value, inTangent, outTangent]; enumerations as integers; lists as arrays;
// references as {"ref": "Child/Path"} (from the file's root; "" is the root itself) with an optional
// "component": "TypeName", or {"id": instanceId} for an object outside the file.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

using Json = nlohmann::json;

// Turns references of a file into objects (while loading) and objects into references (while saving).
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  virtual GameObject* Resolve(const Json& ref) = 0;
};
class RefWriter {
 public:
  virtual ~RefWriter() = default;
  virtual Json Write(GameObject* target) = 0;
};

struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T, class = void>
struct FieldCodec;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static T Read(const Json& j, RefResolver&) {
    if (!j.is_number()) throw FieldError("expected a number");
    return j.get<T>();
  }
  static Json Write(const T& v, RefWriter&) { return v; }
};
template <>
struct FieldCodec<bool> {
  static bool Read(const Json& j, RefResolver&) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<double>() != 0;
    throw FieldError("expected a boolean");
  }
  static Json Write(const bool& v, RefWriter&) { return v; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static T Read(const Json& j, RefResolver&) {
    if (!j.is_number_integer()) throw FieldError("expected an integer (enumeration)");
    return static_cast<T>(j.get<long long>());
  }
  static Json Write(const T& v, RefWriter&) { return static_cast<long long>(v); }
};
template <>
struct FieldCodec<std::string> {
  static std::string Read(const Json& j, RefResolver&) {
    if (!j.is_string()) throw FieldError("expected a string");
    return j.get<std::string>();
  }
  static Json Write(const std::string& v, RefWriter&) { return v; }
};

namespace detail {
inline std::vector<float> Floats(const Json& j, size_t min, size_t max) {
  if (!j.is_array() || j.size() < min || j.size() > max) throw FieldError("expected an array of numbers");
  std::vector<float> out;
  for (auto& e : j) {
    if (!e.is_number()) throw FieldError("expected an array of numbers");
    out.push_back(e.get<float>());
  }
  return out;
}
}  // namespace detail

template <>
struct FieldCodec<Vector2> {
  static Vector2 Read(const Json& j, RefResolver&) {
    auto f = detail::Floats(j, 2, 2);
    return {f[0], f[1]};
  }
  static Json Write(const Vector2& v, RefWriter&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vector3> {
  static Vector3 Read(const Json& j, RefResolver&) {
    auto f = detail::Floats(j, 2, 3);
    return {f[0], f[1], f.size() > 2 ? f[2] : 0.0f};
  }
  static Json Write(const Vector3& v, RefWriter&) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> {
  static Color Read(const Json& j, RefResolver&) {
    auto f = detail::Floats(j, 3, 4);
    return {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f};
  }
  static Json Write(const Color& v, RefWriter&) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldCodec<Rect> {
  static Rect Read(const Json& j, RefResolver&) {
    auto f = detail::Floats(j, 4, 4);
    return {f[0], f[1], f[2], f[3]};
  }
  static Json Write(const Rect& v, RefWriter&) { return Json::array({v.x, v.y, v.width, v.height}); }
};
template <>
struct FieldCodec<Vector4> {
  static Vector4 Read(const Json& j, RefResolver&) {
    auto f = detail::Floats(j, 4, 4);
    return {f[0], f[1], f[2], f[3]};
  }
  static Json Write(const Vector4& v, RefWriter&) { return Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<AnimationCurve> {
  static AnimationCurve Read(const Json& j, RefResolver&) {
    if (!j.is_array()) throw FieldError("expected an array of keys");
    std::vector<Keyframe> keys;
    for (auto& k : j) {
      auto f = detail::Floats(k, 2, 4);
      keys.push_back({f[0], f[1], f.size() > 2 ? f[2] : 0.0f, f.size() > 3 ? f[3] : 0.0f});
    }
    return AnimationCurve(std::move(keys));
  }
  static Json Write(const AnimationCurve& c, RefWriter&) {
    Json a = Json::array();
    for (auto& k : c.keys()) a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return a;
  }
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static std::vector<T> Read(const Json& j, RefResolver& r) {
    if (!j.is_array()) throw FieldError("expected an array");
    std::vector<T> out;
    for (auto& e : j) out.push_back(FieldCodec<T>::Read(e, r));
    return out;
  }
  static Json Write(const std::vector<T>& v, RefWriter& w) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::Write(e, w));
    return a;
  }
};
template <>
struct FieldCodec<Ref<GameObject>> {
  static Ref<GameObject> Read(const Json& j, RefResolver& r) {
    if (j.is_null()) return {};
    GameObject* go = r.Resolve(j);
    if (!go) throw FieldError("reference to a missing object: " + j.dump());
    return go;
  }
  static Json Write(const Ref<GameObject>& v, RefWriter& w) { return v ? w.Write(v.get()) : Json(); }
};
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static Ref<C> Read(const Json& j, RefResolver& r) {
    if (j.is_null()) return {};
    GameObject* go = r.Resolve(j);
    if (!go) throw FieldError("reference to a missing object: " + j.dump());
    C* c = nullptr;
    if (j.is_object() && j.contains("component") && j["component"].is_string()) {
      c = dynamic_cast<C*>(go->GetComponentByName(j["component"].get<std::string>()));
    } else {
      c = go->GetComponent<C>();
    }
    if (!c) throw FieldError("the referenced object has no such component: " + j.dump());
    return c;
  }
  static Json Write(const Ref<C>& v, RefWriter& w) {
    if (!v) return Json();
    Json j = w.Write(v->gameObject());
    j["component"] = v->TypeName();
    return j;
  }
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, RefResolver&)> set;
  std::function<Json(const Component&, RefWriter&)> get;
  // Whether scripts see a field of this name on the type's bound class (false: files only).
  bool scripts = true;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;  // in registration order; a derived type repeats its base's fields
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

class ComponentRegistry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentType& t) : t_(t) {}
    // A data member of T or of one of its bases.
    template <class V, class B>
    Builder& Field(std::string name, V B::*member) {
      static_assert(std::is_base_of_v<B, T>, "the member must belong to the type or a base of it");
      t_.fields.push_back(FieldInfo{
          std::move(name),
          [member](Component& c, const Json& j, RefResolver& r) {
            static_cast<T&>(c).*member = FieldCodec<V>::Read(j, r);
          },
          [member](const Component& c, RefWriter& w) {
            return FieldCodec<V>::Write(static_cast<const T&>(c).*member, w);
          }});
      return *this;
    }
    template <class V, class Getter, class Setter>
    Builder& Property(std::string name, Getter getter, Setter setter) {
      t_.fields.push_back(FieldInfo{
          std::move(name),
          [setter](Component& c, const Json& j, RefResolver& r) {
            std::invoke(setter, static_cast<T&>(c), FieldCodec<V>::Read(j, r));
          },
          [getter](const Component& c, RefWriter& w) {
            return FieldCodec<V>::Write(std::invoke(getter, static_cast<const T&>(c)), w);
          }});
      return *this;
    }
    // The fields of the field table of T or of one of its bases, in its order.
    template <class S = T>
    Builder& FieldsFrom() {
      static_assert(std::is_base_of_v<S, T>, "a field table of the type or of a base of it");
      TableFields fields{*this};
      FieldTable<S>::Visit(fields);
      return *this;
    }
    // Marks the field added last as one that only files have (scripts do not see it).
    Builder& TemplateOnly() {
      if (!t_.fields.empty()) t_.fields.back().scripts = false;
      return *this;
    }
    // Copies the fields of an already registered base type.
    Builder& Inherit(std::string_view baseName) {
      if (const ComponentType* b = ComponentRegistry::Find(baseName))
        t_.fields.insert(t_.fields.end(), b->fields.begin(), b->fields.end());
      return *this;
    }

   private:
    // What a field table calls, forwarded to the builder.
    struct TableFields {
      Builder& b;
      template <class V, class B>
      void Field(std::string name, V B::*member) {
        b.Field(std::move(name), member);
      }
      template <auto M>
      void Field(std::string name) {
        b.Field(std::move(name), M);
      }
      template <class V, class Getter, class Setter>
      void Property(std::string name, Getter getter, Setter setter) {
        b.template Property<V>(std::move(name), getter, setter);
      }
      template <class V, auto G, auto S>
      void Property(std::string name) {
        b.template Property<V>(std::move(name), G, S);
      }
    };
    ComponentType& t_;
  };

  // Registers (or re-registers) T under typeName; T must be default-constructible.
  template <class T>
  static Builder<T> Register(std::string typeName) {
    static_assert(std::is_base_of_v<Component, T>);
    ComponentType& t = Slot(typeName);
    t.name = typeName;
    t.type = typeid(T);
    t.make = [] { return std::unique_ptr<Component>(new T()); };
    t.fields.clear();
    return Builder<T>(t);
  }

  static const ComponentType* Find(std::string_view typeName);
  static const ComponentType* Find(const std::type_info& type);
  static std::vector<std::string> Names();

 private:
  static ComponentType& Slot(const std::string& name);
};

}  // namespace engine
