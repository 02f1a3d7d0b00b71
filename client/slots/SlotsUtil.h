// The compact amount texts of the slots themes. Computed in double precision (whole amounts up
// to 2^53 keep every digit); the group separator is a comma.
#pragma once
#include <string>

class SlotsUtil {
 public:
  // `val` for a length class numLen: below 1000 the plain number; class 2 and below divides by
  // 10^3, 10^6, ... with K, M, B, T, Q (the quotient rounded down, with group separators);
  // classes 3..10 show the whole value with separators below a bound that grows with the class,
  // and divided, rounded down and suffixed (no separators) above it; beyond the last range, and
  // for classes above 10, the plain number.
  static std::string GetStaticLengthCureency(double val, int numLen);
  // The plain text of a number: whole numbers without a decimal point, others in their shortest form.
  static std::string PlainNumber(double val);
  // The value rounded half away from zero, with a comma between groups of three digits.
  static std::string Grouped(double val);
};
