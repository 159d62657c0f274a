// Number rules: reading numbers out of command fields and settings files, rounding,
// range checks and the text of numbers. Pure functions, no platform.
//
// All readers take text of any length and content (NUL bytes and bytes above 127
// included), run in time linear in its length and raise nothing (short of running
// out of memory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestavo {

// The leading-number rule of command arguments: blanks are ignored wherever they
// stand; then an optional sign, decimal digits, an optional "." with more digits and
// an optional exponent (E or e, optional sign, digits) are read up to the first other
// character. No leading number reads 0; an "E" without digits after it is no exponent
// ("1e+" reads 1). The decimal point is always ".". A number too large for a double
// reads as an infinity, which no range check accepts; one too small reads 0. The
// value is the double nearest to the decimal number read, however many digits it has.
double LeadingNumber(std::string_view text);

// The leading-number rule of settings files (zoom files): as LeadingNumber, but tabs
// and line feeds are ignored too, and "&H" or "&O" (either case) at the start
// introduce a hexadecimal or octal integer (a sign before "&" is no number: "-&H1"
// reads 0). Like the classic runtime, a hexadecimal or octal value up to &HFFFF is a
// 16-bit value (&HFFFF is -1, &H8000 is -32768) and one up to &HFFFFFFFF a 32-bit
// value (&HFFFFFFFF is -1, &H10000 is 65536); a larger one does not fit and reads as
// an infinity. Leading zeros do not count (&H0000FFFF is -1).
double SettingsNumber(std::string_view text);

// The whole of `text` as a decimal number, the way a text value converts to a number:
// blanks and tabs around it; an optional sign; digits with at most one decimal
// separator, either "." or `decimal_separator` (at least one digit in all); an
// optional exponent (E or e, optional sign, at least one digit). Nothing is ignored
// inside. Returns nullopt for any other text (also ""). A number too large for a
// double gives an infinity.
std::optional<double> WholeNumber(std::string_view text, std::string_view decimal_separator);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Independent of the floating-point rounding mode. Infinities and NaN
// come back unchanged.
double RoundHalfEven(double value);

// Rounds to the nearest integer, halves away from zero (18.5 -> 19, -0.5 -> -1).
double RoundHalfAway(double value);

// Rounded half to even and range-checked; raise Failure 6 (overflow) when the
// rounded value does not fit, or for NaN. So 32767.5 overflows a 16-bit value while
// -32768.5 gives -32768.
std::int16_t ToInt16(double value);
std::int32_t ToInt32(double value);

// As ToInt16 and ToInt32, but nullopt where those raise; for loops over many values
// where an overflow is an expected outcome rather than an error.
std::optional<std::int16_t> TryInt16(double value);
std::optional<std::int32_t> TryInt32(double value);

// Decimal text: a minus sign when negative, no blanks, no leading zeros.
std::string DecimalText(std::int64_t value);

// Two upper-case hexadecimal digits of 0..255 ("0A", "FF"); values outside are
// clamped into that range first.
std::string HexByteText(int value);

}  // namespace kestavo
