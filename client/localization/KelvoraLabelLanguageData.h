// The parsed label file of one language: for each template path, the texts of its labels by
// label path ("Loading/ContentPanel/Label").
//
// File: lines cut at "\r\n" (or at "\n" when that gives one line). A section starts with a line
// "-------- Prefab:<template path>" (every ".prefab" removed from the path) and continues with entry
// lines `label/path = "text"` until the first empty line or line without " = ". Texts have their
// backslash escapes resolved (\n, \t, \r, \", \\, \uXXXX, \xXX, octal, \cX). An entry line with " = "
// that does not match the entry form is skipped. A repeated template path, or a label path repeated
// within one section, fails the parse (std::runtime_error).
#pragma once
#include <map>
#include <string>
#include <vector>

class KelvoraLabelLanguageData {
 public:
  KelvoraLabelLanguageData(std::string language, const std::vector<std::string>& lines);

  void InterpretText(const std::vector<std::string>& lines);
  std::map<std::string, std::string> InterpretGameObjectLabelData(const std::vector<std::string>& lines,
                                                                  size_t startIndex) const;
  // The map of one template; an empty map when the file has none.
  std::map<std::string, std::string> FindAllLabelDataByPath(const std::string& path) const;

  std::string language;
  std::map<std::string, std::map<std::string, std::string>> allLabelData;

  // Splits a label file's text into lines as the format says.
  static std::vector<std::string> SplitLines(const std::string& text);
  // Resolves backslash escapes as regular-expression syntax does; an escape that is cut short stays as written.
  static std::string Unescape(const std::string& text);
};
