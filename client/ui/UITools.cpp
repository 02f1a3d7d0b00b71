/*
 * Holds static helpers that find, place, tint and animate screen objects and bind their events to
 * script ids. For a binding, AddEvtArg takes a UIEventHandle, files an EvtData under its id in
 * UIEventHandleMap, and AttachEventSource hooks a callback to the source the event name asks for.
 * DelEvtArg undoes this with the stored detach function and leaves the handle disabled for reuse,
 * so the map entry, the enabled flag and the source's list have to change together. The helpers
 * that walk a subtree accept a null object, while the placement setters need a real one.
 */
#include "client/ui/UITools.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "client/ui/FrameAnimPlayer.h"
#include "client/ui/NumberLabelChange.h"
#include "client/ui/TargetTrace.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/assets/Template.h"
#include "engine/core/LayerMask.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/BasicSprite.h"
#include "engine/ui/Camera.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/EventListener.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Table.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Tools.h"
#include "engine/ui/TweenColor.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/Widget.h"

using engine::GameObject;
using engine::Ref;

namespace {

// Every widget on go and below it, inactive ones too.
std::vector<engine::ui::Widget*> SubtreeWidgets(GameObject* go) {
  return go ? go->GetComponentsInChildren<engine::ui::Widget>(true) : std::vector<engine::ui::Widget*>{};
}
// Compares the exact type name, so a widget that reports another name counts as no label. The
// tinting functions cast to Label on the strength of this test.
bool IsPlainLabel(const engine::ui::Widget* w) { return w->TypeName() == "UILabel"; }

// The binding's callback runs only while its handle lives.
template <class... A, class F>
auto WhileHandleLives(Ref<UIEventHandle> h, F f) {
  // Handle reference and callback are captured by value, so the result can sit in a source's list
  // long after this call; once the handle is gone, a call does nothing.
  return [h, f](A... a) {
    if (UIEventHandle* handle = h.get()) f(handle, a...);
  };
}

// Adds the callback to a list of the source component S on the object (found with `get`), and
// records how to take that very entry out again.
template <class S, class D, class Fn>
bool AttachToList(S* source, D S::*list, Fn fn, EvtData& data) {
  // A missing component ends here with data untouched, so there is no detach function to run
  // later.
  if (!source) return false;
  // The list comes as a pointer to member, which lets one template serve the delegate fields of
  // many component types. The returned number stands for this one callback and is what detach
  // needs.
  std::uint64_t entry = (source->*list).Add(std::move(fn));
  Ref<S> ref(source);
  data.evtDel = entry;
  // Keeps a Ref and not the raw pointer, because the source may be destroyed before the binding is
  // removed.
  data.detach = [ref, list, entry] {
    if (S* s = ref.get()) (s->*list).RemoveHandle(entry);
  };
  return true;
}

// For a list that belongs to no component. Detach captures the list by reference, so it has to
// outlive the binding, as a static one does.
template <class D, class Fn>
void AttachToGlobalList(D& list, Fn fn, EvtData& data) {
  std::uint64_t entry = list.Add(std::move(fn));
  data.evtDel = entry;
  data.detach = [&list, entry] { list.RemoveHandle(entry); };
}

// Attaches the callback the event name asks for; false when the object lacks the source.
bool AttachEventSource(GameObject* go, UIEventHandle* handle, const std::string& e, EvtData& data) {
  using namespace engine::ui;
  Ref<UIEventHandle> h(handle);
  // The adapters for argument shapes that several events share are built once here; events with a
  // shape of their own build theirs in place below.
  auto non = WhileHandleLives<>(h, [](UIEventHandle* u) { u->HandleNonCallBack(); });
  auto goCb = WhileHandleLives<GameObject*>(h, [](UIEventHandle* u, GameObject* g) { u->HandleGoCallBack(g); });
  auto boolCb = WhileHandleLives<GameObject*, bool>(h, [](UIEventHandle* u, GameObject* g, bool b) { u->HandleBoolCallBack(g, b); });
  auto vecCb = WhileHandleLives<GameObject*, engine::Vector2>(
      h, [](UIEventHandle* u, GameObject* g, engine::Vector2 v) { u->HandleVectorCallBack(g, v); });
  auto dirCb = WhileHandleLives<int>(h, [](UIEventHandle* u, int d) { u->HandleSpringDirectionCallBack(d); });

  // Names are compared exactly, case included: some begin with a small letter, such as onClick,
  // and others with a capital, such as OnClipMove.
  if (e == "onClick") return AttachToList(EventListener::Get(go), &EventListener::onClick, goCb, data);
  if (e == "onDoubleClick") return AttachToList(EventListener::Get(go), &EventListener::onDoubleClick, goCb, data);
  if (e == "onHover") return AttachToList(EventListener::Get(go), &EventListener::onHover, boolCb, data);
  if (e == "onPress") return AttachToList(EventListener::Get(go), &EventListener::onPress, boolCb, data);
  if (e == "onSelect") return AttachToList(EventListener::Get(go), &EventListener::onSelect, boolCb, data);
  if (e == "onTooltip") return AttachToList(EventListener::Get(go), &EventListener::onTooltip, boolCb, data);
  if (e == "onScroll")
    return AttachToList(EventListener::Get(go), &EventListener::onScroll,
                    WhileHandleLives<GameObject*, float>(h, [](UIEventHandle* u, GameObject* g, float f) { u->HandleFloatCallBack(g, f); }),
                    data);
  if (e == "onDragStart") return AttachToList(EventListener::Get(go), &EventListener::onDragStart, vecCb, data);
  if (e == "onDrag") return AttachToList(EventListener::Get(go), &EventListener::onDrag, vecCb, data);
  if (e == "onDragOver") return AttachToList(EventListener::Get(go), &EventListener::onDragOver, goCb, data);
  if (e == "onDragOut") return AttachToList(EventListener::Get(go), &EventListener::onDragOut, goCb, data);
  if (e == "onDragEnd") return AttachToList(EventListener::Get(go), &EventListener::onDragEnd, goCb, data);
  if (e == "onDrop")
    return AttachToList(EventListener::Get(go), &EventListener::onDrop,
                    WhileHandleLives<GameObject*, GameObject*>(
                        h, [](UIEventHandle* u, GameObject* g, GameObject* o) { u->HandleObjectCallBack(g, o); }),
                    data);
  if (e == "onKey")
    return AttachToList(EventListener::Get(go), &EventListener::onKey,
                    WhileHandleLives<GameObject*, const std::string&>(
                        h, [](UIEventHandle* u, GameObject* g, const std::string& k) { u->HandleKeyCodeCallBack(g, k); }),
                    data);
  if (e == "onSubmit") return AttachToList(go->GetComponent<InputField>(), &InputField::onSubmit, non, data);
  if (e == "onInputChange") return AttachToList(go->GetComponent<InputField>(), &InputField::onChange, non, data);
  if (e == "toggleOnChange") return AttachToList(go->GetComponent<Toggle>(), &Toggle::onChange, non, data);
  if (e == "onProgressBarChange") return AttachToList(go->GetComponent<ProgressBar>(), &ProgressBar::onChange, non, data);
  if (e == "onProgressBarDragFinish")
    return AttachToList(go->GetComponent<ProgressBar>(), &ProgressBar::onDragFinished, non, data);
  if (e == "onFinished") return AttachToList(go->GetComponent<Tweener>(), &Tweener::onFinished, non, data);
  if (e == "onCenter") return AttachToList(go->GetComponent<CenterOnChild>(), &CenterOnChild::onCenter, goCb, data);
  if (e == "CenterOnChildOnFinish")
    return AttachToList(go->GetComponent<CenterOnChild>(), &CenterOnChild::onFinished, non, data);
  if (e == "SpringPanelOnFinish") return AttachToList(go->GetComponent<SpringPanel>(), &SpringPanel::onFinished, non, data);
  if (e == "ScrollViewOnDragStarted")
    return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onDragStarted, non, data);
  if (e == "ScrollViewOnDragFinish")
    return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onDragFinished, non, data);
  if (e == "ScrollViewOnStoppedMoving")
    return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onStoppedMoving, non, data);
  if (e == "OnMomentumMove") return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onMomentumMove, non, data);
  if (e == "OnSpringDirectionNotification")
    return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onSpringDirection, dirCb, data);
  if (e == "OnContentGoToEnd")
    return AttachToList(go->GetComponent<ScrollView>(), &ScrollView::onContentGoToEnd, dirCb, data);
  if (e == "OnClipMove")
    return AttachToList(go->GetComponent<Panel>(), &Panel::onClipMove,
                    WhileHandleLives<Panel*>(h, [](UIEventHandle* u, Panel* p) { u->HandlePanelCallBack(p); }), data);
  // onReposition is declared in the base WidgetContainer, so the Table pointer is converted first;
  // otherwise the template would deduce two different source types and not compile. A null pointer
  // stays null through the cast and gives false.
  if (e == "OnTableReposition") return AttachToList(static_cast<WidgetContainer*>(go->GetComponent<Table>()), &WidgetContainer::onReposition, non, data);
  if (e == "OnScreenResize") {
    // The notification is static, so this event needs no component on the object.
    AttachToGlobalList(engine::ui::Camera::onScreenResize, non, data);
    return true;
  }
  if (e == "TweenOnStart" || e == "TweenOnUpdate" || e == "TweenOnComplete") {
    // The relay component is added when missing, so these three events can be bound on an object
    // that has none yet.
    TweenMotionEvent* motion = go->GetComponent<TweenMotionEvent>();
    if (!motion) motion = go->AddComponent<TweenMotionEvent>();
    auto list = e == "TweenOnStart"    ? &TweenMotionEvent::tweenOnStart
                : e == "TweenOnUpdate" ? &TweenMotionEvent::tweenOnUpdate
                                       : &TweenMotionEvent::tweenOnComplete;
    return AttachToList(motion, list, goCb, data);
  }
  if (e == "SkeletonAnimationComplete") {
    auto* skeleton = go->GetComponent<engine::anim::SkeletonAnimation>();
    if (!skeleton) return false;
    // Complete belongs to the animation state and not to the component, so AttachToList does not
    // fit and the detach function is built by hand. It asks the component for its state again at
    // removal. evtDel stays 0 for this event.
    std::uint64_t entry = skeleton->state()->Complete.Add(
        WhileHandleLives<std::shared_ptr<engine::anim::TrackEntry>>(h, [](UIEventHandle* u, std::shared_ptr<engine::anim::TrackEntry> t) {
          u->HandleSkeletonAnimationComplete(t);
        }));
    Ref<engine::anim::SkeletonAnimation> ref(skeleton);
    data.detach = [ref, entry] {
      if (auto* s = ref.get()) s->state()->Complete.RemoveHandle(entry);
    };
    return true;
  }
  // Looked up after the names above and before those below: a registered source can supply the
  // reel events or replace OnFrameAnimFinish and OnTraceAnimFinish, but cannot replace a name
  // already handled.
  if (auto source = UITools::extraEventSources.find(e); source != UITools::extraEventSources.end())
    return source->second(go, handle, data);
  if (e == "OnFrameAnimFinish") return AttachToList(go->GetComponent<FrameAnimPlayer>(), &FrameAnimPlayer::onFinished, goCb, data);
  if (e == "OnTraceAnimFinish")
    return AttachToList(go->GetComponent<TargetTrace>(), &TargetTrace::onTraced,
                        WhileHandleLives<int>(h, [](UIEventHandle* u, int n) { u->HandleIntCallBack(n); }), data);
  // The reel machine's events when its library has not put its sources in (a build without it).
  static const char* const kLater[] = {"SlotReelInit",   "ResetSlotsBoard", "StartDamping", "SlotSetSprite",
                                       "InstanceSymbol", "SlotReelEndSpin", "SlotSpinEnd"};
  // False here makes AddEvtArg log that nothing is attached, while a name unknown to the whole
  // function passes without a warning.
  for (const char* name : kLater)
    if (e == name) return false;
  return true;  // any other name attaches nothing and fires nothing
}

