#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/failure.h"

namespace kestavo {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of `base` (8 or 16), or -1.
int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return d < base ? d : -1;
}

bool IsBlank(char c) { return c == ' '; }
bool IsSettingsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Collects the digits of a decimal number and gives the nearest double.
//
// Only the first kMaxDigits significant digits are kept; of the rest only whether one
// is non-zero matters, kept as one sticky digit. A point halfway between two doubles
// has at most 767 significant digits, so which side of it the number lies on is
// decided within the kept digits and the sticky one: the result is the correctly
// rounded double, and a megabyte of digits costs one pass.
class DecimalDigits {
 public:
  void add(char digit, bool after_point) {
    if (digits_.empty() && digit == '0') {
      if (after_point) --shift_;  // a leading zero after the point moves the point
      return;
    }
    if (digits_.size() < kMaxDigits) {
      digits_ += digit;
      if (after_point) --shift_;
    } else {
      if (digit != '0') sticky_ = true;
      if (!after_point) ++shift_;
    }
  }

  // The value of the digits times 10 to the power `exponent`.
  double value(bool negative, std::int64_t exponent) const {
    if (digits_.empty()) return 0.0;
    // Both terms are far from the limits of 64 bits: shift_ is bounded by the length
    // of the text, the exponent by the readers' clamp.
    std::int64_t power = shift_ + exponent;
    // The decimal point stands `magnitude` digits after the first significant digit.
    const std::int64_t magnitude = static_cast<std::int64_t>(digits_.size()) + power;
    double result = 0.0;
    if (magnitude > 310) {
      result = kInfinity;
    } else if (magnitude >= -330) {
      std::string text = digits_;
      if (sticky_) {
        text += '1';
        --power;
      }
      text += 'e';
      text += std::to_string(power);
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result,
                                                std::chars_format::scientific);
      static_cast<void>(end);
      if (error == std::errc::result_out_of_range) result = magnitude > 0 ? kInfinity : 0.0;
    }
    return negative && result != 0.0 ? -result : result;
  }

 private:
  static constexpr std::size_t kMaxDigits = 800;

  std::string digits_;       // significant digits, without leading zeros
  std::int64_t shift_ = 0;   // power of ten by which the digits are to be scaled
  bool sticky_ = false;      // a non-zero digit was dropped
};

// An exponent beyond this gives an infinity or 0 whatever the digits; reading stops
// growing it there so that it cannot wrap around.
constexpr std::int64_t kExponentClamp = 1'000'000'000;

// A reader over `text` that skips the ignorable characters wherever they stand.
class Reader {
 public:
  Reader(std::string_view text, bool (*ignorable)(char)) : text_(text), ignorable_(ignorable) {}

  // The next character that is not ignorable, or '\0' at the end (callers never
  // accept '\0' as part of a number, so a NUL in the text also ends the number).
  char peek() {
    while (pos_ < text_.size() && ignorable_(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void next() { ++pos_; }

 private:
  std::string_view text_;
  bool (*ignorable_)(char);
  std::size_t pos_ = 0;
};

// Sign, digits, point, digits, exponent; stops at the first character that does not
// fit. The reader stands at the start of the number.
double ReadLeadingDecimal(Reader& in) {
  bool negative = false;
  if (char c = in.peek(); c == '+' || c == '-') {
    negative = c == '-';
    in.next();
  }
  DecimalDigits digits;
  bool after_point = false;
  for (char c = in.peek(); IsDigit(c) || (c == '.' && !after_point); c = in.peek()) {
    if (c == '.') {
      after_point = true;
    } else {
      digits.add(c, after_point);
    }
    in.next();
  }
  std::int64_t exponent = 0;
  if (char c = in.peek(); c == 'E' || c == 'e') {
    in.next();
    bool exponent_negative = false;
    if (char s = in.peek(); s == '+' || s == '-') {
      exponent_negative = s == '-';
      in.next();
    }
    for (char d = in.peek(); IsDigit(d); d = in.peek()) {
      exponent = std::min(exponent * 10 + (d - '0'), kExponentClamp);
      in.next();
    }
    if (exponent_negative) exponent = -exponent;
  }
  return digits.value(negative, exponent);
}

// The digits after "&H" or "&O", with the classic runtime's 16- and 32-bit reading.
double ReadRadixInteger(Reader& in, int base) {
  std::uint64_t value = 0;
  for (int d = DigitValue(in.peek(), base); d >= 0; d = DigitValue(in.peek(), base)) {
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFF'FFFFu) return kInfinity;
    in.next();
  }
  if (value <= 0xFFFFu) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

double LeadingNumber(std::string_view text) {
  Reader in(text, IsBlank);
  return ReadLeadingDecimal(in);
}

double SettingsNumber(std::string_view text) {
  Reader in(text, IsSettingsBlank);
  if (in.peek() != '&') return ReadLeadingDecimal(in);
  in.next();
  const char kind = in.peek();
  if (kind == 'H' || kind == 'h') {
    in.next();
    return ReadRadixInteger(in, 16);
  }
  if (kind == 'O' || kind == 'o') {
    in.next();
    return ReadRadixInteger(in, 8);
  }
  return 0.0;
}

std::optional<double> WholeNumber(std::string_view text, std::string_view decimal_separator) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t pos = 0;
  std::size_t end = text.size();
  while (pos < end && is_space(text[pos])) ++pos;
  while (end > pos && is_space(text[end - 1])) --end;
  const std::string_view body = text.substr(pos, end - pos);

  std::size_t i = 0;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
    negative = body[i] == '-';
    ++i;
  }
  DecimalDigits digits;
  bool any_digit = false;
  bool after_point = false;
  while (i < body.size()) {
    if (IsDigit(body[i])) {
      digits.add(body[i], after_point);
      any_digit = true;
      ++i;
    } else if (!after_point && body[i] == '.') {
      after_point = true;
      ++i;
    } else if (!after_point && !decimal_separator.empty() &&
               body.substr(i).starts_with(decimal_separator)) {
      after_point = true;
      i += decimal_separator.size();
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < body.size() && (body[i] == 'E' || body[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      exponent_negative = body[i] == '-';
      ++i;
    }
    if (i == body.size() || !IsDigit(body[i])) return std::nullopt;
    for (; i < body.size() && IsDigit(body[i]); ++i) {
      exponent = std::min(exponent * 10 + (body[i] - '0'), kExponentClamp);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != body.size()) return std::nullopt;
  return digits.value(negative, exponent);
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double whole = std::floor(value);
  const double fraction = value - whole;  // exact
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole + 0.0;  // no negative zero
}

// Not std::round: some C runtimes (mingw-w64's among them) compute it as floor(x + 0.5),
// which turns 0.49999999999999994 into 1.
double RoundHalfAway(double value) {
  if (!std::isfinite(value)) return value;
  const double magnitude = std::fabs(value);
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1.0;
  return value < 0.0 && whole != 0.0 ? -whole : whole;
}

std::optional<std::int16_t> TryInt16(double value) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::optional<std::int32_t> TryInt32(double value) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

std::int16_t ToInt16(double value) {
  if (const std::optional<std::int16_t> result = TryInt16(value)) return *result;
  throw Failure(kErrOverflow);
}

std::int32_t ToInt32(double value) {
  if (const std::optional<std::int32_t> result = TryInt32(value)) return *result;
  throw Failure(kErrOverflow);
}

std::string DecimalText(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string HexByteText(int value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int byte = std::clamp(value, 0, 255);
  return {kHex[byte / 16], kHex[byte % 16]};
}

}  // namespace kestavo
