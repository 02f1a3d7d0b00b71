// The dynamic-link service's stand-in: short links for a link description, and the links the
// app is opened with. The desktop reaches no link service: by default a short link is made from
// the description's domain prefix and a stable code of its long form; tests (and headless runs)
// set the answer instead: a given link, a cancel or a failure. Every request is recorded in
// ServiceJournal ("links", "CreateShortLink", with the description's members).
//
// Main thread only. A request's answer is posted to the main thread (the next frame), as the
// phone's service answers from its own thread and the caller brings it back.
#pragma once
#include <functional>
#include <map>
#include <string>

namespace engine::services {

class DynamicLinks {
 public:
  enum class Outcome { Success, Canceled, Failed };
  struct Answer {
    Outcome outcome = Outcome::Success;
    std::string text;  // the short link, or why it failed
  };
  // A link description: member name -> text ("link", "domainUriPrefix", "android.packageName", ...).
  using Description = std::map<std::string, std::string>;
  using Responder = std::function<Answer(const Description&)>;

  // The answer of later requests; none: the default made-up short link.
  static void SetResponder(Responder r);
  // What the default answer is for a description: domainUriPrefix + "/" + a code of six letters
  // and digits from the description (empty prefix: a failure).
  static Answer DefaultAnswer(const Description& description);
  // Asks for a short link; `done` runs on the main thread at the next frame.
  static void CreateShortLink(const Description& description, std::function<void(const Answer&)> done);

  // The app's received-link listener (one; a new one replaces it, none forgets it).
  static void OnLinkReceived(std::function<void(const std::string& url)> listener);
  // The service hands the app a link it was opened with (the listener hears it at once).
  static void ReceiveLink(const std::string& url);

  // Forgets the responder and the listener (tests).
  static void Reset();
};

}  // namespace engine::services
