// Conversions of host values, as the classic automation runtime makes them.
#pragma once

#include <string>

#include "core/shared_state.h"
#include "platform/automation.h"
#include "platform/locale.h"

namespace kestavo {

// The text of a value: empty -> "", a flag -> "True"/"False", integers in decimal,
// doubles in the general form of the user's locale (through `locale`), text as is.
// Null raises 94; an object raises 13.
std::string TextOf(const Value& value, Locale& locale);

// A flag from a value: numbers are true when not 0, empty is false, text must read
// "True" or "False" (any case, blanks and tabs around allowed) or be a number in full
// (see WholeNumber: the decimal point "." or the locale's separator, which is taken
// from how `locale` writes 0.5); any other text and objects raise 13, null raises 94,
// a number in text too large for a double raises 6.
Flag FlagOf(const Value& value, Locale& locale);

// A double from a value: numbers as they are, a flag as -1 or 0, empty as 0, text that
// is a number in full as for FlagOf; other text (also "" and "True") and objects
// raise 13, null raises 94, a number in text too large for a double raises 6.
double NumberOf(const Value& value, Locale& locale);

}  // namespace kestavo
