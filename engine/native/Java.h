// The Java-object bridge as the desktop answers it: class handles and objects by class name,
// typed static and instance calls, static fields, object creation and a post to the phone's UI
// thread. Plugin classes are defined here by name (DesktopPlugins.h defines the app's own), each
// method a handler; a call to a class or method nobody defined fails as the phone's bridge does,
// with an exception to the caller. Every call is recorded, so tests see what the shell asked for.
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine::native {

class JavaObject;
using JavaRunnable = std::function<void()>;
// A value crossing the bridge: nothing (void or null), text, a 32-bit or 64-bit int, a boolean, a
// double, an object (none: null) or a runnable.
using JavaValue =
    std::variant<std::monostate, std::string, std::int32_t, std::int64_t, bool, double, std::shared_ptr<JavaObject>,
                 JavaRunnable>;
using JavaArgs = std::vector<JavaValue>;

// What the phone's bridge raises: a missing class or method, a wrong answer type, or an exception
// thrown by the plugin itself (its text as given).
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One instance of a defined class; its fields are the plugin's own state.
class JavaObject {
 public:
  explicit JavaObject(std::string className) : className_(std::move(className)) {}
  const std::string& className() const { return className_; }
  std::map<std::string, JavaValue> fields;

 private:
  std::string className_;
};

struct JavaCall {
  std::string className;
  std::string method;            // "<init>" for object creation, "get:FIELD" for a static field read
  std::vector<std::string> args;  // each argument as text ("null", "true", numbers in decimal)
  bool instance = false;
};

class Java {
 public:
  using StaticMethod = std::function<JavaValue(const JavaArgs&)>;
  using InstanceMethod = std::function<JavaValue(JavaObject&, const JavaArgs&)>;
  using Constructor = std::function<void(JavaObject&, const JavaArgs&)>;

  static void DefineClass(const std::string& className);
  static void DefineStatic(const std::string& className, const std::string& method, StaticMethod m);
  static void DefineMethod(const std::string& className, const std::string& method, InstanceMethod m);
  static void DefineConstructor(const std::string& className, Constructor c);
  static void SetStaticField(const std::string& className, const std::string& field, JavaValue value);
  static bool HasClass(const std::string& className);

  // Every call made so far, oldest first; calls of one method.
  static std::vector<JavaCall> Calls();
  static std::vector<JavaCall> CallsOf(const std::string& className, const std::string& method);
  static void ClearCalls();
  // Forgets every class (tests install the desktop plugins again afterwards) and every call.
  static void Reset();

  // Runnables posted to the UI thread run at the start of the next frame (the desktop has no
  // second thread for them); tests may run them at once.
  static void RunOnUiThread(JavaRunnable r);
  static int RunPendingUiWork();

  static std::string Text(const JavaValue& v);

  // The raw operations behind the handles below.
  static JavaValue InvokeStatic(const std::string& className, const std::string& method, const JavaArgs& args);
  static JavaValue InvokeMethod(JavaObject& self, const std::string& method, const JavaArgs& args);
  static JavaValue GetStatic(const std::string& className, const std::string& field);
  static std::shared_ptr<JavaObject> Create(const std::string& className, const JavaArgs& args);
};

namespace detail {
inline JavaValue ToJava(const char* s) { return std::string(s ? s : ""); }
inline JavaValue ToJava(const std::string& s) { return s; }
inline JavaValue ToJava(std::int32_t v) { return v; }
inline JavaValue ToJava(std::int64_t v) { return v; }
inline JavaValue ToJava(bool v) { return v; }
inline JavaValue ToJava(double v) { return v; }
inline JavaValue ToJava(std::shared_ptr<JavaObject> o) { return o; }
inline JavaValue ToJava(JavaRunnable r) { return r; }
template <class R>
R FromJava(const JavaValue& v, const std::string& what) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, std::shared_ptr<JavaObject>>) {
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    if (auto* o = std::get_if<std::shared_ptr<JavaObject>>(&v)) return *o;
    throw JavaException("java.lang.ClassCastException: " + what + " did not answer an object");
  } else if constexpr (std::is_same_v<R, std::string>) {
    if (std::holds_alternative<std::monostate>(v)) return std::string();  // a null string reads as empty
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    throw JavaException("java.lang.ClassCastException: " + what + " did not answer a string");
  } else if constexpr (std::is_same_v<R, std::int64_t>) {
    if (auto* l = std::get_if<std::int64_t>(&v)) return *l;
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    throw JavaException("java.lang.ClassCastException: " + what + " did not answer a long");
  } else {
    if (auto* r = std::get_if<R>(&v)) return *r;
    throw JavaException("java.lang.ClassCastException: " + what + " answered another type");
  }
}
}  // namespace detail

// A class handle by name (the class must exist when a call is made).
class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className) : className_(std::move(className)) {}
  const std::string& className() const { return className_; }
  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    JavaValue v = Java::InvokeStatic(className_, method, {detail::ToJava(std::forward<A>(args))...});
    return detail::FromJava<R>(v, className_ + "." + method);
  }
  template <class R>
  R GetStatic(const std::string& field) const {
    return detail::FromJava<R>(Java::GetStatic(className_, field), className_ + "." + field);
  }

 private:
  std::string className_;
};

// An object handle; a null handle (no object) fails every call with a NullPointerException.
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  explicit AndroidJavaObject(std::shared_ptr<JavaObject> o) : obj_(std::move(o)) {}
  template <class... A>
  static AndroidJavaObject New(const std::string& className, A&&... args) {
    return AndroidJavaObject(Java::Create(className, {detail::ToJava(std::forward<A>(args))...}));
  }
  bool isNull() const { return !obj_; }
  const std::shared_ptr<JavaObject>& get() const { return obj_; }
  template <class R = void, class... A>
  R Call(const std::string& method, A&&... args) const {
    if (!obj_) throw JavaException("java.lang.NullPointerException: " + method + " on a null object");
    JavaValue v = Java::InvokeMethod(*obj_, method, {detail::ToJava(std::forward<A>(args))...});
    return detail::FromJava<R>(v, obj_->className() + "." + method);
  }

 private:
  std::shared_ptr<JavaObject> obj_;
};

}  // namespace engine::native
