/*
 * Reduces each native result to an event id and one std::any argument, then lets the inherited
 * Execute call CallBackNotify for the script ids registered under it.
 */
#include "client/scripthost/NativeModule.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

void NativeModule::NotifyHandle(const std::string& jsonData) {
  // With exceptions off, malformed text parses to a discarded value, which also fails the object
  // check.
  nlohmann::json message = nlohmann::json::parse(jsonData, nullptr, false);
  if (!message.is_object()) throw std::invalid_argument("a native message must be a JSON object: " + jsonData);
  auto method = message.find("Method");
  if (method == message.end()) return;
  // A non-string name is looked up by its JSON text: 7 becomes "7".
  std::string type = method->is_string() ? method->get<std::string>() : method->dump();
  Execute(CallBackNotify, type, {std::any(jsonData)});
}

void NativeModule::NotifyHandle(const std::string& csID, engine::Texture* tex) {
  if (!tex) return;
  Execute(CallBackNotify, csID, {std::any(tex)});
}

void NativeModule::NotifyHandle(const std::string& csID, std::shared_ptr<VoiceData> data) {
  if (!data) return;
  Execute(CallBackNotify, csID, {std::any(std::move(data))});
}
