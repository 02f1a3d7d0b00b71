// The player's devices: the audio output, the microphone and the render device, made by name from
// the options (each library's factory), opened, and installed before the first scene loads.
//
// The render device: --renderer by name; --window makes it the SDL2 window ("sdl"), and
// --screenshot alone the offscreen software renderer ("soft") when the null one was asked for.
// Labels measure with the real fonts in every run (the package's, from player.json's "fonts":
// paths inside the app folder, then the system's defaults), so layouts match with or without a
// window. The window's events go to engine/input (pointer, touch, keys, typed text), a resize
// to the screen size (the UI root rescales and OnScreenResize is raised), closing it quits as
// SIGTERM does, and F12 writes a screenshot into the data folder and logs its path.
#pragma once
#include <string>

#include "app/PlayerOptions.h"

// False with a one-line error when a device cannot be made or opened.
bool InstallPlayerDevices(const PlayerOptions& opt, const std::string& title, std::string& error);
// Closes them at quit and goes back to the built-in null devices.
void ClosePlayerDevices();

// Writes the render device's last finished frame to `path` as a PNG; false with the error when
// the device keeps no frame or the file cannot be written.
bool WriteScreenshot(const std::string& path, std::string& error);
// At the end of the run: writes the --screenshot of the last frame when its frame never came.
// False with the error when it could not be written.
bool FinishScreenshot(std::string& error);
