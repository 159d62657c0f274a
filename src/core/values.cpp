/*
 * Converts a host value to text, a flag or a double by visiting its variant, with the branch
 * picked at compile time from the alternative's type. Text goes through shared helpers: the flag
 * conversion tries the words first and then a number, the double conversion only a number.
 * Failures leave as Failure codes, and nothing is kept between calls. The locale is asked only to
 * write a double or when text does not read as a number with ".".
 */
#include "core/values.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/numbers.h"
#include "platform/failure.h"

namespace kestavo {
namespace {

// The user's decimal separator, as the locale writes one half ("0.5", "0,5", ".5").
std::string DecimalSeparator(Locale& locale) {
  // The separator is what stands between the leading zeros and the 5: "0,5" gives begin 1 and five
  // 2, so ","; ",5" gives 0 and 1, again ",".
  const std::string half = locale.number_text(0.5);
  const std::size_t begin = half.find_first_not_of("-0");
  const std::size_t five = half.rfind('5');
  // Without anything between them, as in "05" where both positions are 1, "." is returned, and
  // TextNumber then makes no second attempt.
  if (begin == std::string::npos || five == std::string::npos || five <= begin) return ".";
  return half.substr(begin, five - begin);
}

// A text value as a number: "." always works as the decimal point, the locale's
// separator too. Overflow raises 6, text that is no number nullopt.
std::optional<double> TextNumber(const std::string& text, Locale& locale) {
  // With a comma locale "1.5" is read here at once, while "1,5" fails here and is read by the
  // second attempt.
  std::optional<double> number = WholeNumber(text, ".");
  if (!number) {
    const std::string separator = DecimalSeparator(locale);
    if (separator != ".") number = WholeNumber(text, separator);
  }
  // WholeNumber reports a number too large for a double as an infinity, not as nullopt, so
  // overflow must be caught here to raise 6 rather than 13.
  if (number && std::isinf(*number)) throw Failure(kErrOverflow);
  return number;
}

// "True" or "False" in any case, with blanks and tabs around; nullopt otherwise.
std::optional<bool> FlagWord(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return std::nullopt;
  // Cannot be npos: the search above already found a character that is no blank.
  const std::size_t end = text.find_last_not_of(" \t") + 1;
  const std::string_view word = text.substr(begin, end - begin);
  const auto equals = [word](std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // Folds only ASCII letters, so the result does not depend on the C locale.
      const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
      if (c != lower[i]) return false;
    }
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  return std::nullopt;
}

// The integer alternatives the conversions accept; an integer type not listed here would end in
// their type-mismatch branches.
template <class T>
constexpr bool kIsInteger = std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>;

}  // namespace

std::string TextOf(const Value& value, Locale& locale) {
  return std::visit(
      [&locale](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Value::Empty>) {
          return "";
        } else if constexpr (std::is_same_v<T, Value::Null>) {
          throw Failure(kErrInvalidUseOfNull);
        } else if constexpr (std::is_same_v<T, Value::Boolean>) {
          return v.value ? "True" : "False";
        } else if constexpr (kIsInteger<T>) {
          return DecimalText(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return locale.number_text(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else {
          throw Failure(kErrTypeMismatch);
        }
      },
      value.storage());
}

Flag FlagOf(const Value& value, Locale& locale) {
  return std::visit(
      [&locale](const auto& v) -> Flag {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Value::Empty>) {
          return kFalse;
        } else if constexpr (std::is_same_v<T, Value::Null>) {
          throw Failure(kErrInvalidUseOfNull);
        } else if constexpr (std::is_same_v<T, Value::Boolean>) {
          return ToFlag(v.value);
        } else if constexpr (kIsInteger<T> || std::is_same_v<T, double>) {
          // A NaN compares unequal to 0 and so gives kTrue; -0.0 gives kFalse.
          return ToFlag(v != 0);
        } else if constexpr (std::is_same_v<T, std::string>) {
          // "True" is no number, so the words go first; "0.0" is no word and becomes kFalse
          // through the number.
          if (const std::optional<bool> word = FlagWord(v)) return ToFlag(*word);
          if (const std::optional<double> number = TextNumber(v, locale)) {
            return ToFlag(*number != 0.0);
          }
          throw Failure(kErrTypeMismatch);
        } else {
          throw Failure(kErrTypeMismatch);
        }
      },
      value.storage());
}

double NumberOf(const Value& value, Locale& locale) {
  return std::visit(
      [&locale](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Value::Empty>) {
          return 0.0;
        } else if constexpr (std::is_same_v<T, Value::Null>) {
          throw Failure(kErrInvalidUseOfNull);
        } else if constexpr (std::is_same_v<T, Value::Boolean>) {
          // Written out because casting the bool would give 1, while the host's true is -1.
          return v.value ? -1.0 : 0.0;
        } else if constexpr (kIsInteger<T> || std::is_same_v<T, double>) {
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (const std::optional<double> number = TextNumber(v, locale)) return *number;
          throw Failure(kErrTypeMismatch);
        } else {
          throw Failure(kErrTypeMismatch);
        }
      },
      value.storage());
}

}  // namespace kestavo
