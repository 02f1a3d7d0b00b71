// The skeletal-animation runtime: a component with named animations (a duration and timelines
// that key bones and region colours) and an animation state of tracks. Each track plays one entry
// at a time and can queue more; entries advance with game time and raise completion when they reach
// their end (every loop, for looping ones). After the frame's updates the playing tracks pose the
// bones (setup pose, then each track in order over the ones below it, an entry that replaced
// another mixing from it over its mix duration); drawing reads that pose.
//
// Its renderer side: the skeleton data's atlases, each page drawn with one material (made by
// Initialize from the page and the atlas's shader), material overrides (a source material drawn
// as another, for widgets that give the skeleton copies of their own), the skeleton's colour and
// a hook raised just before the skeleton is drawn (at the end of the frame's updates).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/FieldTable.h"
#include "engine/core/Math.h"
#include "engine/media/Texture2D.h"
#include "engine/render/Material.h"

namespace engine::anim {

// What a timeline keys: a bone's turn (degrees added to the setup rotation), its move (x, y added
// to the setup place), its scale (x, y multiplying the setup scale), or a region's colour (r, g, b,
// a in place of the region's own).
enum class SkeletonChannel : std::uint8_t { Rotate, Translate, Scale, Color };

// A key: its time and values (as many as the channel has); a stepped key holds until the next.
struct SkeletonKey {
  float time = 0;
  std::array<float, 4> v{};
  bool stepped = false;
  bool operator==(const SkeletonKey&) const = default;
};

// One channel of one bone (rotate, translate, scale) or of the regions of one name (colour).
struct SkeletonTimeline {
  std::string target;
  SkeletonChannel channel = SkeletonChannel::Rotate;
  std::vector<SkeletonKey> keys;  // by time, at least one
  bool operator==(const SkeletonTimeline&) const = default;
  // The channel's values at `time` (linear between keys; before the first key its values, after
  // the last the last's).
  std::array<float, 4> Sample(float time) const;
};

// A named animation of the skeleton data. A plain duration (the files' `"idle": 1.0`) keys nothing.
struct SkeletonAnimationData {
  float duration = 0;  // seconds
  std::vector<SkeletonTimeline> timelines;
  SkeletonAnimationData() = default;
  SkeletonAnimationData(float seconds) : duration(seconds) {}  // NOLINT: the plain form converts
  bool operator==(const SkeletonAnimationData&) const = default;
};

struct TrackEntry {
  int trackIndex = 0;
  std::string animationName;  // "" for the empty animation
  bool loop = false;
  float delay = 0;            // seconds before a queued entry starts
  float animationEnd = 0;     // seconds
  float trackTime = 0;        // seconds played
  float mixDuration = 0;
  bool started = false;
  bool completedOnce = false;
  // The entry this one replaced on its track, mixed from until mixTime reaches mixDuration (then
  // dropped); it goes on playing meanwhile.
  std::shared_ptr<TrackEntry> mixingFrom;
  float mixTime = 0;
  // The animation's data, looked up by name each time the skeleton is posed (none: keys nothing).
  const SkeletonAnimationData* data = nullptr;
  // Where the entry is in its animation: wrapped when looping, held at the end when not.
  float AnimationTime() const;
};

class AnimationState {
 public:
  // Replaces whatever the track plays; none when the animation is unknown.
  std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
  // Queues after the track's last entry (plays at once on an empty track, after the delay).
  std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
  std::shared_ptr<TrackEntry> SetEmptyAnimation(int track, float mixDuration);
  void ClearTracks();
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  void Update(float dt);
  // A looping entry raises Complete once per lap, at most this many times in one update.
  static constexpr int kMaxCompletionsPerUpdate = 64;
  // Tracks 0..kMaxTracks-1 (a negative index is track 0); a higher one is refused with an error.
  static constexpr int kMaxTracks = 64;

  Delegate<std::shared_ptr<TrackEntry>> Complete;  // an entry reached its end
  Delegate<std::shared_ptr<TrackEntry>> Start;     // an entry started playing

 private:
  friend class SkeletonAnimation;
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::deque<std::shared_ptr<TrackEntry>> queue;
  };
  std::shared_ptr<TrackEntry> Make(int track, const std::string& name, bool loop);
  Track& TrackAt(int index);
  // Makes `next` the track's current entry, mixing from the one it replaces.
  static void Replace(Track& t, const std::shared_ptr<TrackEntry>& next);
  std::map<std::string, SkeletonAnimationData>* animations_ = nullptr;
  std::vector<Track> tracks_;
};

// One atlas of the skeleton data: its pages (texture names) share one shader.
struct SkeletonAtlas {
  std::string name;
  std::vector<std::string> pages;
  std::string shader = "Skeleton/Default";
  std::vector<std::shared_ptr<Material>> materials;  // one per page, made by Initialize
  bool operator==(const SkeletonAtlas& o) const { return name == o.name && pages == o.pages && shader == o.shader; }
};

// A bone of the setup pose: placed in its parent's space (none: the skeleton object's space),
// rotation in degrees counter-clockwise, then scale.
struct SkeletonBone {
  std::string name, parent;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  bool operator==(const SkeletonBone&) const = default;
};

