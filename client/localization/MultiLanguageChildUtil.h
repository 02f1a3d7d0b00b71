// Shows, for each named group of per-language child objects, the child of the selected language
// (persistent "SelectLanguage", default "en") and hides the others; runs once when it starts.
//
// In templates: {"type": "MultiLanguageChildUtil", "fields": {"listData": [
//   {"name": "Logo", "langObjectData": [{"lang": "en", "targetObject": {"ref": "Logo/En"}},
//                                       {"lang": "pt", "targetObject": {"ref": "Logo/Pt"}}]}]}}
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class MultiLanguageChildUtil : public engine::Behaviour {
 public:
  struct LanguageObjectList {
    std::string lang;
    engine::Ref<engine::GameObject> targetObject;
  };
  struct ObjectList {
    std::string name;
    std::vector<LanguageObjectList> langObjectData;
  };
  // Entries are equal when their names are (ordinal); an absent entry hashes to 0.
  struct ObjectListComparer {
    bool operator()(const ObjectList* a, const ObjectList* b) const {
      if (!a || !b) return a == b;
      return a->name == b->name;
    }
    std::size_t operator()(const ObjectList* e) const { return e ? std::hash<std::string>{}(e->name) : 0; }
  };

  std::string TypeName() const override { return "MultiLanguageChildUtil"; }
  bool WantsUpdate() const override { return false; }

  std::vector<ObjectList> listData;
  std::vector<std::string> mCommonSupLang;
  std::vector<std::string> nameList;
  std::vector<std::string> allObjNameList;

  void Start() override { ChangeLanguageObject(); }
  void ChangeLanguageObject();
  // True when two entries of listData share a name.
  bool CheckDuplicated() const;

  static void RegisterType();
};

namespace engine {
template <>
struct FieldCodec<MultiLanguageChildUtil::LanguageObjectList> {
  static MultiLanguageChildUtil::LanguageObjectList Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected an object {lang, targetObject}");
    MultiLanguageChildUtil::LanguageObjectList out;
    if (auto it = j.find("lang"); it != j.end()) out.lang = FieldCodec<std::string>::Read(*it, r);
    if (auto it = j.find("targetObject"); it != j.end()) out.targetObject = FieldCodec<Ref<GameObject>>::Read(*it, r);
    return out;
  }
  static Json Write(const MultiLanguageChildUtil::LanguageObjectList& v, RefWriter& w) {
    return Json{{"lang", v.lang}, {"targetObject", FieldCodec<Ref<GameObject>>::Write(v.targetObject, w)}};
  }
};
template <>
struct FieldCodec<MultiLanguageChildUtil::ObjectList> {
  using Items = std::vector<MultiLanguageChildUtil::LanguageObjectList>;
  static MultiLanguageChildUtil::ObjectList Read(const Json& j, RefResolver& r) {
    if (!j.is_object()) throw FieldError("expected an object {name, langObjectData}");
    MultiLanguageChildUtil::ObjectList out;
    if (auto it = j.find("name"); it != j.end()) out.name = FieldCodec<std::string>::Read(*it, r);
    if (auto it = j.find("langObjectData"); it != j.end()) out.langObjectData = FieldCodec<Items>::Read(*it, r);
    return out;
  }
  static Json Write(const MultiLanguageChildUtil::ObjectList& v, RefWriter& w) {
    return Json{{"name", v.name}, {"langObjectData", FieldCodec<Items>::Write(v.langObjectData, w)}};
  }
};
}  // namespace engine
