/*
 * Turns label text into coloured runs and measured lines. ParseColorRuns walks the tagged bytes
 * with a stack of colours, and StripSymbols reuses it, so both agree on what counts as a tag.
 * LayoutText takes text without tags, decodes it to UTF-32, wraps each paragraph, cuts the lines
 * to the limits and encodes the rest back to UTF-8. Widths come from GlyphAdvance, which asks the
 * shared font chain when one is set, so changing the chain changes later layouts but not finished
 * ones.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/text/Fonts.h"

namespace engine::ui {

namespace {
// A borrowed pointer: nothing here deletes it, so the chain must outlive its use or be replaced
// through UseFonts first.
render::FontChain* g_fonts = nullptr;
}  // namespace

void UseFonts(render::FontChain* chain) { g_fonts = chain; }
render::FontChain* fonts() { return g_fonts; }
float LineHeight(float fontSize) { return g_fonts ? g_fonts->LineHeight(fontSize) : fontSize; }

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HexColor(std::string_view s, Color& out, bool withAlpha) {
  float v[4] = {0, 0, 0, 1};
  size_t n = withAlpha ? 4 : 3;
  for (size_t i = 0; i < n; ++i) {
    int hi = Hex(s[i * 2]), lo = Hex(s[i * 2 + 1]);
    // out is written only after all digits have passed, so a failed read leaves the caller's
    // colour as it was. "80" gives 8 * 16 + 0 = 128, about 0.5.
    if (hi < 0 || lo < 0) return false;
    v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out.r = v[0];
  out.g = v[1];
  out.b = v[2];
  if (withAlpha) out.a = v[3];
  return true;
}

enum class Tag { None, Push, Pop, Style };

// Looks at a tag starting at text[pos] == '['; sets its length and colour.
Tag ReadTag(std::string_view text, size_t pos, size_t& len, Color& color) {
  size_t close = text.find(']', pos);
  if (close == std::string_view::npos) return Tag::None;
  std::string_view body = text.substr(pos + 1, close - pos - 1);
  // Set before the body is judged, so it also holds a length when the result is None; the caller
  // uses it only for real tags.
  len = close - pos + 1;
  if (body == "-") return Tag::Pop;
  if (body.size() == 6 && HexColor(body, color, false)) return Tag::Push;
  if (body.size() == 8 && HexColor(body, color, true)) return Tag::Push;
  static const std::string_view styles[] = {"b", "/b", "i", "/i", "u", "/u", "s", "/s", "sub", "/sub", "sup", "/sup", "/url"};
  for (auto s : styles)
    if (body == s) return Tag::Style;
  if (body.substr(0, 4) == "url=") return Tag::Style;
  return Tag::None;
}

}  // namespace

std::vector<TextRun> ParseColorRuns(std::string_view text, Color base) {
  std::vector<TextRun> runs;
  // The base colour stays at the bottom, so surplus [-] tags are swallowed without emptying the
  // stack.
  std::vector<Color> stack{base};
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) runs.push_back({std::move(cur), stack.back()});
    cur.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      size_t len = 0;
      // Starts from the current colour because a six-digit tag overwrites only r, g and b, which
      // is how the alpha stays.
      Color c = stack.back();
      switch (ReadTag(text, i, len, c)) {
        case Tag::Push:
          flush();
          stack.push_back(c);
          i += len;
          continue;
        case Tag::Pop:
          flush();
          if (stack.size() > 1) stack.pop_back();
          i += len;
          continue;
        case Tag::Style:
          // No flush here: the colour is unchanged, so the text on both sides of a style mark
          // stays in one run.
          i += len;
          continue;
        case Tag::None:
          break;
      }
    }
    cur += text[i++];
  }
  flush();
  return runs;
}

std::string StripSymbols(std::string_view text) {
  std::string out;
  for (auto& r : ParseColorRuns(text, Color::white())) out += r.text;
  return out;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    char32_t c;
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3;
      c = b & 0x07;
    } else {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; ok && k <= n; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Only the lead byte is skipped after a broken sequence, so decoding resumes at the very next
    // byte and a valid character behind a cut one survives.
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += c;
    i += n + 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool IsWideChar(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

float GlyphAdvance(char32_t c, float fontSize) {
  if (g_fonts) return g_fonts->Advance(c, fontSize);
  return IsWideChar(c) ? fontSize : fontSize * 0.5f;
}

float LineWidth(std::u32string_view line, float fontSize, float spacingX) {
  if (line.empty()) return 0;
  float w = 0;
  for (char32_t c : line) w += GlyphAdvance(c, fontSize);
  // Spacing goes between characters, not after the last: three narrow ones at size 20 with spacing
  // 2 give 30 + 4 = 34 in the simple metric.
  return w + spacingX * static_cast<float>(line.size() - 1);
}

namespace {

// Greedy wrap of one paragraph: words (runs of narrow characters), single wide characters and
// runs of spaces are the pieces; spaces at a break are dropped; a piece wider than the line is
// broken between characters.
void Wrap(const std::u32string& para, float fontSize, float spacingX, float maxWidth, std::vector<std::u32string>& out) {
  if (maxWidth <= 0) {
    out.push_back(para);
    return;
  }
  // The small tolerance keeps float rounding from wrapping a line that exactly fills maxWidth.
  auto fits = [&](const std::u32string& s) { return LineWidth(s, fontSize, spacingX) <= maxWidth + 1e-4f; };
  std::u32string line, spaces;
  for (size_t i = 0; i < para.size();) {
    char32_t c = para[i];
    size_t j = i + 1;
    if (c == U' ') {
      while (j < para.size() && para[j] == U' ') ++j;
      // Spaces wait for the next piece: they are kept if it fits on the same line and dropped at a
      // break or at the paragraph's end.
      spaces += para.substr(i, j - i);
      i = j;
      continue;
    }
    if (!IsWideChar(c))
      while (j < para.size() && para[j] != U' ' && !IsWideChar(para[j])) ++j;
    std::u32string piece = para.substr(i, j - i);
    i = j;
    std::u32string candidate = line + spaces + piece;
    spaces.clear();
    if (fits(candidate)) {
      line = std::move(candidate);
      continue;
    }
    if (!line.empty()) out.push_back(std::move(line));
    line.clear();
    for (char32_t ch : piece) {
      std::u32string next = line + ch;
      // The test for an empty line gives a character wider than maxWidth a line of its own instead
      // of pushing an empty line before it.
      if (!line.empty() && !fits(next)) {
        out.push_back(std::move(line));
        next = std::u32string(1, ch);
      }
      line = std::move(next);
    }
  }
  // Runs for an empty paragraph too, so consecutive newlines keep their blank lines.
  out.push_back(std::move(line));
}

}  // namespace

TextLayout LayoutText(std::string_view plain, float fontSize, float spacingX, float spacingY, float maxWidth,
                      float maxHeight, int maxLines) {
  TextLayout out;
  if (plain.empty()) return out;
  std::u32string all = DecodeUtf8(plain);
  std::vector<std::u32string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = all.find(U'\n', start);
    Wrap(all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start), fontSize, spacingX, maxWidth,
         lines);
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  size_t keep = lines.size();
  if (maxLines > 0) keep = std::min(keep, static_cast<size_t>(maxLines));
  if (maxHeight > 0) {
    float per = LineHeight(fontSize) + spacingY;
    // n lines need n * per - spacingY, hence the added spacingY: maxHeight 50, line height 20 and
    // spacing 5 give 55 / 25 = 2.2, so 2 lines. A height below one line keeps none.
    auto fit = per > 0 ? static_cast<size_t>(std::floor((maxHeight + spacingY) / per + 1e-4f)) : keep;
    keep = std::min(keep, fit);
  }
  out.fits = keep == lines.size();
  // Cut lines go before measuring, so size covers only the lines that are kept.
  lines.resize(keep);
  float w = 0;
  for (auto& l : lines) {
    w = std::max(w, LineWidth(l, fontSize, spacingX));
    out.lines.push_back(EncodeUtf8(l));
  }
  float n = static_cast<float>(lines.size());
  out.size = {w, n > 0 ? n * LineHeight(fontSize) + (n - 1) * spacingY : 0};
  return out;
}

}  // namespace engine::ui