// A region attachment, in draw order: a rectangle of an atlas page (u from the left, v from the
// top, 0..1) drawn width x height centred at (x, y) in its bone's space, turned by rotation degrees,
// tinted by its colour and the skeleton's.
struct SkeletonRegion {
  std::string name, bone;
  int atlas = 0, page = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float x = 0, y = 0, width = 0, height = 0, rotation = 0;
  Color color = Color::white();
  bool operator==(const SkeletonRegion&) const = default;
};

// A 2D affine map: p -> (a p.x + b p.y + x, c p.x + d p.y + y).
struct BoneAffine {
  float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
  Vector2 operator()(Vector2 p) const { return {a * p.x + b * p.y + x, c * p.x + d * p.y + y}; }
  BoneAffine operator*(const BoneAffine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, a * o.x + b * o.y + x,
            c * o.x + d * o.y + y};
  }
  // Translate, then rotate (degrees counter-clockwise), then scale.
  static BoneAffine Place(float x, float y, float degrees, float sx, float sy);
};

class SkeletonAnimation : public Behaviour {
 public:
  SkeletonAnimation();
  std::string TypeName() const override { return "SkeletonAnimation"; }
  void Awake() override;
  void Update() override;
  bool WantsLateUpdate() const override { return true; }
  // The skeleton is drawn after the frame's updates: the before-draw hook runs here.
  void LateUpdate() override {
    Pose();
    BeforeDraw();
  }

  // ---- the renderer side
  std::vector<SkeletonAtlas> atlases;
  // Source material -> the material drawn in its place.
  std::map<std::shared_ptr<Material>, std::shared_ptr<Material>> customMaterialOverride;
  Color skeletonColor = Color::white();
  // The atlas pages' pixels by page name: given, or loaded from the built-in store at Initialize
  // (none: the page draws its regions in plain colour).
  std::map<std::string, std::shared_ptr<Texture2D>> pageTextures;
  std::vector<SkeletonBone> bones;      // parents before children
  std::vector<SkeletonRegion> regions;  // draw order
  // A bone's transform in the current pose: local point -> the skeleton object's space; false for
  // an unknown bone (or a parent chain that does not end).
  bool BoneToLocal(const std::string& bone, BoneAffine& out) const;
  // A region's colour in the current pose (its own when nothing keys it).
  Color RegionColor(size_t region) const;
  // Poses the bones and region colours from the tracks (run in LateUpdate, after the frame's
  // updates). With nothing playing that keys anything the pose is the setup pose and nothing is
  // computed.
  void Pose();
  // Whether the last Pose made a pose of its own (false: the setup pose is drawn).
  bool posed() const { return posed_; }
  // The material a region draws with (its page's, or that one's override); none when its atlas or
  // page is missing.
  std::shared_ptr<Material> RegionMaterial(const SkeletonRegion& region);
  // Raised just before the skeleton is drawn.
  Delegate<SkeletonAnimation*> onBeforeDraw;

  // (Re)makes each atlas page's material; with overwrite the ones already made are replaced too.
  // The overrides (keyed by the old materials) and the colour are kept; the animation goes on.
  void Initialize(bool overwrite);
  bool valid() const { return initialized_; }
  int initializeCount() const { return initializeCount_; }
  // Every page's material, atlas by atlas (made first when not yet).
  std::vector<std::shared_ptr<Material>> AtlasMaterials();
  // What the skeleton draws with: each page's material or its override.
  std::vector<std::shared_ptr<Material>> DrawMaterials();
  void BeforeDraw() { onBeforeDraw.Invoke(this); }

  // Name -> animation (a duration, and timelines): the skeleton data this object animates.
  std::map<std::string, SkeletonAnimationData> animations;
  std::string animationName;  // played on track 0 when the object wakes, when not empty
  bool loop = false;
  float timeScale = 1;

  AnimationState* state() { return &state_; }
  // The current animation of track 0, or "".
  std::string AnimationName() const;
  bool HasAnimation(const std::string& name) const { return animations.count(name) > 0; }

  static void RegisterType();

 private:
  struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  };
  using Values = std::array<float, 4>;
  static Values Get(const BonePose& b, SkeletonChannel ch);
  static void Set(BonePose& b, SkeletonChannel ch, const Values& v);
  // What entry `e` (mixed from the entries it replaced) gives one channel of bone or region
  // `target`, over the value of the tracks below and the setup pose's.
  Values EntryValue(const TrackEntry& e, SkeletonChannel ch, size_t target, const Values& below,
                    const Values& setup) const;
  const SkeletonTimeline* Find(const TrackEntry& e, SkeletonChannel ch, size_t target) const;
  void ApplyTimeline(const TrackEntry& head, const SkeletonTimeline& tl);

  AnimationState state_;
  // The pose (one per bone, one colour per region) and the pose of the tracks below the one being
  // applied; sized once per skeleton shape, reused every frame.
  std::vector<BonePose> pose_, below_;
  std::vector<Color> colors_, colorsBelow_;
  bool posed_ = false;
  bool initialized_ = false;
  int initializeCount_ = 0;
};

}  // namespace engine::anim

namespace engine {
// The fields template files and scripts both see (engine/core/FieldTable.h); the skeleton data is
// the registry's own (files only).
template <>
struct FieldTable<anim::SkeletonAnimation> {
  template <class F>
  static void Visit(F& f) {
    f.template Field<&anim::SkeletonAnimation::animationName>("animationName");
    f.template Field<&anim::SkeletonAnimation::loop>("loop");
    f.template Field<&anim::SkeletonAnimation::timeScale>("timeScale");
  }
};
}  // namespace engine
