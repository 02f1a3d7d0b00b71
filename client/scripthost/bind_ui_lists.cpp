// The large lists' and the animation widgets' classes in the global table: ScrollViewAnimController,
// UIContainer, FrameAnimPlayer, TargetTrace, CrashLiner and RealTimeAnimation, and the template
// components scripts meet on screens: UIGridForLargeList, UIScrollViewForLargeList, SkeletonWidget,
// SkeletonRendererWidgetClip, SkeletonAnimList (with the members of their toolkit bases), and the
// engine's LineRenderer in "engine". Registered after the toolkit, whose classes are their bases.
#include <memory>
#include <string>

#include "client/scripthost/LuaBinds.h"
#include "client/ui/CrashLiner.h"
#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/ScrollViewAnimController.h"
#include "client/ui/SkeletonAnimList.h"
#include "client/ui/SkeletonRendererWidgetClip.h"
#include "client/ui/SkeletonWidget.h"
#include "client/ui/TargetTrace.h"
#include "client/ui/UIContainer.h"
#include "client/ui/UIGridForLargeList.h"
#include "client/ui/UIScrollViewForLargeList.h"
#include "engine/anim/RealTimeAnimation.h"
#include "engine/render/LineRenderer.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Stack.h"

namespace luabind {
namespace {
// FrameAnimPlayer.ConfigText takes a text asset or the description's text itself.
struct ConfigTextArg {
  std::shared_ptr<engine::TextAsset> asset;
};
}  // namespace
}  // namespace luabind

namespace engine::lua {
template <>
struct Stack<luabind::ConfigTextArg> {
  static bool Is(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING || Stack<std::shared_ptr<engine::TextAsset>>::Is(L, idx);
  }
  static luabind::ConfigTextArg Get(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      return {std::make_shared<engine::TextAsset>("ConfigText", std::string(s, n))};
    }
    return {Stack<std::shared_ptr<engine::TextAsset>>::Get(L, idx)};
  }
};
}  // namespace engine::lua

namespace luabind {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// A script table as UIContainer fills it; the table stays at its absolute stack index while filled.
class LuaContainerTable final : public ContainerTable {
 public:
  LuaContainerTable(lua_State* L, int index) : L_(L), index_(index) {}
  void SetAt(int k, engine::Object* v) override {
    Push(v);
    lua_rawseti(L_, index_, k);
  }
  void SetNamed(const std::string& name, engine::Object* v) override {
    lua_pushlstring(L_, name.data(), name.size());
    Push(v);
    lua_rawset(L_, index_);
  }
  std::unique_ptr<ContainerTable> NewAt(int k) override {
    lua_newtable(L_);
    lua_pushvalue(L_, -1);
    lua_rawseti(L_, index_, k);
    return Child();
  }
  std::unique_ptr<ContainerTable> NewNamed(const std::string& name) override {
    lua_newtable(L_);
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushvalue(L_, -2);
    lua_rawset(L_, index_);
    return Child();
  }
  // The sub-table made last is on the top of the stack; it is popped when its filler goes.
  ~LuaContainerTable() override {
    if (owns_) lua_pop(L_, 1);
  }

 private:
  std::unique_ptr<ContainerTable> Child() {
    lua_checkstack(L_, 8);
    auto t = std::make_unique<LuaContainerTable>(L_, lua_gettop(L_));
    t->owns_ = true;
    return t;
  }
  void Push(engine::Object* v) {
    if (v)
      engine::lua::Stack<engine::Object*>::Push(L_, v);
    else
      lua_pushnil(L_);
  }
  lua_State* L_;
  int index_;
  bool owns_ = false;
};

// UIContainer.FillProperty(tbl): tbl.gameObject names the object whose container fills tbl; also
// container:FillProperty(tbl) and UIContainer.FillProperty(go, tbl).
int FillProperty(lua_State* L) {
  int top = lua_gettop(L);
  int tbl = 0;
  GameObject* go = nullptr;
  for (int i = 1; i <= top; ++i) {
    if (lua_type(L, i) == LUA_TTABLE) {
      tbl = i;
      break;
    }
  }
  if (!tbl) return luaL_error(L, "invalid arguments to method: UIContainer.FillProperty");
  // UIContainer.FillProperty(go, tbl); container:FillProperty(tbl) goes by tbl.gameObject as the static form
  if (tbl > 1 && engine::lua::Stack<GameObject*>::Is(L, 1)) go = engine::lua::Stack<GameObject*>::Get(L, 1);
  if (!go) {
    lua_getfield(L, tbl, "gameObject");
    if (engine::lua::Stack<GameObject*>::Is(L, -1)) go = engine::lua::Stack<GameObject*>::Get(L, -1);
    lua_pop(L, 1);
  }
  if (!go) return 0;  // not a scene object: nothing happens
  LuaContainerTable table(L, tbl);
  UIContainer::FillProperty(go, table);
  return 0;
}

}  // namespace