void ResetLocalPlacement(engine::Transform* t) {
  t->set_localPosition({0, 0, 0});
  t->set_localRotation(engine::Quaternion::identity());
  t->set_localScale({1, 1, 1});
}

}  // namespace

// ---- lookup ----

GameObject* UITools::GetChildObject(const std::string& name, GameObject* go) {
  if (!go) return nullptr;
  // Looks at direct children only; among children of the same name the first in order wins.
  for (engine::Transform* child : go->transform()->children())
    if (child->gameObject()->name() == name) return child->gameObject();
  return nullptr;
}

GameObject* UITools::GetGameObject(const std::string& path, GameObject* root) {
  // An empty path means root itself. Descend would instead search for a child with an empty name
  // and log an error.
  return path.empty() ? root : Descend(path, root);
}

GameObject* UITools::Descend(const std::string& path, GameObject* root) {
  GameObject* go = root;
  std::size_t start = 0;
  while (go) {
    // Cuts one name per turn. For "Top/Title" the slash is at 3, so "Top" is looked up first and
    // start becomes 4; the next search finds no slash, the rest "Title" is looked up, and the loop
    // ends.
    std::size_t slash = path.find('/', start);
    go = GetChildObject(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start), go);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Reached for a null root too, since the loop is then skipped.
  if (!go) Logger::Error("Cascade Name  \"" + path + "\"  is  an  invalid node path.");
  return go;
}

