// What the player calls to make the shell's components known to templates and scenes, and to
// learn whether the run ended in a fatal error.
#pragma once
#include <string>

struct BuildSettings;

// Makes the shell's components known to templates and scenes, and lends the services of the UI
// library (tips dialogs, the network-detection view) and the content library (real asset paths,
// the UI root) to the libraries below them.
void RegisterHostComponents();
// The service part of RegisterHostComponents alone.
void InstallHostServices();
// Applies the build settings: BuildSettings::Apply, and the settings of the libraries above the
// ground library (the public host the network-detection view pings).
void ApplyBuildSettings(const BuildSettings& settings);
// Points the content library at the app's folders: downloads under <data>/Bundles, shipped bundles
// under the package's StreamingAssets/<platform>/zip/ab. A non-empty development folder (the player's
// --content) makes the library and the script loader read assets straight from that folder. The
// localization layer reads its label files through the library.
void ConfigureContentLibrary(const std::string& developmentDir = "");
// True when the run could not start the game: the fatal quit dialog was asked for, or a failure on
// the way to the game (start-up, update, script start) was not overcome by a retry.
bool HostHitFatalError();
