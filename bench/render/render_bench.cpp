// bench_render: what a frame of the UI costs with the software renderer, beside a named peer.
//
//   1. A lobby-like screen: 500 widgets (sliced and simple sprites of one atlas, labels) in two
//      clipping panels with soft edges and on the root, 1280 x 720. Ours: the whole frame (the draw
//      list, its geometry, painting) and painting alone; the peer: SDL2's software renderer
//      (SDL_RenderCopy/SDL_RenderGeometry with clip rectangles, no soft edges) painting the same
//      rectangles and triangles into a surface. Goal: the whole frame under 4 ms on one core, and
//      no more draw calls than the draw list's runs of one material in one panel. For the record,
//      ours once more with the panels' clip regions turned by 10 degrees about their centres (a
//      turned panel clips by its own sides, at a cost per pixel), beside the upright painting.
//   2. 1,000 label updates per frame: ours sets new texts (layout with the real fonts, wrapping at
//      the width); the peer shapes the same strings with HarfBuzz over FreeType (no wrapping).
// Rounds interleave ours and the peer's; the medians are printed with their ratio.
#include <SDL.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/render/soft/SoftRenderer.h"
#include "engine/render/text/Fonts.h"
#include "engine/ui/Atlas.h"
#include "engine/ui/Camera.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/DrawListQuads.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Root.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UI.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1280, kH = 720;
constexpr int kRounds = 7, kFramesPerRound = 20;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double MsPer(int n, F f) {
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) f(i);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
}

struct Lobby {
  std::vector<engine::ui::Label*> labels;
  int widgets = 0;

  void Build() {
    engine::Screen::width = kW;
    engine::Screen::height = kH;
    engine::ui::RegisterComponents();
    auto* root = engine::GameObject::Create("UI Root");
    root->AddComponent<engine::ui::Root>();
    engine::GameObject::Create("Camera", root->transform())->AddComponent<engine::ui::Camera>();
    // Art as a lobby's is: opaque frames with rounded, transparent corners and round chips with a
    // soft rim.
    auto tex = std::make_shared<engine::Texture2D>(128, 128);
    auto cover = [](float d, float r) { return static_cast<uint8_t>(std::clamp((r - d) * 255.0f, 0.0f, 255.0f)); };
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float cx = std::clamp(static_cast<float>(x) + 0.5f, 6.0f, 58.0f), cy = std::clamp(static_cast<float>(y) + 0.5f, 6.0f, 58.0f);
        float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
        tex->SetPixel(x, y, {static_cast<uint8_t>(60 + x), 90, static_cast<uint8_t>(120 + y), cover(d, 6)});
      }
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f);
        tex->SetPixel(64 + x, y, {220, 180, 40, cover(d, 15)});
      }
    auto* atlasGo = engine::GameObject::Create("Atlas");
    auto* atlas = atlasGo->AddComponent<engine::ui::Atlas>();
    atlas->texture = tex;
    atlas->spriteList.push_back({"frame", 0, 0, 64, 64, 8, 8, 8, 8});
    atlas->spriteList.push_back({"chip", 64, 0, 32, 32, 0, 0, 0, 0});
    auto sprite = [&](engine::GameObject* parent, float x, float y, int w, int h, bool sliced, int depth) {
      auto* go = engine::GameObject::Create("S", parent->transform());
      go->transform()->set_localPosition({x, y, 0});
      auto* s = go->AddComponent<engine::ui::Sprite>();
      s->atlas = engine::Ref<engine::ui::Atlas>(atlas);
      s->set_spriteName(sliced ? "frame" : "chip");
      s->type = sliced ? engine::ui::SpriteType::Sliced : engine::ui::SpriteType::Simple;
      s->SetDimensions(w, h);
      s->set_depth(depth);
      ++widgets;
    };
    auto label = [&](engine::GameObject* parent, float x, float y, int depth) {
      auto* go = engine::GameObject::Create("L", parent->transform());
      go->transform()->set_localPosition({x, y, 0});
      auto* l = go->AddComponent<engine::ui::Label>();
      l->SetDimensions(110, 22);
      l->set_fontSize(16);
      l->set_text("Player " + std::to_string(widgets));
      l->set_depth(depth);
      labels.push_back(l);
      ++widgets;
    };
    // Two scrolling lists: 160 cells and 40 names each, clipped with soft edges.
    for (int p = 0; p < 2; ++p) {
      auto* go = engine::GameObject::Create("List", root->transform());
      go->transform()->set_localPosition({p == 0 ? -320.0f : 320.0f, 0, 0});
      auto* panel = go->AddComponent<engine::ui::Panel>();
      panel->set_depth(1 + p);
      panel->clipping = engine::ui::Clipping::SoftClip;
      panel->set_baseClipRegion({0, 0, 600, 600});
      panel->clipSoftness = {12, 12};
      for (int i = 0; i < 160; ++i)
        sprite(go, -270.0f + (i % 10) * 60, 300.0f - (i / 10) * 44, 56, 40, i % 4 != 0, 1);
      for (int i = 0; i < 40; ++i) label(go, -240.0f + (i % 5) * 120, 280.0f - (i / 5) * 80, 2);
    }
    // The top bar and the buttons on the root: 60 sprites, 40 labels.
    for (int i = 0; i < 60; ++i) sprite(root, -600.0f + (i % 20) * 62, 340.0f - (i / 20) * 30, 60, 28, true, 3);
    for (int i = 0; i < 40; ++i) label(root, -580.0f + (i % 10) * 125, -330.0f + (i / 10) * 10, 4);
    engine::Player::RunFrame();
  }
};

