// Time stamps (seconds since 1970-01-01 UTC) shown as local dates in a given culture (a name such
// as "pt-BR"), using the culture's own patterns and month names.
#pragma once
#include <ctime>
#include <string>

class DateUtils {
 public:
  static std::string TimeStamp2YMD(long long timeStamp, bool includeYear, const std::string& areaName);
  static std::string TimeStamp2ShortDate(long long timeStamp, const std::string& areaName);
  static std::string GetMonthNames(const std::string& areaName);
  static std::string ConvertYearPattern(const std::string& datePattern);
  static std::tm GetDateTime(long long timeStamp);
  // The local date and time as "yyyy-MM-dd HH:mm:ss" (used in failure reports).
  static std::string NowText();
  // The culture's short date pattern and month-day pattern.
  static std::string ShortDatePattern(const std::string& areaName);
  static std::string MonthDayPattern(const std::string& areaName);
};
