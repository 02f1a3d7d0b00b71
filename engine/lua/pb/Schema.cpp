/*
 * Turns serialized descriptor sets into generations of message and enum types that can be looked
 * up by name. Schema holds the current generation; Load, Clear and Hide build a fresh Pool from
 * file protos and a set of hidden names, then swap the pointer. Load and Hide swap only after the
 * build succeeds, so a failure leaves the old types in force. Hiding filters lookups by name and
 * does not remove the definition, so types that refer to a hidden one still build.
 */
#include "engine/lua/pb/Schema.h"

#include <algorithm>

namespace engine::lua::pb {

namespace {
// Descriptor full names have no leading dot, so lookups and the hidden set use this form: ".a.B"
// becomes "a.B".
std::string_view Bare(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return name;
}
}  // namespace

void Pool::Collector::AddError(const std::string& filename, const std::string& element, const gp::Message*,
                               ErrorLocation, const std::string& message) {
  // One failed build can report several errors; they are joined into a single line.
  if (!text.empty()) text += "; ";
  text += filename + ": " + element + ": " + message;
}

std::shared_ptr<const Pool> Pool::Build(std::vector<gp::FileDescriptorProto> files,
                                        std::set<std::string, std::less<>> hidden, std::string* error) {
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<Pool> p(new Pool);
  p->files_ = std::move(files);
  p->hidden_ = std::move(hidden);
  for (const auto& f : p->files_) {
    if (!p->db_.Add(f)) {
      if (error) *error = "cannot add " + f.name() + " (a name it defines is taken)";
      return nullptr;
    }
  }
  p->pool_ = std::make_unique<gp::DescriptorPool>(&p->db_, &p->collector_);
  for (const auto& f : p->files_) {
    // The descriptor pool builds files from the database on demand. Asking for each one forces the
    // build now, pulls in its dependencies whatever their order, and brings errors out here
    // instead of at a later lookup.
    if (!p->pool_->FindFileByName(f.name())) {
      if (error) *error = p->collector_.text.empty() ? "cannot build " + f.name() : p->collector_.text;
      return nullptr;
    }
  }
  return p;
}

const gp::Descriptor* Pool::Message(std::string_view name) const {
  std::string bare(Bare(name));
  if (!Visible(bare)) return nullptr;
  return pool_ ? pool_->FindMessageTypeByName(bare) : nullptr;
}

const gp::EnumDescriptor* Pool::Enum(std::string_view name) const {
  std::string bare(Bare(name));
  if (!Visible(bare)) return nullptr;
  return pool_ ? pool_->FindEnumTypeByName(bare) : nullptr;
}

// Fills the cache on first use, though the method is const. The returned reference stays valid as
// more types are added.
const MessageInfo& Pool::Info(const gp::Descriptor* d) const {
  auto it = info_.find(d);
  if (it != info_.end()) return it->second;
  MessageInfo info;
  info.sorted.reserve(static_cast<size_t>(d->field_count()));
  for (int i = 0; i < d->field_count(); ++i) info.sorted.push_back(d->field(i));
  std::sort(info.sorted.begin(), info.sorted.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
  // A dense table when the highest number is small; otherwise lookups go to the descriptor.
  constexpr int kDenseLimit = 1024;
  if (!info.sorted.empty() && info.sorted.back()->number() < kDenseLimit) {
    // One slot more than the highest number, so numbers index directly: fields 1 and 5 give six
    // slots, with 0, 2, 3 and 4 null.
    info.byNumber.assign(static_cast<size_t>(info.sorted.back()->number()) + 1, nullptr);
    for (auto* f : info.sorted) info.byNumber[static_cast<size_t>(f->number())] = f;
  }
  return info_.emplace(d, std::move(info)).first->second;
}

void Pool::ForEachType(const std::function<void(const std::string&, const std::string&, const char*)>& fn) const {
  if (!pool_) return;
  std::function<void(const gp::EnumDescriptor*)> onEnum = [&](const gp::EnumDescriptor* e) {
    if (Visible(e->full_name())) fn("." + e->full_name(), e->name(), "enum");
  };
  std::function<void(const gp::Descriptor*)> onMessage = [&](const gp::Descriptor* m) {
    if (Visible(m->full_name())) fn("." + m->full_name(), m->name(), m->options().map_entry() ? "map" : "message");
    // Nested types are visited even when their parent is hidden, because hiding covers one exact
    // name.
    for (int i = 0; i < m->nested_type_count(); ++i) onMessage(m->nested_type(i));
    for (int i = 0; i < m->enum_type_count(); ++i) onEnum(m->enum_type(i));
  };
  for (const auto& proto : files_) {
    const gp::FileDescriptor* f = pool_->FindFileByName(proto.name());
    if (!f) continue;
    for (int i = 0; i < f->message_type_count(); ++i) onMessage(f->message_type(i));
    for (int i = 0; i < f->enum_type_count(); ++i) onEnum(f->enum_type(i));
  }
}

// A build with no files succeeds, so pool_ is set from the start and the other methods use it
// without a null check.
Schema::Schema() { pool_ = Pool::Build({}, {}, nullptr); }

bool Schema::Load(std::string_view bytes, std::string* error) {
  gp::FileDescriptorSet set;
  // ParseFromArray takes an int length, so larger input is refused before the cast.
  if (bytes.size() > static_cast<size_t>(INT32_MAX) || !set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    if (error) *error = "the data is not a serialized descriptor set";
    return false;
  }
  std::vector<gp::FileDescriptorProto> files = pool_->files();
  auto hidden = pool_->hidden();
  for (const auto& f : set.file()) {
    auto same = std::find_if(files.begin(), files.end(), [&](const auto& g) { return g.name() == f.name(); });
    if (same != files.end())
      *same = f;
    else
      files.push_back(f);
  }
  // Built with nothing hidden, so that the lookups below can find cleared types and tell which
  // file defines them.
  auto built = Pool::Build(std::move(files), {}, error);
  if (!built) return false;
  // Types the new files define are visible again; other cleared types stay cleared.
  std::set<std::string, std::less<>> loaded;
  for (const auto& f : set.file()) loaded.insert(f.name());
  std::set<std::string, std::less<>> stillHidden;
  for (const auto& name : hidden) {
    const gp::FileDescriptor* home = nullptr;
    if (const gp::Descriptor* m = built->Message(name))
      home = m->file();
    else if (const gp::EnumDescriptor* e = built->Enum(name))
      home = e->file();
    // A cleared name whose file was not in this set, or that no file defines now, stays hidden.
    if (!home || loaded.count(home->name()) == 0) stillHidden.insert(name);
  }
  // A Pool keeps its hidden set for life, so a second build is needed to apply the remaining
  // names.
  if (!stillHidden.empty()) built = Pool::Build(built->files(), std::move(stillHidden), error);
  if (!built) return false;
  pool_ = std::move(built);
  return true;
}

// Drops hidden names along with the files; options stay as they are.
void Schema::Clear() { pool_ = Pool::Build({}, {}, nullptr); }

bool Schema::Hide(std::string_view typeName) {
  std::string bare(Bare(typeName));
  // An already hidden type is not found here, so hiding it twice returns false.
  if (!pool_->Message(bare) && !pool_->Enum(bare)) return false;
  auto hidden = pool_->hidden();
  hidden.insert(bare);
  auto built = Pool::Build(pool_->files(), std::move(hidden), nullptr);
  if (!built) return false;
  pool_ = std::move(built);
  return true;
}

}  // namespace engine::lua::pb