void RegisterUiLists(engine::lua::Binder& b) {
  b.Class<UIGridForLargeList, engine::ui::Grid>("UIGridForLargeList")
      // g.cullContent: boolean; g:CullContent(): culls every item now
      .Field("cullContent", &UIGridForLargeList::cullContent)
      .Method("CullContent", &UIGridForLargeList::CullContent);
  // The scroll view's members (its bounds count switched-off items)
  b.Class<UIScrollViewForLargeList, engine::ui::ScrollView>("UIScrollViewForLargeList");
  b.Class<SkeletonWidget, engine::ui::Widget>("SkeletonWidget")
      // w.IsTempMat: boolean (the skeleton draws with temporary copies of its materials)
      .Property("IsTempMat", &SkeletonWidget::IsTempMat, &SkeletonWidget::SetIsTempMat);
  b.Class<SkeletonRendererWidgetClip, engine::Behaviour>("SkeletonRendererWidgetClip")
      // c.IsClip: boolean (clip the skeleton by its panels)
      .Property("IsClip", &SkeletonRendererWidgetClip::IsClip, &SkeletonRendererWidgetClip::SetIsClip);
  b.Class<SkeletonAnimList, engine::Behaviour>("SkeletonAnimList");
  b.BeginNamespace("engine");
  b.Class<engine::LineRenderer, engine::Renderer>("LineRenderer")
      // line.startWidth, line.endWidth: number; line.useWorldSpace: boolean; line.positionCount: number
      .Field("startWidth", &engine::LineRenderer::startWidth)
      .Field("endWidth", &engine::LineRenderer::endWidth)
      .Field("startColor", &engine::LineRenderer::startColor)
      .Field("endColor", &engine::LineRenderer::endColor)
      .Field("useWorldSpace", &engine::LineRenderer::useWorldSpace)
      .Property("positionCount", &engine::LineRenderer::positionCount, &engine::LineRenderer::set_positionCount)
      // line:GetPosition(i) -> Vector3; line:SetPosition(i, v)
      .Method("GetPosition", &engine::LineRenderer::GetPosition)
      .Method("SetPosition", &engine::LineRenderer::SetPosition);
  b.EndNamespace();

  b.Class<ScrollViewAnimController, engine::Behaviour>("ScrollViewAnimController")
      // c:Reset(): finishes what runs and plays the entrance again from the next frame
      .Method("Reset", &ScrollViewAnimController::Reset)
      // c.animGap, c.animDuration: seconds; c.isTweenPos, c.isTweenAlpha: boolean
      .Field("animGap", &ScrollViewAnimController::animGap)
      .Field("animDuration", &ScrollViewAnimController::animDuration)
      .Field("isTweenPos", &ScrollViewAnimController::isTweenPos)
      .Field("isTweenAlpha", &ScrollViewAnimController::isTweenAlpha);

  b.Class<UIContainer, engine::Behaviour>("UIContainer")
      // UIContainer.FillProperty(tbl): the container of tbl.gameObject into tbl (nothing unless
      // that is a scene object with a container); UIContainer.FillProperty(go, tbl) names it directly
      .RawStatic("FillProperty", &FillProperty);

  b.Class<FrameAnimPlayer, engine::Behaviour>("FrameAnimPlayer")
      // p:Play(): from frame 0 after StartDelay (before loading has finished: once loaded)
      .Method("Play", [](FrameAnimPlayer& p) { p.Play(); })
      // p.AnimationName: text ("FrameEffect/" + name is the atlas template); p.StartDelay: seconds;
      // p.IsAutoPlay: boolean
      .Field("AnimationName", &FrameAnimPlayer::AnimationName)
      .Field("StartDelay", &FrameAnimPlayer::StartDelay)
      .Field("IsAutoPlay", &FrameAnimPlayer::IsAutoPlay)
      // p.ConfigText: TextAsset or nil; set it to a TextAsset or to the description's text
      .Property(
          "ConfigText", [](FrameAnimPlayer& p) { return p.ConfigText; },
          [](FrameAnimPlayer& p, ConfigTextArg a) { p.ConfigText = std::move(a.asset); })
      // p.onFinish: System.Action_GameObject (fn(go)), run once at the end of a play
      .Field("onFinish", &FrameAnimPlayer::onFinish);

  b.Class<TargetTrace, engine::Behaviour>("TargetTrace")
      // t:Trace(startTF, targetTF, isAutoDestroy)
      .Method("Trace", [](TargetTrace& t, engine::Transform* s, engine::Transform* a, bool d) { t.Trace(s, a, d); })
      // t.startSpeed, aSpeed, minNotifyDis, minDestroyDis, minAngleFactor, heightFactor: number
      .Field("startSpeed", &TargetTrace::startSpeed)
      .Field("aSpeed", &TargetTrace::aSpeed)
      .Field("minNotifyDis", &TargetTrace::minNotifyDis)
      .Field("minDestroyDis", &TargetTrace::minDestroyDis)
      .Field("minAngleFactor", &TargetTrace::minAngleFactor)
      .Field("heightFactor", &TargetTrace::heightFactor)
      // t.onFinish: System.Action_int (fn(code): 1 on arrival, 0 at the end)
      .Field("onFinish", &TargetTrace::onFinish);

  b.Class<CrashLiner, engine::Behaviour>("CrashLiner")
      // l:AddListPoint(x, y); l:ClearLinerData(); l:ReRenderLiner()
      .Method("AddListPoint", &CrashLiner::AddListPoint)
      .Method("ClearLinerData", &CrashLiner::ClearLinerData)
      .Method("ReRenderLiner", &CrashLiner::ReRenderLiner)
      // l:GenerateListPoint(sPoint, ePoint): Vector3 (or Vector2) points
      .Method("GenerateListPoint", [](CrashLiner& l, Vector3 s, Vector3 e) { l.GenerateListPoint(s, e); });

  using engine::anim::RealTimeAnimation;
  b.Class<RealTimeAnimation, engine::Behaviour>("RealTimeAnimation")
      // r.time: seconds of real time counted while the game is paused
      .Field("time", &RealTimeAnimation::time)
      // r.mAnim: the Animation it keeps moving (the object's when not set)
      .Field("mAnim", &RealTimeAnimation::mAnim);
}

}  // namespace luabind
