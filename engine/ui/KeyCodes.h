// The numbers scripts know keys by. The UI camera sends a key to the selected object by its input
// name ("a", "return", "left shift", "mouse 0"); scripts compare numbers: printable keys are their
// ASCII code (letters lower case), the others from 271 up (arrows 273..276,
// function keys 282.., modifiers 303..308, mouse buttons 323..329). -1 for a name not listed.
#pragma once
#include <string_view>

namespace engine::ui {

int KeyCodeOf(std::string_view keyName);

}  // namespace engine::ui
