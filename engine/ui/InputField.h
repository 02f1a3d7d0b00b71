// A text input. Pressing it selects it (through the UI camera); while selected it takes the text
// typed each frame (engine Input's inputString), "backspace" removes the last character, and
// "return" / "enter" submits (raising onSubmit) unless onReturnKey is NewLine. Each character
// passes the validation setting, then the onValidate hook (which returns the character to
// insert, or 0 to refuse it); characterLimit (0: none) caps the length in characters. The label
// shows the value as typed (brackets are not colour tags), '*' per character for passwords, or
// defaultText (with the label's own tag setting) when empty and not selected.
// keyboardType and inputType describe the on-screen keyboard a phone would show.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Object.h"
#include "engine/ui/EventReceiver.h"
#include "engine/ui/Label.h"

namespace engine::ui {

class InputField : public Behaviour, public EventReceiver {
 public:
  enum class InputType { Standard, AutoCorrect, Password };
  enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
                            EmailAddress };
  enum class Validation { None, Integer, Float, Alphanumeric, Username, Name, Filename };
  enum class OnReturnKey { Default, Submit, NewLine };

  InputField() = default;
  std::string TypeName() const override { return "UIInput"; }

  Ref<Label> label;
  InputType inputType = InputType::Standard;
  KeyboardType keyboardType = KeyboardType::Default;
  Validation validation = Validation::None;
  OnReturnKey onReturnKey = OnReturnKey::Default;
  int characterLimit = 0;
  std::string defaultText;
  // (text so far, index of the new character, the character) -> the character to insert, or 0.
  std::function<char32_t(const std::string&, int, char32_t)> onValidate;
  Delegate<> onSubmit, onChange;
  static inline InputField* current = nullptr;

  const std::string& value() const { return value_; }
  void set_value(std::string v);
  bool isSelected() const;
  void set_isSelected(bool on);
  // Types text at the end, character by character, as the player would.
  void Insert(std::string_view text);
  void Submit();
  void RemoveFocus() { set_isSelected(false); }

  void OnSelect(bool selected) override { UpdateLabel(); (void)selected; }
  void Start() override;
  void Update() override;

 private:
  char32_t Validate(char32_t c) const;
  void UpdateLabel();
  std::string value_;
  bool labelEncoding_ = true, labelEncodingKnown_ = false;  // the label's own tag setting, for defaultText
};

}  // namespace engine::ui

UI_ENUM_NAMES(engine::ui::InputField::InputType, "Standard", "AutoCorrect", "Password")
UI_ENUM_NAMES(engine::ui::InputField::KeyboardType, "Default", "ASCIICapable", "NumbersAndPunctuation", "URL",
              "NumberPad", "PhonePad", "NamePhonePad", "EmailAddress")
UI_ENUM_NAMES(engine::ui::InputField::Validation, "None", "Integer", "Float", "Alphanumeric", "Username", "Name",
              "Filename")
UI_ENUM_NAMES(engine::ui::InputField::OnReturnKey, "Default", "Submit", "NewLine")