std::string UITools::GetGameObjectPath(GameObject* go, bool) {
  if (!go) return "";
  std::string path = go->name();
  // Climbs from the object and puts each parent's name in front, stopping at the first ancestor
  // that holds a Root or Camera, which stays out of the path. Title under Top under such a root
  // gives "Top/Title", a path that GetGameObject can follow from that root.
  for (engine::Transform* t = go->transform()->parent(); t; t = t->parent()) {
    GameObject* p = t->gameObject();
    if (p->GetComponent<engine::ui::Root>() || p->GetComponent<engine::ui::Camera>()) break;
    path = p->name() + "/" + path;
  }
  return path;
}

// ---- panels ----

std::vector<engine::ui::Panel*> UITools::GetPanelList(GameObject* go) {
  std::vector<engine::ui::Panel*> out;
  if (!go) return out;
  // The object's own panels come first, then those of each child's subtree in turn, so a parent's
  // panels stand before those below it.
  out = go->GetComponents<engine::ui::Panel>();
  for (engine::Transform* child : go->transform()->children()) {
    std::vector<engine::ui::Panel*> below = GetPanelList(child->gameObject());
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

int UITools::ChangePanelDepth(GameObject* go, int offset) {
  // Starting from 0 means the result is never negative: panels that end at -5 and -2 give 0, as
  // does a tree without panels.
  int largest = 0;
  for (engine::ui::Panel* p : GetPanelList(go)) {
    p->set_depth(p->depth() + offset);
    largest = std::max(largest, p->depth());
  }
  return largest;
}

int UITools::ChangePanelRenderQueue(GameObject* go, int mode) {
  using engine::ui::RenderQueue;
  // A mode other than 1 or 2 means Automatic. The return value is the number of the chosen queue
  // mode.
  RenderQueue q = mode == 1 ? RenderQueue::StartAt : mode == 2 ? RenderQueue::Explicit : RenderQueue::Automatic;
  for (engine::ui::Panel* p : GetPanelList(go)) p->renderQueue = q;
  return static_cast<int>(q);
}

// ---- event binding ----

int UITools::AddEvtArg(GameObject* go, const std::string& tag, const std::string& evtStr) {
  if (!go) {
    Logger::Warning("(UITools.AddEvtArg) the object is null, evtStr = " + evtStr);
    return 0;
  }
  UIEventHandle* handle = nullptr;
  // A disabled handle is one that DelEvtArg has released, so it is taken before a new component is
  // added. Repeated binding and unbinding therefore does not pile up components.
  for (UIEventHandle* h : go->GetComponents<UIEventHandle>())
    if (!h->enabled()) {
      handle = h;
      break;
    }
  if (!handle) handle = go->AddComponent<UIEventHandle>();
  int id = handle->EvtID();
  // An entry can remain under this id when the handle was disabled without DelEvtArg. Removing it
  // first detaches the old callback, which would otherwise keep firing under the same id beside
  // the new one.
  if (UIEventHandleMap.count(id)) {
    Logger::Warning("(UIToools.AddEvtArg)repeat id =" + tag + "!");
    DelEvtArg(id);
  }
  // Has to come after the DelEvtArg call above, which disables this same handle.
  handle->set_enabled(true);
  EvtData& data = UIEventHandleMap[id];
  data.evtHandle = handle;
  data.evtStr = evtStr;
  data.go = go;
  // A failed attach only warns. The entry stays and its id is returned, so DelEvtArg can still
  // release the handle later.
  if (!AttachEventSource(go, handle, evtStr, data))
    Logger::Warning("(UITools.AddEvtArg) " + go->name() + " has no source for the event " + evtStr +
                    "; nothing is attached");
  return id;
}

int UITools::AddEvtArg(GameObject* root, const std::string& path, const std::string& tag, const std::string& evtStr) {
  GameObject* go = root;
  // An empty path binds root itself. A result of 0 means there was no object to bind.
  if (!path.empty()) {
    go = GetGameObject(path, root);
    if (!go) {
      Logger::Warning("(UITools.AddEvtArg) the object was not found, path = " + path);
      return 0;
    }
  }
  return AddEvtArg(go, tag, evtStr);
}

void UITools::DelEvtArg(int id) {
  auto it = UIEventHandleMap.find(id);
  if (it == UIEventHandleMap.end()) return;
  // The entry is moved out and erased before anything else happens, so a call that comes back here
  // with the same id finds nothing and the binding is not detached twice.
  EvtData data = std::move(it->second);
  UIEventHandleMap.erase(it);
  if (UIEventHandle* handle = data.evtHandle.get(); handle && data.go.alive()) {
    // Disabling is what marks the handle as free for AddEvtArg.
    handle->set_enabled(false);
  } else {
    Logger::Log("(UITools.DelEvtArg) the uieventhandler is nulll! id = " + std::to_string(id));
  }
  // A source that outlived the handle (the screen-resize notification) still lets go of it.
  if (data.detach) data.detach();
}

void UITools::DelGameEvtArg(GameObject* go) {
  if (!go) return;
  // Enabled handles are the ones in use; a disabled one is skipped as already released.
  for (UIEventHandle* h : go->GetComponents<UIEventHandle>())
    if (h->enabled()) DelEvtArg(h->EvtID());
}

// ---- object tree ----

void UITools::ShowHide(GameObject* go, bool show) {
  if (go) engine::ui::Tools::SetActive(go, show);
}

GameObject* UITools::SetParentNoReset(GameObject* parent, GameObject* child) {
  if (!child) return nullptr;
  child->transform()->SetParent(parent ? parent->transform() : nullptr, true);
  // Without a parent there is no layer to take over, so the child keeps its own.
  if (parent) child->set_layer(parent->layer());
  return child;
}

GameObject* UITools::SetParent(GameObject* parent, GameObject* child) {
  if (!SetParentNoReset(parent, child)) return nullptr;
  // Done after the change of parent, because these values are relative to it: zero position, no
  // rotation, scale 1.
  ResetLocalPlacement(child->transform());
  return child;
}

void UITools::SetGameObjectName(engine::Object* obj, const std::string& name) {
  // dynamic_cast gives null for a null pointer as well, so both a missing object and one of
  // another kind end in the warning.
  if (auto* go = dynamic_cast<GameObject*>(obj))
    go->set_name(name);
  else
    Logger::Warning("(UITools.SetGameObjectName) the object is not a scene object");
}

void UITools::SetGameObjectLayer(GameObject* go, int layer) {
  if (!go) {
    Logger::Warning("SetGameObjectLayer go is null, layer = " + std::to_string(layer));
    return;
  }
  engine::ui::Tools::SetLayer(go, layer);
}

void UITools::SetGameObjectLayer(GameObject* go, const std::string& layerName) {
  int layer = engine::LayerMask::NameToLayer(layerName);
  // A negative index means the name is unknown; stopping here keeps it from being applied as a
  // layer number.
  if (layer < 0) {
    Logger::Warning("SetGameObjectLayer: no layer is named \"" + layerName + "\"");
    return;
  }
  SetGameObjectLayer(go, layer);
}

GameObject* UITools::CloneGameObject(GameObject* source, GameObject* parent, const std::string& name) {
  if (!source) return nullptr;
  GameObject* copy = engine::Instantiate(source, parent ? parent->transform() : nullptr);
  if (!copy) return nullptr;
  copy->set_name(name);
  // The source may be a switched-off pattern object, so the copy is switched on explicitly.
  copy->SetActive(true);
  // Only position and scale are reset under the new parent, not rotation, unlike in SetParent.
  // Without a parent none of the three is touched here.
  if (parent) {
    copy->transform()->set_localPosition({0, 0, 0});
    copy->transform()->set_localScale({1, 1, 1});
  }
  return copy;
}

void UITools::SetComponentEnable(engine::Component* c, bool enable) {
  // The enabled flag is set through Behaviour, so components of other kinds, and null, get the
  // warning.
  if (auto* b = dynamic_cast<engine::Behaviour*>(c)) {
    b->set_enabled(enable);
    return;
  }
  Logger::Warning(std::string("obj can not  set Enable ") + (enable ? "True" : "False"));
}

// ---- widgets ----

void UITools::SetAlphaVal(GameObject* go, float alpha) {
  // Gives each widget the same alpha, replacing what it had, so differences in alpha within the
  // subtree are lost.
  for (engine::ui::Widget* w : SubtreeWidgets(go)) w->set_alpha(alpha);
}

void UITools::SetWidgetDepth(GameObject* go, int depth) {
  auto* w = go ? go->GetComponent<engine::ui::Widget>() : nullptr;
  if (!w) {
    Logger::Warning("(UITools.SetWidgetDepth) the object has no widget");
    return;
  }
  w->set_depth(depth);
}

void UITools::AddWidgetDepth(GameObject* go, int add) {
  if (!go) {
    Logger::Warning("(UITools.AddWidgetDepth) the object is null");
    return;
  }
  // Adding the same number to each depth keeps the drawing order inside the subtree: 1 and 3 with
  // add 10 become 11 and 13.
  for (engine::ui::Widget* w : SubtreeWidgets(go)) w->set_depth(w->depth() + add);
}

void UITools::SetUIWidgetSize(GameObject* go, int width, int height) {
  // Resizes the widgets on the object itself and leaves its children alone; go must not be null.
  for (engine::ui::Widget* w : go->GetComponents<engine::ui::Widget>()) w->SetDimensions(width, height);
}

void UITools::WidgetSetFlip(GameObject* go, int flip) {
  // The number is clamped to 0 to 3 before the cast, so 7 becomes 3 and -1 becomes 0. An object
  // without a sprite is passed over.
  if (auto* s = go ? go->GetComponent<engine::ui::BasicSprite>() : nullptr)
    s->flip = static_cast<engine::ui::Flip>(std::clamp(flip, 0, 3));
}

// ---- tinting ----

void UITools::SetRootGrey(GameObject* go) {
  for (engine::ui::Widget* w : SubtreeWidgets(go)) {
    engine::Color c = w->color();
    if (IsPlainLabel(w)) {
      auto* label = static_cast<engine::ui::Label*>(w);
      // Outline or shadow effects and the gradient bring colours of their own, so they are
      // switched off for the label to look grey.
      label->effectStyle = engine::ui::Effect::None;
      label->applyGradient = false;
      // A weighted brightness whose weights add up to 1: white stays 1, and pure red becomes 0.299
      // in all three channels. Alpha is kept.
      float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      w->set_color({l, l, l, c.a});
    } else {
      // The former colour is overwritten and stored nowhere, which is why SetRootNorFromGrey can
      // only set white.
      w->set_color({0, 0, 1, c.a});
    }
  }
}

// Sets widgets other than plain labels to white with their alpha kept. Labels keep the grey, the
// missing effect and the missing gradient that SetRootGrey gave them.
void UITools::SetRootNorFromGrey(GameObject* go) {
  for (engine::ui::Widget* w : SubtreeWidgets(go))
    if (!IsPlainLabel(w)) w->set_color({1, 1, 1, w->color().a});
}

void UITools::SetRootDark(GameObject* go) {
  for (engine::ui::Widget* w : SubtreeWidgets(go)) {
    if (IsPlainLabel(w)) {
      auto* label = static_cast<engine::ui::Label*>(w);
      // Hiding the effect by its alpha leaves effectStyle alone, so SetRootNormal can bring the
      // effect back.
      label->effectColor.a = 0;
      label->applyGradient = false;
    }
    engine::Color c = w->color();
    w->set_color({0.6f * c.r, 0.6f * c.g, 0.6f * c.b, c.a});
  }
}

void UITools::SetRootNormal(GameObject* go) {
  for (engine::ui::Widget* w : SubtreeWidgets(go)) {
    if (IsPlainLabel(w)) {
      auto* label = static_cast<engine::ui::Label*>(w);
      // Sets full effect alpha and turns the gradient on, whatever the label had before it was
      // darkened.
      label->effectColor.a = 1;
      label->applyGradient = true;
    }
    engine::Color c = w->color();
    // Reverses the factor of SetRootDark: 0.3 goes back to 0.5, and the cap holds results at 1. It
    // fits only after one darkening, since an undimmed 0.5 would rise to about 0.83.
    w->set_color({std::min(c.r / 0.6f, 1.0f), std::min(c.g / 0.6f, 1.0f), std::min(c.b / 0.6f, 1.0f), c.a});
  }
}

void UITools::SetRootDarkFixed(GameObject* go) {
  // Heads for a fixed colour and does not multiply the current one, so repeated calls do not
  // darken further, and SetRootNorFixed leads back to white from any state.
  if (go) engine::ui::TweenColor::Begin(go, 1.0f, {0.6f, 0.6f, 0.6f, 1});
}

void UITools::SetRootNorFixed(GameObject* go) {
  if (go) engine::ui::TweenColor::Begin(go, 1.0f, {1, 1, 1, 1});
}

// ---- placement ----

void UITools::SetPosition2(GameObject* go, float x, float y) { go->transform()->set_position({x, y, 0}); }
void UITools::SetPosition(GameObject* go, engine::Vector3 v) { go->transform()->set_position(v); }
void UITools::SetPositionByObject(GameObject* go, GameObject* other) {
  go->transform()->set_position(other->transform()->position());
}
// Also sets z to 0, here relative to the parent, so an earlier local z is lost.
void UITools::SetLocalPosition2(GameObject* go, float x, float y) { go->transform()->set_localPosition({x, y, 0}); }
void UITools::SetLocalPosition(GameObject* go, engine::Vector3 v) { go->transform()->set_localPosition(v); }
void UITools::SetLocalPositionByObject(GameObject* go, GameObject* other) {
  go->transform()->set_localPosition(other->transform()->localPosition());
}
// The z scale becomes 1 and does not keep its former value.
void UITools::SetScale2(GameObject* go, float x, float y) { go->transform()->set_localScale({x, y, 1}); }
void UITools::SetScale(GameObject* go, engine::Vector3 v) { go->transform()->set_localScale(v); }
void UITools::SetScaleByObject(GameObject* go, GameObject* other) {
  go->transform()->set_localScale(other->transform()->localScale());
}
// This and SetRotation set the rotation relative to the parent, whereas SetPosition works in world
// space.
void UITools::SetRotation3(GameObject* go, float x, float y, float z) {
  go->transform()->set_localRotation(engine::Quaternion::Euler(x, y, z));
}
void UITools::SetRotation(GameObject* go, engine::Quaternion q) { go->transform()->set_localRotation(q); }

// ---- skeletal animation ----

std::shared_ptr<engine::anim::TrackEntry> UITools::PlaySkeletonAnim(GameObject* go, int track, const std::string& name,
                                                                    bool loop) {
  auto* s = go ? go->GetComponent<engine::anim::SkeletonAnimation>() : nullptr;
  // Null comes back when the object or its skeleton component is missing. SkeletonAnimTime accepts
  // that null and gives 0, so the two calls can be chained without a check.
  return s ? s->state()->SetAnimation(track, name, loop) : nullptr;
}

std::shared_ptr<engine::anim::TrackEntry> UITools::AddSkeletonAnim(GameObject* go, int track, const std::string& name,
                                                                   bool loop, float delay) {
  auto* s = go ? go->GetComponent<engine::anim::SkeletonAnimation>() : nullptr;
  return s ? s->state()->AddAnimation(track, name, loop, delay) : nullptr;
}

void UITools::StopSkeletonAnim(GameObject* go, int track, float mixDuration) {
  if (auto* s = go ? go->GetComponent<engine::anim::SkeletonAnimation>() : nullptr)
    s->state()->SetEmptyAnimation(track, mixDuration);
}

float UITools::SkeletonAnimTime(const std::shared_ptr<engine::anim::TrackEntry>& entry) {
  return entry ? entry->animationEnd : 0;
}

std::string UITools::GetSkeletonAnimName(GameObject* go) {
  auto* s = go ? go->GetComponent<engine::anim::SkeletonAnimation>() : nullptr;
  return s ? s->AnimationName() : "";
}

// ---- miscellany ----

void UITools::SetParticleStartColor(engine::Component* particleSystem, engine::Color color) {
  // A component of another kind, or null, is ignored without a warning.
  if (auto* ps = dynamic_cast<engine::ParticleSystem*>(particleSystem)) ps->main().set_startColor(color);
}

void UITools::NumLabelChange(GameObject* go, long long target, float duration) {
  if (!go) return;
  // An existing roller is used again, so a second call gives it a new target and does not add a
  // second component working on the same object.
  auto* roller = go->GetComponent<NumberLabelChange>();
  if (!roller) roller = go->AddComponent<NumberLabelChange>();
  roller->ChangeNum(target, duration);
}

// True for a null pointer, for an empty string and for one made up of whitespace only.
bool UITools::IsNullOrWhiteSpace(const std::string* s) {
  if (!s) return true;
  return std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void UITools::UIDebugStringUpdate(const std::string& text) {
  // Replaces the whole text that GetDebugData searches; nothing is merged with the earlier one.
  debugString = text;
  // The frame-rate overlay that shows the "IP" value is not in this build.
}

std::string UITools::GetDebugData(const std::string& key) {
  std::string escaped;
  for (char c : key) {
    // Puts a backslash before each character with a meaning in a regular expression, so the key is
    // matched literally: "a.b" becomes "a\.b" and does not match "axb".
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  std::smatch m;
  // Finds the first "key": "value" pair and returns the quoted value, so with the text {"fps":
  // "60"} the key fps gives 60. Spaces may follow the colon but not stand before it, the value
  // ends at the next quote, and an unquoted number does not match. An empty result can mean a
  // missing key or an empty value.
  if (std::regex_search(debugString, m, std::regex("\"" + escaped + "\":\\s*\"([^\"]*)\""))) return m[1].str();
  return "";
}
