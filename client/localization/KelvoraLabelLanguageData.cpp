/*
 * Turns the lines of a label file into nested maps, from template path to label path to text.
 * InterpretText looks for section headers and hands the line after each to
 * InterpretGameObjectLabelData, which reads entries up to the section's end and resolves their
 * texts with Unescape. InterpretText adds to what the object already holds, so several files can
 * be merged into one, provided no template path occurs twice among them.
 */
#include "client/localization/KelvoraLabelLanguageData.h"

#include <cctype>
#include <regex>
#include <stdexcept>

namespace {

const std::string kHeader = "-------- Prefab:";

const std::regex& EntryPattern() {
  // The second group is greedy and runs to the line's last quote, so inner quotes need no escape:
  // A = "say "hi"" gives the text say "hi".
  static const std::regex re(R"re((.*)\s=\s"(.*)")re");
  return re;
}

// The search restarts at the front after each removal, so a match formed by joining the remaining
// pieces goes too. An empty `what` would loop forever.
std::string RemoveAll(std::string s, const std::string& what) {
  for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
  return s;
}

// Writes one to four bytes: 0xE9 becomes C3 A9. Callers replace lone surrogates first and pass
// nothing above 0x10FFFF.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(unsigned cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool IsLowSurrogate(unsigned cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }
constexpr unsigned kReplacementCharacter = 0xFFFD;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the n hexadecimal digits at s[at..], or -1 when they are not all there.
long HexAt(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return -1;
  long v = 0;
  for (size_t k = 0; k < n; ++k) {
    int d = HexDigit(s[at + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

std::vector<std::string> KelvoraLabelLanguageData::SplitLines(const std::string& text) {
  auto cut = [&](const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + sep.size())
      out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
  };
  auto lines = cut("\r\n");
  // One piece means that "\r\n" does not occur at all; a single "\r\n" in the text is enough to
  // keep "\n" from being used as the separator.
  if (lines.size() == 1) lines = cut("\n");
  return lines;
}

std::string KelvoraLabelLanguageData::Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'e': out += '\x1b'; break;
      case 'u':
      case 'x': {
        size_t n = c == 'u' ? 4 : 2;
        long v = HexAt(s, i + 1, n);
        // Only the backslash and the letter are written here; whatever follows is then copied by
        // the loop as ordinary text.
        if (v < 0) {
          out += '\\';
          out += c;
          break;
        }
        unsigned cp = static_cast<unsigned>(v);
        // Leaves i on the last digit, as the loop's own increment steps past it.
        i += n;
        if (c == 'u' && IsHighSurrogate(cp)) {
          // A pair written as two escapes is one code point; half a pair is no character.
          long low = i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' ? HexAt(s, i + 3, 4) : -1;
          if (low >= 0 && IsLowSurrogate(static_cast<unsigned>(low))) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
            i += 6;
          } else {
            cp = kReplacementCharacter;
          }
        } else if (c == 'u' && IsLowSurrogate(cp)) {
          cp = kReplacementCharacter;
        }
        AppendUtf8(out, cp);
        break;
      }
      case 'c':
        if (i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
          // Letters map to control codes 1 to 26 whatever their case: \cJ and \cj both give 10, a
          // line feed.
          out += static_cast<char>(std::toupper(static_cast<unsigned char>(s[++i])) - '@');
        } else {
          out += "\\c";
        }
        break;
      default:
        if (c >= '0' && c <= '7') {
          unsigned v = static_cast<unsigned>(c - '0');
          // Takes at most three octal digits in all, so \101 is 65, "A". The value is cut to eight
          // bits and written as UTF-8, which makes \351 (233) two bytes.
          for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
            v = v * 8 + static_cast<unsigned>(s[++i] - '0');
          AppendUtf8(out, v & 0xFF);
        } else {
          out += c;  // \" \\ \= and any other character stand for themselves
        }
    }
  }
  return out;
}

KelvoraLabelLanguageData::KelvoraLabelLanguageData(std::string lang, const std::vector<std::string>& lines)
    : language(std::move(lang)) {
  InterpretText(lines);
}

void KelvoraLabelLanguageData::InterpretText(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line.rfind(kHeader, 0) != 0) continue;
    // Our templates end in ".tpl.json" where the editor's end in ".prefab": either names the template.
    std::string path = RemoveAll(RemoveAll(RemoveAll(line, kHeader), ".prefab"), ".tpl.json");
    // The check also covers sections from earlier calls. Sections read before the throw remain in
    // the map.
    if (allLabelData.count(path)) throw std::runtime_error("label file: template " + path + " appears twice");
    // The index is not moved past the entries; the outer loop walks over them because they lack
    // the header prefix.
    allLabelData.emplace(path, InterpretGameObjectLabelData(lines, i + 1));
  }
}

std::map<std::string, std::string> KelvoraLabelLanguageData::InterpretGameObjectLabelData(
    const std::vector<std::string>& lines, size_t startIndex) const {
  std::map<std::string, std::string> out;
  for (size_t i = startIndex; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line.find(" = ") == std::string::npos) break;
    std::smatch m;
    if (!std::regex_search(line, m, EntryPattern())) continue;
    std::string key = m[1].str();
    if (out.count(key)) throw std::runtime_error("label file: label " + key + " appears twice in one template");
    out.emplace(std::move(key), Unescape(m[2].str()));
  }
  return out;
}

std::map<std::string, std::string> KelvoraLabelLanguageData::FindAllLabelDataByPath(const std::string& path) const {
  auto it = allLabelData.find(path);
  return it == allLabelData.end() ? std::map<std::string, std::string>{} : it->second;
}
