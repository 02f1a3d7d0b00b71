// A large-list scroll view with 20 rows visible, scrolled continuously (a drag of 7 units a frame,
// back and forth over the first 4,800 units, which both lists have, so both switch the same rows):
// the cost per frame of the culling that follows each move, for 10,000 rows and for 100 rows,
// rounds interleaved. The peer is a full pass over every row on each move (the grid's full cull).
// The goal: 10,000 rows within 1.2x of 100 rows.
//
//   bench_large_list [--rounds N] [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/ui/ListsComponents.h"
#include "client/ui/UIGridForLargeList.h"
#include "client/ui/UIScrollViewForLargeList.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Root.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UI.h"

namespace {

using engine::GameObject;
using Clock = std::chrono::steady_clock;

struct List {
  UIScrollViewForLargeList* scroll = nullptr;
  UIGridForLargeList* grid = nullptr;
  float shift = 0, dir = 1;
};

// Rows 60 apart, a window 1200 high: 20 rows visible.
List Make(GameObject* root, int rows) {
  List l;
  GameObject* view = GameObject::Create("View" + std::to_string(rows), root->transform());
  auto* panel = view->AddComponent<engine::ui::Panel>();
  panel->clipping = engine::ui::Clipping::SoftClip;
  panel->set_baseClipRegion({0, -570, 400, 1200});
  l.scroll = view->AddComponent<UIScrollViewForLargeList>();
  l.scroll->movement = engine::ui::ScrollView::Movement::Vertical;
  l.scroll->dragEffect = engine::ui::ScrollView::DragEffect::None;
  l.scroll->restrictWithinPanel = false;
  GameObject* g = GameObject::Create("Grid", view->transform());
  l.grid = g->AddComponent<UIGridForLargeList>();
  l.grid->arrangement = engine::ui::Grid::Arrangement::Vertical;
  l.grid->cellHeight = 60;
  for (int i = 0; i < rows; ++i) {
    GameObject* r = GameObject::Create("Row", g->transform());
    r->AddComponent<engine::ui::Sprite>()->SetDimensions(380, 50);
  }
  return l;
}

void Step(List& l) {
  if (l.shift > 4800) l.dir = -1;
  if (l.shift < 0) l.dir = 1;
  l.shift += 7 * l.dir;
  l.scroll->MoveRelative({0, 7 * l.dir, 0});
}

// Seconds per frame of `frames` moves (each culls), timing only the moves.
double Run(List& l, int frames, bool fullPass) {
  double total = 0;
  for (int f = 0; f < frames; ++f) {
    auto t0 = Clock::now();
    Step(l);
    if (fullPass) l.grid->CullContent();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  return total / frames;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 9, frames = 3000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::max(10, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--frames N]\n", argv[0]);
      return 2;
    }
  }
  engine::Player::ResetWorld();
  auto clock = engine::Time::UseManualClock();
  engine::Log::SetEnabled(false);
  engine::Screen::width = 1280;
  engine::Screen::height = 720;
  engine::ui::RegisterComponents();
  RegisterListsComponents();
  GameObject* root = GameObject::Create("UI Root");
  root->AddComponent<engine::ui::Root>();
  GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
  List big = Make(root, 10000), small = Make(root, 100), peer = Make(root, 10000);
  clock->Advance(1.0 / 30);
  engine::Player::RunFrame();  // the grids lay out and cull once

  std::vector<double> ours, hundred, full;
  for (int r = 0; r < rounds; ++r) {
    // Interleaved, the order turning each round.
    if (r % 2 == 0) {
      ours.push_back(Run(big, frames, false));
      hundred.push_back(Run(small, frames, false));
    } else {
      hundred.push_back(Run(small, frames, false));
      ours.push_back(Run(big, frames, false));
    }
    full.push_back(Run(peer, std::max(10, frames / 20), true));
    clock->Advance(1.0 / 30);
    engine::Player::RunFrame();
  }
  double o = Median(ours), h = Median(hundred), p = Median(full);
  double ratio = o / h;
  std::printf("large list, 20 rows visible, scrolled 7 units a frame (%d rounds of %d frames, medians):\n", rounds, frames);
  std::printf("  ours, 10,000 rows: %.3f us per frame\n", o * 1e6);
  std::printf("  ours, 100 rows:    %.3f us per frame\n", h * 1e6);
  std::printf("  peer, full pass over 10,000 rows each move: %.3f us per frame (%.0fx ours)\n", p * 1e6, p / o);
  std::printf("  ratio 10,000 / 100 rows: %.2f (goal: at most 1.20) %s\n", ratio, ratio <= 1.2 ? "met" : "NOT MET");
  return 0;
}
