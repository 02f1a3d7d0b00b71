/*
 * Formats time stamps as dates through ICU, with patterns taken from the culture named by
 * areaName. The two TimeStamp2 methods first obtain a pattern, from MonthDayPattern or from
 * ShortDatePattern widened by ConvertYearPattern, and then pass it to Format with the same
 * culture. Failures inside ICU do not throw: they lead to a fallback locale, a fixed pattern or an
 * empty text. GetDateTime and NowText use the C library's local time instead.
 */
#include "client/base/DateUtils.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace {

// A tag that ICU cannot parse falls back to the root locale, so callers still get a usable,
// culture-neutral result.
icu::Locale LocaleOf(const std::string& areaName) {
  UErrorCode err = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(areaName, err);
  if (U_FAILURE(err) || loc.isBogus()) return icu::Locale::getRoot();
  return loc;
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string Format(long long timeStamp, const std::string& pattern, const std::string& areaName) {
  UErrorCode err = U_ZERO_ERROR;
  icu::SimpleDateFormat fmt(icu::UnicodeString::fromUTF8(pattern), LocaleOf(areaName), err);
  if (U_FAILURE(err)) return "";
  icu::UnicodeString out;
  // ICU dates count milliseconds, hence the factor of 1000 on a stamp in seconds.
  fmt.format(static_cast<UDate>(timeStamp) * 1000.0, out);
  return Utf8(out);
}

}  // namespace

std::string DateUtils::ShortDatePattern(const std::string& areaName) {
  std::unique_ptr<icu::DateFormat> f(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, LocaleOf(areaName)));
  // Only a SimpleDateFormat can give its pattern; the cast also yields null when no format was
  // created, so one test covers both cases.
  auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(f.get());
  if (!sdf) return "yyyy-MM-dd";
  icu::UnicodeString p;
  sdf->toPattern(p);
  return Utf8(p);
}

std::string DateUtils::MonthDayPattern(const std::string& areaName) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> gen(
      icu::DateTimePatternGenerator::createInstance(LocaleOf(areaName), err));
  if (U_FAILURE(err)) return "MMMM d";
  // "MMMMd" only names the wanted fields, full month and day; the generator chooses their order
  // and the text between them for the culture.
  icu::UnicodeString p = gen->getBestPattern(icu::UnicodeString("MMMMd"), err);
  if (U_FAILURE(err)) return "MMMM d";
  return Utf8(p);
}

// Widens a two-digit year: "dd/MM/yy" becomes "dd/MM/yyyy". A pattern that already has "yyyy", or
// has just a single "y", comes back unchanged.
std::string DateUtils::ConvertYearPattern(const std::string& datePattern) {
  if (datePattern.empty() || datePattern.find("yyyy") != std::string::npos) return datePattern;
  std::string out;
  for (size_t i = 0; i < datePattern.size();) {
    if (datePattern.compare(i, 2, "yy") == 0) {
      out += "yyyy";
      i += 2;
    } else {
      out += datePattern[i++];
    }
  }
  return out;
}

std::string DateUtils::TimeStamp2YMD(long long timeStamp, bool includeYear, const std::string& areaName) {
  if (!includeYear) return Format(timeStamp, MonthDayPattern(areaName), areaName);
  return TimeStamp2ShortDate(timeStamp, areaName);
}

std::string DateUtils::TimeStamp2ShortDate(long long timeStamp, const std::string& areaName) {
  return Format(timeStamp, ConvertYearPattern(ShortDatePattern(areaName)), areaName);
}

std::string DateUtils::GetMonthNames(const std::string& areaName) {
  UErrorCode err = U_ZERO_ERROR;
  icu::DateFormatSymbols syms(LocaleOf(areaName), err);
  if (U_FAILURE(err)) return "";
  int32_t count = 0;
  const icu::UnicodeString* months = syms.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  std::string out;
  // Stops at twelve names even when the calendar's symbol list is longer.
  for (int32_t i = 0; i < count && i < 12; ++i) {
    if (i) out += ",";
    out += Utf8(months[i]);
  }
  return out;
}

std::tm DateUtils::GetDateTime(long long timeStamp) {
  std::time_t t = static_cast<std::time_t>(timeStamp);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string DateUtils::NowText() {
  std::tm tm = GetDateTime(static_cast<long long>(std::time(nullptr)));
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}
