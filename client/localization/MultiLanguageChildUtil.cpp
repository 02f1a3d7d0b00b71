/*
 * Switches each group of child objects to the stored language, independently of the other groups.
 */
#include "client/localization/MultiLanguageChildUtil.h"

#include <unordered_set>

#include "client/base/PersistentDataMgr.h"
#include "client/localization/MultiLanguageUtil.h"

void MultiLanguageChildUtil::ChangeLanguageObject() {
  const std::string language =
      PersistentDataMgr::GetString(MultiLanguageUtil::SELECT_LANGUAGE_KEY, MultiLanguageUtil::DEFAULT_LANGUAGE);
  for (auto& entry : listData) {
    // Everything is hidden before anything is shown; in a single pass, an object listed under
    // several languages could be hidden again by a later entry.
    for (auto& item : entry.langObjectData)
      if (engine::GameObject* target = item.targetObject.get(); target && target->activeSelf()) target->SetActive(false);
    for (auto& item : entry.langObjectData) {
      engine::GameObject* target = item.targetObject.get();
      // The first entry with a live object wins. A group without one for this language stays
      // hidden.
      if (target && item.lang == language) {
        target->SetActive(true);
        break;
      }
    }
  }
}

bool MultiLanguageChildUtil::CheckDuplicated() const {
  std::unordered_set<const ObjectList*, ObjectListComparer, ObjectListComparer> seen;
  for (auto& entry : listData)
    if (!seen.insert(&entry).second) return true;
  return false;
}

void MultiLanguageChildUtil::RegisterType() {
  // Files only: the per-language object lists are content; scripts switch languages through
  // MultiLanguageUtil.
  engine::ComponentRegistry::Register<MultiLanguageChildUtil>("MultiLanguageChildUtil")
      .Field("listData", &MultiLanguageChildUtil::listData)
      .TemplateOnly();
}
