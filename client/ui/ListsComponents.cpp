/*
 * Ties component names and field names, as templates write them, to the C++ classes and members.
 * Some classes are described here field by field, while others bring their own RegisterType. The
 * codec at the top turns the entries of SkeletonAnimList's list from JSON into structs and back.
 * The name strings are part of the data format, so renaming one breaks the templates that use it.
 */
#include "client/ui/ListsComponents.h"

#include "client/ui/CrashLiner.h"
#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/ScrollViewAnimController.h"
#include "client/ui/ScrollViewItemAnim.h"
#include "client/ui/SkeletonAnimList.h"
#include "client/ui/SkeletonRendererWidgetClip.h"
#include "client/ui/SkeletonWidget.h"
#include "client/ui/TargetTrace.h"
#include "client/ui/UIContainer.h"
#include "client/ui/UIGridForLargeList.h"
#include "client/ui/UIScrollViewForLargeList.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/FieldTables.h"

namespace engine {
// Must stand before the registration of SkeletonAnimList below, because a specialisation has to be
// declared before its first use.
template <>
struct FieldCodec<SkeletonAnimData> {
  static SkeletonAnimData Read(const Json& j, RefResolver&) {
    // The order of the tests matters: a key may be looked up in a const JSON object only once it
    // is known to exist.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw FieldError("an entry needs a name");
    SkeletonAnimData d;
    d.name = j["name"].get<std::string>();
    // An absent delay or loop keeps the struct's default, but one of the wrong type is an error. A
    // whole number such as 1 passes as a delay, while 1 for loop is refused.
    if (auto it = j.find("delay"); it != j.end()) {
      if (!it->is_number()) throw FieldError("an entry's delay is not a number");
      d.delay = it->get<float>();
    }
    if (auto it = j.find("loop"); it != j.end()) {
      if (!it->is_boolean()) throw FieldError("an entry's loop is not a boolean");
      d.loop = it->get<bool>();
    }
    return d;
  }
  static Json Write(const SkeletonAnimData& d, RefWriter&) { return Json{{"name", d.name}, {"delay", d.delay}, {"loop", d.loop}}; }
};
}  // namespace engine

void RegisterListsComponents() {
  using engine::ComponentRegistry;
  engine::LineRenderer::RegisterType();
  ComponentRegistry::Register<UIGridForLargeList>("UIGridForLargeList")
      .FieldsFrom<engine::ui::WidgetContainer>()
      .FieldsFrom<engine::ui::Grid>()
      .Field("cullContent", &UIGridForLargeList::cullContent);
  ComponentRegistry::Register<UIScrollViewForLargeList>("UIScrollViewForLargeList").FieldsFrom<engine::ui::ScrollView>();
  ComponentRegistry::Register<ScrollViewAnimController>("ScrollViewAnimController")
      .Field("animGap", &ScrollViewAnimController::animGap)
      .Field("animDuration", &ScrollViewAnimController::animDuration)
      .Field("isTweenPos", &ScrollViewAnimController::isTweenPos)
      .Field("isTweenAlpha", &ScrollViewAnimController::isTweenAlpha);
  ComponentRegistry::Register<ScrollViewItemAnim>("ScrollViewItemAnim");
  UIContainer::RegisterType();
  ComponentRegistry::Register<SkeletonWidget>("SkeletonWidget").Inherit("UIWidget");
  // IsClip is registered with its getter and setter, so setting it from a template runs SetIsClip
  // instead of writing a member.
  ComponentRegistry::Register<SkeletonRendererWidgetClip>("SkeletonRendererWidgetClip")
      .Property<bool>("IsClip", &SkeletonRendererWidgetClip::IsClip, &SkeletonRendererWidgetClip::SetIsClip);
  ComponentRegistry::Register<SkeletonAnimList>("SkeletonAnimList").Field("list", &SkeletonAnimList::list)
      .TemplateOnly();
  FrameAnimPlayer::RegisterType();
  ComponentRegistry::Register<TargetTrace>("TargetTrace")
      .Field("startSpeed", &TargetTrace::startSpeed)
      .Field("aSpeed", &TargetTrace::aSpeed)
      .Field("minNotifyDis", &TargetTrace::minNotifyDis)
      .Field("minDestroyDis", &TargetTrace::minDestroyDis)
      .Field("minAngleFactor", &TargetTrace::minAngleFactor)
      .Field("heightFactor", &TargetTrace::heightFactor);
  ComponentRegistry::Register<CrashLiner>("CrashLiner").Field("lineRenderer", &CrashLiner::lineRenderer).TemplateOnly();
}