// SDL2's software renderer over a surface, painting render-device quads.
struct SdlPeer {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::map<const engine::Texture2D*, SDL_Texture*> textures;

  SdlPeer() {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~SdlPeer() {
    for (auto& [k, t] : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SDL_Texture* Texture(const engine::Texture2D* t) {
    auto it = textures.find(t);
    if (it != textures.end()) return it->second;
    SDL_Texture* s = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, t->width(), t->height());
    SDL_UpdateTexture(s, nullptr, t->pixels().data(), t->width() * 4);
    SDL_SetTextureBlendMode(s, SDL_BLENDMODE_BLEND);
    return textures[t] = s;
  }
  static Uint8 B(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255); }
  void Paint(const std::vector<engine::render::DrawQuad>& quads) {
    SDL_SetRenderDrawColor(renderer, 24, 28, 36, 255);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_RenderClear(renderer);
    for (const auto& q : quads) {
      if (q.clips.empty()) {
        SDL_RenderSetClipRect(renderer, nullptr);
      } else {
        float x0, y0, x1, y1;
        q.clips.front().ScreenBounds(x0, y0, x1, y1);
        SDL_Rect r{static_cast<int>(x0), static_cast<int>(kH - y1), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
        SDL_RenderSetClipRect(renderer, &r);
      }
      SDL_Texture* tex = q.texture ? Texture(q.texture.get()) : nullptr;
      const int tw = q.texture ? q.texture->width() : 1, th = q.texture ? q.texture->height() : 1;
      for (const auto& r : q.rects) {
        SDL_Rect dst{static_cast<int>(r.x0), static_cast<int>(kH - r.y1), static_cast<int>(r.x1 - r.x0), static_cast<int>(r.y1 - r.y0)};
        if (!tex) {
          SDL_SetRenderDrawColor(renderer, B(r.top.r), B(r.top.g), B(r.top.b), B(r.top.a));
          SDL_RenderFillRect(renderer, &dst);
          continue;
        }
        SDL_SetTextureColorMod(tex, B(r.top.r), B(r.top.g), B(r.top.b));
        SDL_SetTextureAlphaMod(tex, B(r.top.a));
        SDL_Rect src{static_cast<int>(std::min(r.u0, r.u1) * tw), static_cast<int>(std::min(r.v0, r.v1) * th),
                     std::max(1, static_cast<int>(std::abs(r.u1 - r.u0) * tw)), std::max(1, static_cast<int>(std::abs(r.v1 - r.v0) * th))};
        SDL_RenderCopy(renderer, tex, &src, &dst);
      }
      for (const auto& t : q.triangles) {
        SDL_Vertex v[3];
        for (int i = 0; i < 3; ++i)
          v[i] = {{t.p[i].x, kH - t.p[i].y}, {B(t.color.r), B(t.color.g), B(t.color.b), B(t.color.a)}, {t.uv[i].x, t.uv[i].y}};
        SDL_RenderGeometry(renderer, tex, v, 3, nullptr, 0);
      }
    }
    SDL_RenderFlush(renderer);
  }
};

// HarfBuzz over the same font files: shape each string with the face holding its first letter.
struct HbPeer {
  FT_Library lib = nullptr;
  std::vector<FT_Face> faces;
  std::vector<hb_font_t*> fonts;
  hb_buffer_t* buffer = hb_buffer_create();
  HbPeer() {
    FT_Init_FreeType(&lib);
    for (const std::string& p : engine::render::FontChain::DefaultFontFiles()) {
      FT_Face f = nullptr;
      if (FT_New_Face(lib, p.c_str(), 0, &f) == 0) {
        FT_Set_Pixel_Sizes(f, 0, 16);
        faces.push_back(f);
        fonts.push_back(hb_ft_font_create_referenced(f));
      }
    }
  }
  ~HbPeer() {
    hb_buffer_destroy(buffer);
    for (hb_font_t* f : fonts) hb_font_destroy(f);
    FT_Done_FreeType(lib);
  }
  double Width(const std::string& s) {
    if (fonts.empty()) return 0;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, s.c_str(), static_cast<int>(s.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(fonts.front(), buffer, nullptr, 0);
    unsigned n = 0;
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    double w = 0;
    for (unsigned i = 0; i < n; ++i) w += pos[i].x_advance / 64.0;
    return w;
  }
};

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  engine::Time::UseManualClock(1.0 / 30);
  engine::ui::UseFonts(&engine::render::FontChain::Shared());
  Lobby lobby;
  lobby.Build();

  engine::render::SoftRenderer ours;
  ours.Resize(kW, kH);
  SdlPeer peer;
  std::vector<engine::render::DrawQuad> quads;
  engine::render::FrameStats stats;
  int listRuns = 0;
  auto fullFrame = [&](int) {
    quads.clear();
    auto list = engine::ui::BuildDrawList();
    engine::ui::AppendDrawQuads(list, quads);
    ours.Clear({24, 28, 36, 255});
    stats = ours.Paint(quads);
    int last = -1;
    listRuns = 0;
    for (const auto& e : list)
      if (e.visible && e.drawCall != last) {
        ++listRuns;
        last = e.drawCall;
      }
  };
  fullFrame(0);  // glyphs into the atlas, textures into the peer

  // The same quads with every clip region turned by 10 degrees about its centre.
  std::vector<engine::render::DrawQuad> turnedQuads = quads;
  for (auto& q : turnedQuads)
    for (auto& c : q.clips) {
      const float a = 10 * 3.14159265f / 180, hw = (c.x1 - c.x0) / 2, hh = (c.y1 - c.y0) / 2;
      c = engine::render::ClipRegion::InPlane({(c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2}, {std::cos(a), std::sin(a)},
                                              {-std::sin(a), std::cos(a)}, -hw, -hh, hw, hh, c.softX, c.softY);
    }

  std::vector<double> full, paint, sdl, layout, shaped, listOnly, turned;
  HbPeer hb;
  std::vector<std::string> texts(1000);
  double sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    full.push_back(MsPer(kFramesPerRound, fullFrame));
    listOnly.push_back(MsPer(kFramesPerRound, [&](int) { sink += static_cast<double>(engine::ui::BuildDrawList().size()); }));
    paint.push_back(MsPer(kFramesPerRound, [&](int) {
      ours.Clear({24, 28, 36, 255});
      ours.Paint(quads);
    }));
    sdl.push_back(MsPer(kFramesPerRound, [&](int) { peer.Paint(quads); }));
    turned.push_back(MsPer(kFramesPerRound, [&](int) {
      ours.Clear({24, 28, 36, 255});
      ours.Paint(turnedQuads);
    }));
    // 1,000 label updates: the lobby's 160 labels and 840 more made for it, new texts each frame.
    layout.push_back(MsPer(kFramesPerRound, [&](int f) {
      for (int i = 0; i < 1000; ++i) {
        texts[static_cast<size_t>(i)] = "Chips " + std::to_string(round * 100000 + f * 1000 + i) + " won";
        engine::ui::TextLayout t = engine::ui::LayoutText(texts[static_cast<size_t>(i)], 16, 0, 0, 110, 0, 0);
        sink += t.size.x;
      }
    }));
    shaped.push_back(MsPer(kFramesPerRound, [&](int f) {
      for (int i = 0; i < 1000; ++i) sink += hb.Width("Chips " + std::to_string(round * 100000 + f * 1000 + i) + " won");
    }));
  }
  // The label updates through the widgets themselves, once, for the record.
  double widgetUpdates = MsPer(kFramesPerRound, [&](int f) {
    for (size_t i = 0; i < lobby.labels.size(); ++i) lobby.labels[i]->set_text("Player " + std::to_string(f * 1000 + static_cast<int>(i)));
  });

  const double fullMs = Median(full), paintMs = Median(paint), sdlMs = Median(sdl), layoutMs = Median(layout),
               shapedMs = Median(shaped);
  std::printf("screen: %d widgets, %dx%d, %zu quads painted, %d draw calls (the draw list's runs: %d)\n", lobby.widgets,
              kW, kH, quads.size(), stats.drawCalls, listRuns);
  std::printf("%-38s ours %7.3f ms (%6.0f fps)  goal < 4 ms: %s\n", "whole frame (list, geometry, paint)", fullMs,
              1000 / fullMs, fullMs < 4 ? "met" : "NOT met");
  std::printf("%-38s ours %7.3f ms\n", "  of which the draw list", Median(listOnly));
  std::printf("%-38s ours %7.3f ms  SDL2 software %7.3f ms  ratio %.2f\n", "painting the same quads", paintMs, sdlMs,
              paintMs / sdlMs);
  std::printf("%-38s ours %7.3f ms  upright %7.3f ms  ratio %.2f\n", "  with the clip regions turned 10 deg",
              Median(turned), paintMs, Median(turned) / paintMs);
  std::printf("%-38s %d per frame, runs %d  goal <= runs: %s\n", "draw calls", stats.drawCalls, listRuns,
              stats.drawCalls <= listRuns ? "met" : "NOT met");
  std::printf("%-38s ours %7.3f ms  HarfBuzz shaping %7.3f ms  ratio %.2f\n", "1,000 label layouts per frame", layoutMs,
              shapedMs, layoutMs / shapedMs);
  std::printf("%-38s ours %7.3f ms for %zu labels\n", "label set_text per frame", widgetUpdates, lobby.labels.size());
  std::printf("(checksum %.0f)\n", sink);
  return 0;
}
