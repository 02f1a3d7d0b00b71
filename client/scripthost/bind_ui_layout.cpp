// The widget toolkit's layout in the global table: UIWidgetContainer with UIGrid and UITable,
// UIScrollView, UICenterOnChild, SpringPanel and UIRoot, their enumerations and handler types.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/scripthost/LuaBinds.h"
#include "client/scripthost/bind_ui_areas.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CenterOnChild.h"
#include "engine/ui/FieldTables.h"
#include "engine/ui/Grid.h"
#include "engine/ui/Root.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SpringPanel.h"
#include "engine/ui/Table.h"
#include "engine/ui/WidgetContainer.h"

namespace luabind::toolkit {

using namespace engine::ui;
using engine::Behaviour;
using engine::Vector2;
using engine::Vector3;

void RegisterLayoutClasses(engine::lua::Binder& b) {
  b.Class<WidgetContainer, Behaviour>("UIWidgetContainer")
      // The field table (engine/ui/FieldTables.h): c.sorting: UIWidgetContainer.Sorting;
      // c.hideInactive, c.keepWithinPanel: boolean
      .FieldsFrom()
      // Script-only: c.repositionNow: boolean (a request for the next update, not a setting) and
      // the handlers c.onReposition: UIGrid.OnReposition / UITable.OnReposition; c.onCustomSort: System.Comparison_Transform
      .Field("onReposition", &WidgetContainer::onReposition)
      .Field("onCustomSort", &WidgetContainer::onCustomSort)
      // c:Reposition(); c:GetChildList() -> {Transform, ...}
      .Method("Reposition", [](WidgetContainer& c) { c.Reposition(); })
      .Method("GetChildList", [](WidgetContainer& c) { return c.GetChildList(); });

  b.Class<Grid, WidgetContainer>("UIGrid")
      // The field table: g.arrangement: UIGrid.Arrangement; g.pivot: UIWidget.Pivot; g.maxPerLine:
      // number; g.cellWidth, g.cellHeight: number; g.animateSmoothly: boolean
      .FieldsFrom();

  b.Class<Table, WidgetContainer>("UITable")
      // The field table: t.columns: number; t.direction: UITable.Direction; t.pivot,
      // t.cellAlignment: UIWidget.Pivot; t.padding: Vector2
      .FieldsFrom();

  b.Class<ScrollView, Behaviour>("UIScrollView")
      // The field table: sv.movement: UIScrollView.Movement; sv.dragEffect: UIScrollView.DragEffect;
      // sv.contentPivot: UIWidget.Pivot; sv.customMovement: Vector2; sv.restrictWithinPanel,
      // sv.disableDragIfFits: boolean; sv.scrollWheelFactor, sv.momentumAmount, sv.dampenStrength:
      // number; sv.horizontalScrollBar, sv.verticalScrollBar: UIProgressBar or nil
      .FieldsFrom()
      // Script-only (handlers): sv.onDragStarted, onDragFinished, onMomentumMove, onStoppedMoving: UIScrollView.OnDragNotification;
      // sv.onSpringDirection, onContentGoToEnd: UIScrollView.OnSpringDirection (fn(direction))
      .Field("onDragStarted", &ScrollView::onDragStarted)
      .Field("onDragFinished", &ScrollView::onDragFinished)
      .Field("onMomentumMove", &ScrollView::onMomentumMove)
      .Field("onStoppedMoving", &ScrollView::onStoppedMoving)
      .Field("onSpringDirection", &ScrollView::onSpringDirection)
      .Field("onContentGoToEnd", &ScrollView::onContentGoToEnd)
      // sv.panel: UIPanel; sv.isDragging, canMoveHorizontally, canMoveVertically: boolean;
      // sv.currentMomentum: Vector3 (read-only)
      .Getter("panel", &ScrollView::panel)
      .Getter("isDragging", &ScrollView::isDragging)
      .Getter("canMoveHorizontally", &ScrollView::canMoveHorizontally)
      .Getter("canMoveVertically", &ScrollView::canMoveVertically)
      .Getter("currentMomentum", &ScrollView::currentMomentum)
      // sv:MoveRelative(v), sv:MoveAbsolute(v), sv:RestrictWithinBounds(instant) -> boolean,
      // sv:DisableSpring(), sv:SetDragAmount(x, y[, updateBars]), sv:GetDragAmount() -> Vector2,
      // sv:ResetPosition(), sv:UpdateScrollbars([recalculate]), sv:InvalidateBounds()
      .Method("MoveRelative", &ScrollView::MoveRelative)
      .Method("MoveAbsolute", &ScrollView::MoveAbsolute)
      .Method("RestrictWithinBounds", [](ScrollView& s, bool instant) { return s.RestrictWithinBounds(instant); })
      .Method("DisableSpring", &ScrollView::DisableSpring)
      .Method("SetDragAmount", [](ScrollView& s, float x, float y, bool bars) { s.SetDragAmount(x, y, bars); })
      .Method("SetDragAmount", [](ScrollView& s, float x, float y) { s.SetDragAmount(x, y); })
      .Method("GetDragAmount", &ScrollView::GetDragAmount)
      .Method("ResetPosition", &ScrollView::ResetPosition)
      .Method("UpdateScrollbars", [](ScrollView& s, bool recalc) { s.UpdateScrollbars(recalc); })
      .Method("UpdateScrollbars", [](ScrollView& s) { s.UpdateScrollbars(); })
      .Method("InvalidateBounds", &ScrollView::InvalidateBounds);

  b.Class<CenterOnChild, Behaviour>("UICenterOnChild")
      // The field table: c.springStrength: number
      .FieldsFrom()
      // Script-only (handlers): c.onCenter: UICenterOnChild.OnCenterCallback (fn(go));
      // c.onFinished: SpringPanel.OnFinished; c.centeredObject: GameObject (read-only)
      .Field("onCenter", &CenterOnChild::onCenter)
      .Field("onFinished", &CenterOnChild::onFinished)
      .Getter("centeredObject", &CenterOnChild::centeredObject)
      // c:Recenter(), c:CenterOn(transform)
      .Method("Recenter", &CenterOnChild::Recenter)
      .Method("CenterOn", &CenterOnChild::CenterOn);

  b.Class<SpringPanel, Behaviour>("SpringPanel")
      // The field table: sp.target: Vector3; sp.strength: number
      .FieldsFrom()
      // sp.onFinished: SpringPanel.OnFinished (script-only: a handler)
      .Field("onFinished", &SpringPanel::onFinished)
      // SpringPanel.Begin(go, position, strength) -> SpringPanel
      .Static("Begin", &SpringPanel::Begin);
}

void RegisterRootClass(engine::lua::Binder& b) {
  b.Class<Root, Behaviour>("UIRoot")
      // The field table: root.scalingStyle: UIRoot.Scaling; manualWidth, manualHeight,
      // minimumHeight, maximumHeight: pixels; fitWidth, fitHeight: boolean
      .FieldsFrom()
      // root.activeHeight: pixels; root.pixelSizeAdjustment: number (read-only)
      .Getter("activeHeight", &Root::activeHeight)
      .Getter("pixelSizeAdjustment", &Root::pixelSizeAdjustment)
      // root:UpdateScale(); UIRoot.GetPixelSizeAdjustment(go) -> number
      .Method("UpdateScale", &Root::UpdateScale)
      .Static("GetPixelSizeAdjustment", &Root::GetPixelSizeAdjustment);
}

void RegisterLayoutNested(engine::lua::Binder& b) {
  b.BeginNamespace("UIWidgetContainer");
  Values(b.Enum<Sorting>("Sorting"), {{"None", Sorting::None}, {"Alphabetic", Sorting::Alphabetic},
                                      {"Horizontal", Sorting::Horizontal}, {"Vertical", Sorting::Vertical},
                                      {"Custom", Sorting::Custom}});
  b.EndNamespace();
  b.BeginNamespace("UIGrid");
  Values(b.Enum<Grid::Arrangement>("Arrangement"), {{"Horizontal", Grid::Arrangement::Horizontal},
                                                    {"Vertical", Grid::Arrangement::Vertical},
                                                    {"CellSnap", Grid::Arrangement::CellSnap}});
  b.EndNamespace();
  b.BeginNamespace("UITable");
  Values(b.Enum<Table::Direction>("Direction"), {{"Down", Table::Direction::Down}, {"Up", Table::Direction::Up}});
  b.EndNamespace();
  b.BeginNamespace("UIScrollView");
  Values(b.Enum<ScrollView::Movement>("Movement"), {{"Horizontal", ScrollView::Movement::Horizontal},
                                                    {"Vertical", ScrollView::Movement::Vertical},
                                                    {"Unrestricted", ScrollView::Movement::Unrestricted},
                                                    {"Custom", ScrollView::Movement::Custom}});
  Values(b.Enum<ScrollView::DragEffect>("DragEffect"), {{"None", ScrollView::DragEffect::None},
                                                        {"Momentum", ScrollView::DragEffect::Momentum},
                                                        {"MomentumAndSpring", ScrollView::DragEffect::MomentumAndSpring}});
  Values(b.Enum<ScrollView::SpringDirection>("SpringDirection"), {{"None", ScrollView::kNone},
                                                                  {"Head", ScrollView::kHead},
                                                                  {"Tail", ScrollView::kTail}});
  // UIScrollView.OnSpringDirection(fn(direction))
  b.Callback<engine::Delegate<int>>("OnSpringDirection");
  b.EndNamespace();
}

void RegisterRootNested(engine::lua::Binder& b) {
  b.BeginNamespace("UIRoot");
  Values(b.Enum<Scaling>("Scaling"), {{"Flexible", Scaling::Flexible}, {"Constrained", Scaling::Constrained},
                                      {"ConstrainedOnMobiles", Scaling::ConstrainedOnMobiles}});
  b.EndNamespace();
}

void RegisterLayoutCallbacks(engine::lua::Binder& b) {
  // UIGrid.OnReposition(fn()), UITable.OnReposition(fn())
  b.BeginNamespace("UIGrid");
  b.Callback<decltype(WidgetContainer::onReposition)>("OnReposition");
  b.EndNamespace();
  b.BeginNamespace("UITable");
  b.Callback<decltype(WidgetContainer::onReposition)>("OnReposition");
  b.EndNamespace();
  // UIScrollView.OnDragNotification(fn()): drag started, drag finished, momentum move, stopped moving
  b.BeginNamespace("UIScrollView");
  b.Callback<decltype(ScrollView::onDragStarted)>("OnDragNotification");
  b.EndNamespace();
}

void RegisterSpringCallbacks(engine::lua::Binder& b) {
  // SpringPanel.OnFinished(fn()); UICenterOnChild.OnCenterCallback(fn(go))
  b.BeginNamespace("SpringPanel");
  b.Callback<decltype(SpringPanel::onFinished)>("OnFinished");
  b.EndNamespace();
  b.BeginNamespace("UICenterOnChild");
  b.Callback<decltype(CenterOnChild::onCenter)>("OnCenterCallback");
  b.EndNamespace();
}

}  // namespace luabind::toolkit
