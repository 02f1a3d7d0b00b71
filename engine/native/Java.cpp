/*
 * Keeps a table of classes by name and dispatches static calls, instance calls, field reads and
 * object creation to the handlers stored there. Each of these operations is recorded first, then
 * looked up, then run, and a failed lookup throws a JavaException. Classes, recorded calls and
 * queued UI work share one Bridge object, which Reset empties. Work for the UI thread waits in a
 * queue that a callback posted to Player drains.
 */
#include "engine/native/Java.h"

#include <deque>

#include "engine/core/Player.h"

namespace engine::native {

namespace {

struct ClassDef {
  std::map<std::string, Java::StaticMethod> statics;
  std::map<std::string, Java::InstanceMethod> methods;
  std::map<std::string, JavaValue> fields;
  Java::Constructor ctor;
};

struct Bridge {
  std::map<std::string, ClassDef> classes;
  std::vector<JavaCall> calls;
  std::deque<JavaRunnable> uiWork;
};

Bridge& B() {
  static Bridge b;
  return b;
}

// The reference stays valid while other classes are added, since std::map does not move its
// entries; Reset ends its life.
ClassDef& Find(const std::string& className) {
  auto it = B().classes.find(className);
  if (it == B().classes.end()) throw JavaException("java.lang.ClassNotFoundException: " + className);
  return it->second;
}

// Arguments are stored as text, so the record keeps no objects or runnables alive and does not
// change when they do.
void Record(const std::string& cls, const std::string& method, const JavaArgs& args, bool instance) {
  JavaCall call{cls, method, {}, instance};
  for (const auto& a : args) call.args.push_back(Java::Text(a));
  B().calls.push_back(std::move(call));
}

}  // namespace

// Indexing creates an empty entry when there is none and leaves an existing class as it is. The
// other Define functions rely on the same effect, so they need no DefineClass first.
void Java::DefineClass(const std::string& className) { B().classes[className]; }
void Java::DefineStatic(const std::string& className, const std::string& method, StaticMethod m) {
  B().classes[className].statics[method] = std::move(m);
}
void Java::DefineMethod(const std::string& className, const std::string& method, InstanceMethod m) {
  B().classes[className].methods[method] = std::move(m);
}
void Java::DefineConstructor(const std::string& className, Constructor c) { B().classes[className].ctor = std::move(c); }
void Java::SetStaticField(const std::string& className, const std::string& field, JavaValue value) {
  B().classes[className].fields[field] = std::move(value);
}
bool Java::HasClass(const std::string& className) { return B().classes.count(className) > 0; }

std::vector<JavaCall> Java::Calls() { return B().calls; }
std::vector<JavaCall> Java::CallsOf(const std::string& className, const std::string& method) {
  std::vector<JavaCall> out;
  for (const auto& c : B().calls)
    if (c.className == className && c.method == method) out.push_back(c);
  return out;
}
void Java::ClearCalls() { B().calls.clear(); }
void Java::Reset() {
  B().classes.clear();
  B().calls.clear();
  // Callbacks already posted to Player are not withdrawn; they find the queue empty and run
  // nothing.
  B().uiWork.clear();
}

void Java::RunOnUiThread(JavaRunnable r) {
  if (!r) return;
  B().uiWork.push_back(std::move(r));
  // One callback is posted per runnable, but the first one to run drains the whole queue and the
  // others then find it empty.
  engine::Player::Post([] { RunPendingUiWork(); });
}

int Java::RunPendingUiWork() {
  int n = 0;
  while (!B().uiWork.empty()) {
    // Taken off the queue before it runs, because it may post more work or throw. New work runs in
    // the same pass: with two queued, and the first posting another, the result is 3.
    JavaRunnable r = std::move(B().uiWork.front());
    B().uiWork.pop_front();
    ++n;
    r();
  }
  return n;
}

std::string Java::Text(const JavaValue& v) {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int32_t i) const { return std::to_string(i); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    // std::to_string writes six decimals, so 0.5 is recorded as "0.500000".
    std::string operator()(double d) const { return std::to_string(d); }
    std::string operator()(const std::shared_ptr<JavaObject>& o) const { return o ? o->className() : "null"; }
    std::string operator()(const JavaRunnable&) const { return "java.lang.Runnable"; }
  };
  return std::visit(V{}, v);
}

JavaValue Java::InvokeStatic(const std::string& className, const std::string& method, const JavaArgs& args) {
  // Recorded before the lookup, so calls to unknown classes or methods appear in Calls() too.
  Record(className, method, args, false);
  ClassDef& c = Find(className);
  auto it = c.statics.find(method);
  if (it == c.statics.end()) throw JavaException("java.lang.NoSuchMethodError: static " + className + "." + method);
  return it->second(args);
}

JavaValue Java::InvokeMethod(JavaObject& self, const std::string& method, const JavaArgs& args) {
  Record(self.className(), method, args, true);
  // Handled before the class lookup, so it works on an object whose class has no such method or is
  // not defined at all. The runnable is queued, not run here.
  if (method == "runOnUiThread") {  // what every activity-like object offers
    if (args.size() == 1)
      if (auto* r = std::get_if<JavaRunnable>(&args[0])) {
        RunOnUiThread(*r);
        return {};
      }
    throw JavaException("java.lang.IllegalArgumentException: runOnUiThread takes one runnable");
  }
  ClassDef& c = Find(self.className());
  auto it = c.methods.find(method);
  if (it == c.methods.end()) throw JavaException("java.lang.NoSuchMethodError: " + self.className() + "." + method);
  return it->second(self, args);
}

JavaValue Java::GetStatic(const std::string& className, const std::string& field) {
  // The "get:" prefix sets a field read apart from a call to a method of the same name.
  Record(className, "get:" + field, {}, false);
  ClassDef& c = Find(className);
  auto it = c.fields.find(field);
  if (it == c.fields.end()) throw JavaException("java.lang.NoSuchFieldError: " + className + "." + field);
  return it->second;
}

std::shared_ptr<JavaObject> Java::Create(const std::string& className, const JavaArgs& args) {
  Record(className, "<init>", args, false);
  ClassDef& c = Find(className);
  auto o = std::make_shared<JavaObject>(className);
  // The constructor handler is optional; without one the arguments are recorded but otherwise
  // ignored. If it throws, the caller gets no object.
  if (c.ctor) c.ctor(*o, args);
  return o;
}

}  // namespace engine::native
