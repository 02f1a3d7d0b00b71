// The JSON description of a frame (sprite-sheet) animation; its keys are the member names:
//   {"Name": "coin", "width": 64, "height": 64, "LoopInterval": 0, "IsLoop": false, "LoopTimes": 2,
//    "EndRemove": false, "Frames": [{"Name": "coin_0", "Delta": 0.1}, ...]}
// A description is content: Parse checks every type and bound and refuses the whole text with a
// reason otherwise. Missing keys keep their defaults.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct AnimPerFrameData {
  std::string Name;  // sprite name in the atlas
  float Delta = 0;   // seconds the frame stays (>= 0)
};

struct FrameAnimation {
  static constexpr size_t kMaxFrames = 4096;

  std::string Name;
  int width = 0, height = 0;
  float LoopInterval = 0;  // seconds of pause between runs
  bool IsLoop = false;     // run for ever
  int LoopTimes = 1;       // runs when not looping for ever (0 or less: one run)
  bool EndRemove = false;  // remove the atlas at the end
  std::vector<AnimPerFrameData> Frames;

  // None (with the reason in *error when given) when the text is not a valid description.
  static std::optional<FrameAnimation> Parse(const std::string& json, std::string* error = nullptr);
};
