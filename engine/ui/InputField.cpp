/*
 * Keeps a text value and mirrors it in a label. Typed text goes from Update to Insert, which
 * filters it one character at a time through Validate and onValidate, while backspace goes through
 * set_value, which applies only the length limit. Both refresh the label before raising onChange,
 * with current set to this field during the call. Listeners may destroy the field, so Update
 * checks a Ref before it goes on.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Current.h"
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
}  // namespace

void InputField::set_value(std::string v) {
  if (characterLimit > 0) {
    std::u32string u = DecodeUtf8(v);
    // The limit counts code points, not bytes, so the cut is made on decoded text and cannot split
    // a multi-byte character.
    if (u.size() > static_cast<size_t>(characterLimit)) v = EncodeUtf8(std::u32string_view(u).substr(0, characterLimit));
  }
  if (v == value_) return;
  value_ = std::move(v);
  UpdateLabel();
  CurrentScope<InputField> scope(current, this);
  onChange.Invoke();
}

// Without the null test, a field with no object would count as selected whenever nothing is
// selected.
bool InputField::isSelected() const { return gameObject() && Camera::selectedObject() == gameObject(); }

// Turning off clears the selection only if this field holds it, so another object's selection
// survives.
void InputField::set_isSelected(bool on) {
  if (on)
    Camera::set_selectedObject(gameObject());
  else if (isSelected())
    Camera::set_selectedObject(nullptr);
  UpdateLabel();
}

char32_t InputField::Validate(char32_t c) const {
  std::u32string text = DecodeUtf8(value_);
  switch (validation) {
    case Validation::None: return c;
    case Validation::Integer:
      if (IsDigit(c)) return c;
      return c == U'-' && text.empty() ? c : 0;
    case Validation::Float:
      if (IsDigit(c)) return c;
      if (c == U'-' && text.empty()) return c;
      return c == U'.' && text.find(U'.') == std::u32string::npos ? c : 0;
    case Validation::Alphanumeric:
      return IsDigit(c) || IsLower(c) || IsUpper(c) ? c : 0;
    case Validation::Username:
      if (IsUpper(c)) return c - U'A' + U'a';
      return IsDigit(c) || IsLower(c) || c == U'_' ? c : 0;
    // Capitalises each word: "jOHN smith" becomes "John Smith". An empty text counts as ending in
    // a space, so the first letter is raised, yet a leading or doubled space is refused.
    case Validation::Name: {
      char32_t last = text.empty() ? U' ' : text.back();
      if (c == U' ') return last != U' ' && !text.empty() ? c : 0;
      if (!IsLower(c) && !IsUpper(c) && c != U'\'' && c != U'-') return 0;
      if (last == U' ' && IsLower(c)) return c - U'a' + U'A';
      if (last != U' ' && IsUpper(c)) return c - U'A' + U'a';
      return c;
    }
    case Validation::Filename:
      for (char32_t bad : {U'/', U'\\', U':', U'*', U'?', U'"', U'<', U'>', U'|', U'\0'})
        if (c == bad) return 0;
      return c;
  }
  return c;
}

void InputField::Insert(std::string_view text) {
  std::u32string now = DecodeUtf8(value_);
  bool changed = false;
  for (char32_t c : DecodeUtf8(text)) {
    if (c == U'\n' && onReturnKey != OnReturnKey::NewLine) continue;
    if (c < U' ' && c != U'\n') continue;
    if (characterLimit > 0 && now.size() >= static_cast<size_t>(characterLimit)) break;
    char32_t v = Validate(c);
    if (v && onValidate) v = onValidate(EncodeUtf8(now), static_cast<int>(now.size()), v);
    if (!v) continue;
    now += v;
    // Validate reads value_, so it must be current before the next character: in "1.2." the second
    // dot is refused because the first is already stored.
    value_ = EncodeUtf8(now);
    changed = true;
  }
  if (!changed) return;
  UpdateLabel();
  CurrentScope<InputField> scope(current, this);
  onChange.Invoke();
}

void InputField::Submit() {
  CurrentScope<InputField> scope(current, this);
  onSubmit.Invoke();
}

void InputField::UpdateLabel() {
  Label* l = label.get();
  if (!l) return;
  // The label's own tag setting has to be read before the first set_supportEncoding(false) below,
  // or that false would be remembered instead.
  if (!labelEncodingKnown_) {
    labelEncoding_ = l->supportEncoding();
    labelEncodingKnown_ = true;
  }
  if (value_.empty() && !isSelected()) {
    l->set_supportEncoding(labelEncoding_);
    l->set_text(defaultText);
    return;
  }
  // What the player typed is shown as typed: brackets in it are not colour tags.
  l->set_supportEncoding(false);
  if (inputType == InputType::Password)
    l->set_text(std::string(DecodeUtf8(value_).size(), '*'));
  else
    l->set_text(value_);
}

void InputField::Start() {
  // Text already in the label becomes the prompt, unless a prompt or a value was set earlier.
  if (defaultText.empty() && label && value_.empty()) defaultText = label->text();
  UpdateLabel();
}

void InputField::Update() {
  if (!isSelected()) return;
  // Insert and set_value run listeners that may destroy this field; the Ref then tests false and
  // no member is touched again.
  Ref<InputField> self(this);
  if (!Input::inputString().empty()) Insert(Input::inputString());
  if (!self) return;
  if (Camera::KeyDown("backspace") && !value_.empty()) {
    std::u32string u = DecodeUtf8(value_);
    u.pop_back();
    set_value(EncodeUtf8(u));
  }
  if (!self) return;
  if (Camera::KeyDown("return") || Camera::KeyDown("enter")) {
    if (onReturnKey == OnReturnKey::NewLine)
      Insert("\n");
    else
      Submit();
  }
}

}  // namespace engine::ui
