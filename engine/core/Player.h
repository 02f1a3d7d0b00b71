// The frame loop. One frame: platform events and work posted from other threads, pending scene
// loads, the physics step, Start and Update of every behaviour, resumable tasks, LateUpdate,
// end-of-frame tasks, deferred destruction, the present to the render device, then a wait for the
// target frame rate (real clock only).
#pragma once
#include <functional>

#include "engine/core/Delegate.h"

namespace engine {

class Player {
 public:
  static void RunFrame();
  // Runs frames until Application::Quit, maxFrames (>0) or maxSeconds of real or manual time (>0).
  static void Run(int maxFrames = 0, double maxSeconds = 0);
  // Manual-clock helper for tests: runs frames of 1/fps until `seconds` of clock time have passed.
  static int RunFor(double seconds, int fps = 30);

  // Work from any thread, run on the main thread at the start of the next frame, in order.
  static void Post(std::function<void()> work);
  // Platform event sources (input, native messages) hook in here; raised first each frame.
  static inline Delegate<> platformEvents;
  // The physics step hooks in here: raised after pending scene loads, before Update, so
  // behaviours hear of contacts from what moved during the frame before.
  static inline Delegate<> physicsStep;
  // The render device hooks in here (engine/render/RenderDevice.h, only while one is chosen):
  // raised last each frame, after deferred destruction, before the wait for the frame rate.
  static inline Delegate<> present;

  // Pause or resume notification to every behaviour.
  static void SetPaused(bool paused);
  // The quit sequence: OnApplicationQuit to every behaviour, then every object is destroyed
  // (scenes and survivors alike). Raised before the objects go: quitting.
  static void Shutdown();
  static inline Delegate<> quitting;

  // Tears everything down without callbacks of the quit sequence: objects, tasks, scenes, time.
  // For tests and for a player that starts over.
  static void ResetWorld();
};

}  // namespace engine
