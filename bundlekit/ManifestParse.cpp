// Manifest::Parse: one pass over the text straight into the bundle table, with no document tree
// in between (a manifest of 50,000 bundles is read in a few tens of milliseconds instead of a few
// hundred). It refuses exactly what the document form refused and with the same texts, in the
// same order of precedence: broken or too deeply nested JSON first, then the format, the name,
// the bundle list, the first bad entry (its members checked in a fixed order, wherever they stand
// in the text), and names listed twice. Members may come in any order; a member given twice
// counts with its last value; members the format does not know are skipped.
#include <locale.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bundlekit/Formats.h"
#include "bundlekit/Md5.h"
#include "bundlekit/Signature.h"
#include "engine/core/JsonDepth.h"

namespace bundlekit {

namespace {

// A key is one of the format's member names (compared with a length known when compiling).
template <std::size_t N>
bool Is(std::string_view key, const char (&name)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// Whether every byte is a lower-case hexadecimal digit (what IsLowerHex says, 16 bytes a step).
bool LowerHexDigits(std::string_view s) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1);
  const __m128i belowA = _mm_set1_epi8('a' - 1), aboveF = _mm_set1_epi8('f' + 1);
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // (signed compares: a byte of 0x80 or more is below '0' and below 'a')
    __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, below0), _mm_cmplt_epi8(v, above9));
    __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(v, belowA), _mm_cmplt_epi8(v, aboveF));
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) return false;
  }
#endif
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Where a member stands after the pass.
enum class Seen { Missing, WrongKind, Value };

// A list of names inside a bundle entry ("dependencies", "groups", "assets").
struct NameList {
  Seen seen = Seen::Missing;
  std::size_t count = 0;
  enum class Bad { None, NotString, Refused } bad = Bad::None;  // its first bad element
  std::string refused;                                           // that element when refused
};

class ManifestStream {
 public:
  explicit ManifestStream(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Manifest> Run(std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Manifest> {
      if (error) *error = std::move(why);
      return std::nullopt;
    };
    if (!Document()) return fail("manifest is not a JSON object");
    if (!formatOk_) return fail("manifest: unknown format (expected " + std::to_string(kFormat) + ")");
    if (name_ != Seen::Value) return fail("manifest: \"name\" must be a string");
    if (!IsSafeName(m_.name)) return fail("manifest: refused name \"" + m_.name + "\"");
    if (bundles_ != Seen::Value || bundleCount_ > kMaxEntries) return fail("manifest: \"bundles\" must be an array");
    if (!entryError_.empty())
      return fail(entryErrorOfManifest_ ? "manifest " + m_.name + ": " + entryError_ : entryError_);
    // Sorted by name, each name once (the publisher writes them sorted: one pass finds that).
    // (each entry was held against the one before it as it was added)
    auto& b = m_.bundles;
    std::size_t twice = twice_;
    if (!sorted_) {
      std::sort(b.begin(), b.end(), [](const BundleEntry& x, const BundleEntry& y) { return x.name < y.name; });
      twice = 0;
      for (std::size_t i = 1; i < b.size() && twice == 0; ++i)
        if (b[i].name == b[i - 1].name) twice = i;
    }
    if (twice) return fail("manifest " + m_.name + ": \"" + b[twice].name + "\" is listed twice");
    return std::move(m_);
  }

 private:
  // ---- the JSON grammar ----

  void Space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Peek(char c) {
    Space();
    return p_ < end_ && *p_ == c;
  }
  bool Enter() { return ++depth_ <= engine::json::kMaxDepth; }
  void Leave() { --depth_; }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(p_[i]);
      if (h < 0) return false;
      out = out << 4 | static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }
  static void PutUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // A well-formed UTF-8 sequence of two to four bytes starting at p_ (RFC 3629: no overlong
  // forms, no surrogates, nothing past U+10FFFF); its length, or 0.
  std::size_t Utf8Sequence() const {
    auto at = [&](std::ptrdiff_t i) { return p_ + i < end_ ? static_cast<unsigned char>(p_[i]) : 0u; };
    auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(i) >= lo && at(i) <= hi; };
    unsigned c = at(0);
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
  }
  // Whether any of 8 bytes needs a closer look in a string: a quote, a backslash, a control
  // character or a byte of a multi-byte sequence.
  static bool Special8(std::uint64_t v) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return (zero(v ^ (ones * '"')) | zero(v ^ (ones * '\\')) | ((v - ones * 0x20) & ~v & highs) | (v & highs)) != 0;
  }
  // The first byte at or after p_ that needs a closer look in a string (see Special8), or end_.
  const char* PlainRunEnd(const char* q) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
    while (end_ - q >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      // (a signed compare: below 0x20 catches control characters and every byte of 0x80 or more)
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                 _mm_cmplt_epi8(v, space));
      if (int mask = _mm_movemask_epi8(hit)) return q + __builtin_ctz(static_cast<unsigned>(mask));
      q += 16;
    }
