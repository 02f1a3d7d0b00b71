// The list of host classes the scripts may reach, registered into one interpreter state. Each
// area has its file (bind_*.cpp) with the script-visible signature above every bound member.
#pragma once
#include "engine/lua/Binder.h"
#include "engine/lua/State.h"

#include <string>

namespace engine {
class Component;
}

// Registers every area in the fixed order and logs "Register lua type cost time: {0}" with the
// seconds it took.
void RegisterLuaTypes(engine::lua::State& state);

namespace luabind {
// Whether c is a `typeName` for scripts ("Transform", "UILabel", "UIWidget", "Behaviour", ...): its
// own type name, or the script name of its bound class or of one of that class's bases, so asking for
// a base class finds the components deriving from it (a label is a UIWidget). The component lookups
// (GetComponent and its children variants, UIToolkit.FindInParents) match with it.
bool IsOfType(const engine::lua::detail::Runtime& rt, const engine::Component& c, const std::string& typeName);

void RegisterGlobals(engine::lua::Binder& b);         // the shell's classes without a namespace
void RegisterSettings(engine::lua::Binder& b);        //   settings, records, helpers, log, preferences
void RegisterContentGlobals(engine::lua::Binder& b);  //   IMO, SceneUtils, MultiLanguageUtil
void RegisterUiEvents(engine::lua::Binder& b);        //   UIEventHandle, GuestureCheck, UITools
void RegisterServices(engine::lua::Binder& b);        //   the collector, analytics, log files, web cache
void RegisterSlots(engine::lua::Binder& b);           //   the reel machine and the slots themes
void RegisterTweenUtil(engine::lua::Binder& b);       //   TweenUtil, GuideMask
void RegisterNative(engine::lua::Binder& b);          //   the native bridge and the social classes
void RegisterEngine(engine::lua::Binder& b);          // the engine's table
void RegisterEngineScene(engine::lua::Binder& b);     //   its scene kinds (cameras, sound, colliders, render, particles)
void RegisterToolkit(engine::lua::Binder& b);         // the widget toolkit's classes (global table)
void RegisterToolkitTools(engine::lua::Binder& b);    //   its static helpers UIToolkit and UIMath
void RegisterUiLists(engine::lua::Binder& b);         // the shell's list and animation widgets (after the toolkit)
void RegisterOrrinet(engine::lua::Binder& b);         // Orrinet
void RegisterTextAlignment(engine::lua::Binder& b);   // UIText.Alignment
void RegisterBrennic(engine::lua::Binder& b);         // Brennic (ResourceManager), Brennic.TCP, Brennic.Net
void RegisterResourceManager(engine::lua::Binder& b);
void RegisterToolkitNested(engine::lua::Binder& b);   // enumerations and tables under the toolkit's classes
void RegisterSystem(engine::lua::Binder& b);          // the generic callback shapes
void RegisterDelegates(engine::lua::Binder& b);       // KelvoraDelegates
void RegisterToolkitCallbacks(engine::lua::Binder& b);  // the toolkit's handler types
// Takes the script functions out of the UI camera's input hooks and out of the hooks with a result
// on live objects (label modifiers, hit checks, panels' material hooks, toggle validators, input
// validators, custom sorts); those set by host code stay. A closed state's function would answer
// with empty values: no input, no text, no hits, every toggle refused.
void ReleaseToolkitHooks();
void RegisterVersionManager(engine::lua::Binder& b);
void RegisterVoiceGlobals(engine::lua::Binder& b);  // MicrophoneManager, VoiceData
void RegisterVoice(engine::lua::Binder& b);         // the voice kit's table (VoIP)
void RegisterVersionManagerCallbacks(engine::lua::Binder& b);  // VersionManager.DownloadHandler
}  // namespace luabind
