// The message types a state's "pb" module knows: descriptor sets parsed with libprotobuf.
// A Pool is one immutable generation of loaded files; loading or clearing makes a new one, and an
// encode or decode in progress keeps the generation it started with.
#pragma once
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::lua::pb {

namespace gp = google::protobuf;

enum class Int64Mode { Number, String, Hex };
enum class DefaultsMode { Auto, None, Use, Metatable };

// What scripts set with pb.option (see README.md for the option names).
struct Options {
  bool enumAsName = true;                       // decode enums as their names (else numbers)
  Int64Mode int64 = Int64Mode::Number;          // how 64-bit integers are decoded
  DefaultsMode defaults = DefaultsMode::Auto;   // absent fields on decode (Auto: proto3 scalars only)
  bool encodeDefaults = false;                  // encode proto3 scalars that hold their default
  bool decodeDefaultArray = false;              // absent repeated fields and maps decode as empty tables
  bool utf8Check = true;                        // proto3 string fields must be valid UTF-8
};

// Per message type: its fields in number order and a lookup by number.
struct MessageInfo {
  std::vector<const gp::FieldDescriptor*> sorted;
  std::vector<const gp::FieldDescriptor*> byNumber;  // index = number, when the numbers are small
};

class Pool {
 public:
  // Builds a generation from files (dependencies before or after their users); none and why when
  // a file does not build.
  static std::shared_ptr<const Pool> Build(std::vector<gp::FileDescriptorProto> files,
                                           std::set<std::string, std::less<>> hidden, std::string* error);

  // Types by full name, with or without the leading "."; hidden (cleared) types are not found.
  const gp::Descriptor* Message(std::string_view name) const;
  const gp::EnumDescriptor* Enum(std::string_view name) const;
  const std::vector<gp::FileDescriptorProto>& files() const { return files_; }
  const std::set<std::string, std::less<>>& hidden() const { return hidden_; }
  // The fields of d in field-number order (the order they are written in) and by number.
  const MessageInfo& Info(const gp::Descriptor* d) const;
  static const gp::FieldDescriptor* FieldByNumber(const MessageInfo& info, const gp::Descriptor* d, uint32_t number) {
    if (number < info.byNumber.size()) return info.byNumber[number];
    return info.byNumber.empty() ? d->FindFieldByNumber(static_cast<int>(number)) : nullptr;
  }
  // Every visible type: full name with the leading ".", short name, and "message", "enum" or "map".
  void ForEachType(const std::function<void(const std::string&, const std::string&, const char*)>& fn) const;

 private:
  struct Collector : gp::DescriptorPool::ErrorCollector {
    std::string text;
    void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override;
  };
  Pool() = default;
  bool Visible(const std::string& fullName) const { return hidden_.find(fullName) == hidden_.end(); }

  std::vector<gp::FileDescriptorProto> files_;
  gp::SimpleDescriptorDatabase db_;
  Collector collector_;
  std::unique_ptr<gp::DescriptorPool> pool_;
  std::set<std::string, std::less<>> hidden_;
  mutable std::unordered_map<const gp::Descriptor*, MessageInfo> info_;
};

class Schema {
 public:
  Schema();
  // Adds the files of a serialized FileDescriptorSet; a file already loaded under the same name is
  // replaced. False and why when the set does not parse or build (nothing changes then).
  bool Load(std::string_view bytes, std::string* error);
  void Clear();
  // Forgets one type by name; false when there is none.
  bool Hide(std::string_view typeName);
  std::shared_ptr<const Pool> pool() const { return pool_; }
  Options options;

 private:
  std::shared_ptr<const Pool> pool_;
};

}  // namespace engine::lua::pb
