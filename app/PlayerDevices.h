// The player's devices: the audio output, the microphone and the render device, made by name from
// the options (each library's factory), opened, and installed before the first scene loads.
#pragma once
#include <string>

#include "app/PlayerOptions.h"

// False with a one-line error when a device cannot be made or opened.
bool InstallPlayerDevices(const PlayerOptions& opt, const std::string& title, std::string& error);
// Closes them at quit and goes back to the built-in null devices.
void ClosePlayerDevices();