#endif
    std::uint64_t v;
    while (end_ - q >= 8 && (std::memcpy(&v, q, 8), !Special8(v))) q += 8;
    while (q < end_) {
      auto c = static_cast<unsigned char>(*q);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++q;
    }
    return q;
  }
  // A string at p_ (its opening quote seen); `out` views its text: in the input when it holds no
  // escapes (nothing copied), else decoded into `buffer`.
  bool StringView(std::string_view& out, std::string& buffer) {
    const char* run = p_ + 1;
    const char* q = PlainRunEnd(run);
    if (q < end_ && *q == '"') {
      out = std::string_view(run, static_cast<std::size_t>(q - run));
      p_ = q + 1;
      return true;
    }
    if (!String(buffer)) return false;
    out = buffer;
    return true;
  }
  // A string at p_ (after its opening quote was seen by Peek); its text into `out`.
  bool String(std::string& out) {
    ++p_;
    const char* run = p_;
    p_ = PlainRunEnd(p_);
    if (p_ < end_ && *p_ == '"') {  // the common case: no escapes, no multi-byte characters
      out.assign(run, static_cast<std::size_t>(p_ - run));
      ++p_;
      return true;
    }
    out.assign(run, static_cast<std::size_t>(p_ - run));
    for (;;) {
      run = p_;
      p_ = PlainRunEnd(p_);
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ >= end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        std::size_t n = Utf8Sequence();
        if (n == 0) return false;
        out.append(p_, n);
        p_ += n;
        continue;
      }
      if (++p_ >= end_) return false;  // a backslash
      char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate without its high one
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned lo = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!Hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          PutUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  // A number: its kind as the document form keeps it (an unsigned or signed integer when it is
  // written as one and fits 64 bits, a floating-point number otherwise).
  enum class Number { Unsigned, Signed, Float };
  bool ReadNumber(Number& kind, std::uint64_t& u, std::int64_t& s) {
    const char* start = p_;
    bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    auto digit = [&] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
    if (!digit()) return false;
    bool overflow = false;
    u = 0;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (digit()) {
        unsigned d = static_cast<unsigned>(*p_++ - '0');
        if (u > (UINT64_MAX - d) / 10) overflow = true;
        u = u * 10 + d;
      }
    }
    bool fraction = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      fraction = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
      fraction = true;
    }
    if (fraction || overflow) {
      kind = Number::Float;
      // A number too large for a double is broken JSON to the document form.
      static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
      std::string token(start, p_);
      if (!std::isfinite(strtod_l(token.c_str(), nullptr, c))) return false;
    } else if (!negative) {
      kind = Number::Unsigned;
    } else if (u <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      kind = Number::Signed;
      s = u == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(u);
    } else {
      kind = Number::Float;
    }
    return true;
  }
  bool Literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }
  // Any value, read for its well-formedness only.
  bool Skip() {
    Space();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '"': {
        std::string_view text;
        return StringView(text, scratch_);
      }
      case '{': {
        ++p_;
        if (!Enter()) return false;
        if (!Eat('}')) {
          do {
            std::string_view key;
            if (!Peek('"') || !StringView(key, key_) || !Eat(':') || !Skip()) return false;
          } while (Eat(','));
          if (!Eat('}')) return false;
        }
        Leave();
        return true;
      }
      case '[': {
        ++p_;
        if (!Enter()) return false;
        if (!Eat(']')) {
          do {
            if (!Skip()) return false;
          } while (Eat(','));
          if (!Eat(']')) return false;
        }
        Leave();
        return true;
      }
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: {
        Number kind;
        std::uint64_t u;
        std::int64_t s;
        return ReadNumber(kind, u, s);
      }
    }
  }
  // An object's members: `member(key)` reads each value (false: broken JSON).
  template <class F>
  bool Members(F&& member) {
    ++p_;  // '{'
    if (!Enter()) return false;
    if (!Eat('}')) {
      do {
        std::string_view key;  // (in key_ only when escaped: a value read after it never moves it)
        if (!Peek('"') || !StringView(key, key_) || !Eat(':')) return false;
        Space();
        if (p_ >= end_ || !member(key)) return false;
      } while (Eat(','));
      if (!Eat('}')) return false;
    }
    Leave();
    return true;
  }
  // An array's elements: `element()` reads each (false: broken JSON).
  template <class F>
  bool Elements(F&& element) {
    ++p_;  // '['
    if (!Enter()) return false;
    if (!Eat(']')) {
      do {
        Space();
        if (p_ >= end_ || !element()) return false;
      } while (Eat(','));
      if (!Eat(']')) return false;
    }
    Leave();
    return true;
  }

  // ---- the manifest ----

  bool Document() {
    if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {  // a byte-order mark
      if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
        return false;
      p_ += 3;
    }
    if (!Peek('{')) return false;
    bool ok = Members([&](std::string_view key) {
      if (Is(key, "format")) return Format();
      if (Is(key, "name")) return StringMember(m_.name, name_);
      if (Is(key, "bundles")) return Bundles();
      return Skip();
    });
    Space();
    if (!ok) return false;
    if (p_ == end_) return true;
    // The document form ends its input at a NUL byte (what follows is never read, though its
    // nesting is still bounded).
    return *p_ == '\0' && engine::json::DepthWithin(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
  }

  bool Format() {
    formatOk_ = false;
    if (p_ >= end_ || !(*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) return Skip();
    Number kind;
    std::uint64_t u;
    std::int64_t s;
    if (!ReadNumber(kind, u, s)) return false;
    // (an integer read as the document form reads it as int)
    if (kind == Number::Unsigned) formatOk_ = static_cast<int>(u) == kFormat;
    if (kind == Number::Signed) formatOk_ = static_cast<int>(s) == kFormat;
    return true;
  }

  template <class Text>
  bool StringMember(Text& out, Seen& seen) {
    if (p_ < end_ && *p_ == '"') {
      seen = Seen::Value;
      std::string_view text;
      if (!StringView(text, scratch_)) return false;
      out = Text(text);
      return true;
    }
    seen = Seen::WrongKind;
    out.clear();
    return Skip();
  }

  bool Bundles() {
    // A second "bundles" member replaces the first.
    m_.bundles.clear();
    sorted_ = true;
    twice_ = 0;
    bundleCount_ = 0;
    entryError_.clear();
    if (p_ >= end_ || *p_ != '[') {
      bundles_ = Seen::WrongKind;
      return Skip();
    }
    bundles_ = Seen::Value;
    // Room for every entry at once: each is an object, so the braces left in the text bound
    // their count (one scan, far cheaper than regrowing a table of 50,000 entries).
    std::size_t braces = 0;
    for (const char* q = p_; (q = static_cast<const char*>(std::memchr(q, '{', static_cast<std::size_t>(end_ - q))));
         ++q)
      ++braces;
    // (bounded too by the text an entry takes at least, and by a size whose untouched part costs
    // only address space, so a text of braces reserves little)
    constexpr std::size_t kMinEntryText = 64, kMaxReserved = 1 << 17;
    m_.bundles.reserve(std::min({braces, static_cast<std::size_t>(end_ - p_) / kMinEntryText, kMaxReserved}));
    return Elements([&] {
      ++bundleCount_;
      if (!entryError_.empty() || bundleCount_ > kMaxEntries) return Skip();  // only the JSON counts now
      if (*p_ != '{') {
        entryError_ = "a bundle entry is not an object";
        entryErrorOfManifest_ = true;
        return Skip();
      }
      return Entry();
    });
  }

  bool Names(std::vector<std::string>& out, NameList& list, bool assetPaths) {
    out.clear();
    list = NameList{};
    if (p_ >= end_ || *p_ != '[') {
      list.seen = Seen::WrongKind;
      return Skip();
    }
    list.seen = Seen::Value;
    return Elements([&] {
      ++list.count;
      if (*p_ != '"') {
        if (list.bad == NameList::Bad::None) list.bad = NameList::Bad::NotString;
        return Skip();
      }
      std::string_view text;
      if (!StringView(text, scratch_)) return false;
      if (list.bad != NameList::Bad::None || list.count > kMaxEntries) return true;
      if (assetPaths ? !IsSafeAssetPath(text) : !IsSafeName(text)) {
        list.bad = NameList::Bad::Refused;
        list.refused = std::string(text);
        return true;
      }
      out.emplace_back(text);
      return true;
    });
  }

  // An entry read in place at the end of the table (no copy of a finished entry), taken back
  // when it is refused.
  bool Entry() {
    m_.bundles.emplace_back();
    bool ok = EntryAt(m_.bundles.back());
    if (!ok || !entryError_.empty()) m_.bundles.pop_back();
    return ok;
  }
  bool EntryAt(BundleEntry& e) {
    Seen name = Seen::Missing, md5 = Seen::Missing, sha = Seen::Missing;
    bool sizeOk = false;
    NameList deps, groups, assets;
    bool ok = Members([&](std::string_view key) {
      if (Is(key, "name")) return StringMember(e.name, name);
      if (Is(key, "size")) {
        sizeOk = false;
        if (p_ >= end_ || !(*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) return Skip();
        Number kind;
        std::uint64_t u;
        std::int64_t s;
        if (!ReadNumber(kind, u, s)) return false;
        sizeOk = kind == Number::Unsigned && u <= kMaxFileBytes;
        e.size = sizeOk ? u : 0;
        return true;
      }
      if (Is(key, "md5")) return StringMember(e.md5, md5);
      if (Is(key, "sha256")) return StringMember(e.sha256, sha);
      if (Is(key, "dependencies")) return Names(e.dependencies, deps, false);
      if (Is(key, "groups")) return Names(e.groups, groups, true);
      if (Is(key, "assets")) return Names(e.assets, assets, true);
      return Skip();
    });
    if (!ok) return false;
    // The checks in their fixed order; the first that fails is the manifest's error.
    auto failOfManifest = [&](std::string why) {
      entryError_ = std::move(why);
      entryErrorOfManifest_ = true;
      return true;
    };
    if (name != Seen::Value) return failOfManifest("\"name\" must be a string");
    if (!IsSafeName(e.name))
      return failOfManifest("refused bundle name \"" + e.name +
                            "\" (it would leave its folder or has characters not allowed)");
    auto fail = [&](const std::string& why) {
      entryError_ = "bundle " + e.name + ": " + why;
      entryErrorOfManifest_ = false;
      return true;
    };
    if (!sizeOk) return fail("\"size\" must be a size of at most " + std::to_string(kMaxFileBytes));
    if (md5 != Seen::Value) return fail("\"md5\" must be a string");
    if (e.md5.size() != 32 || !LowerHexDigits(e.md5)) return fail("\"md5\" must be 32 lower-case hexadecimal digits");
    if (sha == Seen::WrongKind || (sha == Seen::Value && (e.sha256.size() != 64 || !LowerHexDigits(e.sha256))))
      return fail("\"sha256\" must be 64 lower-case hexadecimal digits");
    if (sha != Seen::Value) e.sha256.clear();
    for (auto [key, list] : {std::pair<const char*, NameList*>{"dependencies", &deps}, {"groups", &groups},
                             {"assets", &assets}}) {
      if (list->seen == Seen::Missing) continue;
      if (list->seen == Seen::WrongKind || list->count > kMaxEntries)
        return fail("\"" + std::string(key) + "\" must be an array");
      if (list->bad == NameList::Bad::NotString) return fail("\"" + std::string(key) + "\" must hold strings");
      if (list->bad == NameList::Bad::Refused)
        return fail("refused name \"" + list->refused +
                    "\" (it would leave its folder or has characters not allowed)");
    }
    if (std::size_t n = m_.bundles.size(); sorted_ && n > 1) {
      int c = m_.bundles[n - 2].name.compare(e.name);
      if (c > 0) sorted_ = false;
      if (c == 0 && twice_ == 0) twice_ = n - 1;
    }
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t depth_ = 0;
  std::string key_, scratch_;
  Manifest m_;
  bool formatOk_ = false;
  Seen name_ = Seen::Missing, bundles_ = Seen::Missing;
  std::size_t bundleCount_ = 0;
  bool sorted_ = true;    // the entries so far are in order of name
  std::size_t twice_ = 0;  // while sorted: 1 + the first of an equal pair (its index), or 0
  std::string entryError_;  // the first bad entry's text
  bool entryErrorOfManifest_ = false;  // it starts "manifest <name>: " (the name may come later)
};

}  // namespace

std::optional<Manifest> Manifest::Parse(std::string_view text, std::string* error) {
  if (text.size() > kMaxListBytes) {
    if (error) *error = "manifest is larger than " + std::to_string(kMaxListBytes) + " bytes";
    return std::nullopt;
  }
  return ManifestStream(text).Run(error);
}

}  // namespace bundlekit
