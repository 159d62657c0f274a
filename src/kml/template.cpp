/*
 * Fills bracketed placeholders in template text. FillPlaceholders first lets FilledSizeAtOnce walk
 * the text to decide whether all fills can be made together and how long the result will be. If
 * they can, one more pass copies the text, matching with the same MatchAt, so the size and the
 * output agree. Otherwise ReplaceNoCase runs once for each fill, and the order of the list decides
 * the result.
 */
#include "kml/template.h"

#include <algorithm>

#include "core/ascii_case.h"

namespace kestavo::kml {
namespace {

bool BracketedWord(std::string_view placeholder) {
  if (placeholder.size() < 2 || placeholder.front() != '[' || placeholder.back() != ']') {
    return false;
  }
  return placeholder.substr(1, placeholder.size() - 2).find_first_of("[]") ==
         std::string_view::npos;
}

// The fill whose placeholder starts at `at` (a "["), or nullptr. Placeholders are
// bracketed words, so only one whose length reaches the next "]" can match.
const Fill* MatchAt(std::string_view text, std::size_t at, std::span<const Fill> fills,
                    std::size_t longest) {
  // The view ends at `at + longest`, so a "[" without a near "]" costs a search of one
  // placeholder's length, not of the whole rest; substr clamps a cut past the end.
  const std::size_t close = text.substr(0, at + longest).find(']', at + 1);
  if (close == std::string_view::npos) return nullptr;
  const std::size_t n = close - at + 1;
  for (const Fill& fill : fills) {
    // Of two fills with the same placeholder the first wins, as it would in turn, where it leaves
    // no occurrence for the second.
    if (fill.placeholder.size() == n && EqualsNoCase(text.substr(at, n), fill.placeholder)) {
      return &fill;
    }
  }
  return nullptr;
}

std::size_t Longest(std::span<const Fill> fills) {
  std::size_t longest = 0;
  for (const Fill& fill : fills) longest = std::max(longest, fill.placeholder.size());
  return longest;
}

// The size of the filled text when every fill can be made at once, else npos.
std::size_t FilledSizeAtOnce(std::string_view text, std::span<const Fill> fills) {
  const std::size_t longest = Longest(fills);
  for (const Fill& fill : fills) {
    if (!BracketedWord(fill.placeholder) ||
        fill.replacement.find('[') != std::string_view::npos) {
      return std::string_view::npos;
    }
  }
  std::size_t size = text.size();
  bool open = false;  // a "[" that is no placeholder and is not closed yet
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '[') {
      if (text[i] == ']') open = false;
      ++i;
      continue;
    }
    const Fill* fill = MatchAt(text, i, fills, longest);
    if (fill == nullptr) {
      open = true;
      ++i;
      continue;
    }
    // "[GPS[TITLE]]" becomes "[GPSGPS]" only in turn, and "[[TITLE]LAT]" a placeholder.
    if (open) return std::string_view::npos;
    // The placeholder is still counted in `size`, so taking it off first cannot go below zero:
    // "[TITLE]" filled with "GPS" takes off 7 and adds 3.
    size = size - fill->placeholder.size() + fill->replacement.size();
    i += fill->placeholder.size();
  }
  return size;
}

}  // namespace

std::string ReplaceNoCase(std::string_view text, std::string_view placeholder,
                          std::string_view replacement) {
  if (placeholder.empty()) return std::string(text);
  std::size_t found = FindNoCase(text, placeholder);
  if (found == std::string_view::npos) return std::string(text);

  std::string out;
  // Room for one occurrence; further ones that grow the text may reallocate.
  out.reserve(text.size() + (replacement.size() > placeholder.size()
                                 ? replacement.size() - placeholder.size()
                                 : 0));
  std::size_t done = 0;
  while (found != std::string_view::npos) {
    out.append(text, done, found - done);
    out.append(replacement);
    done = found + placeholder.size();
    found = FindNoCase(text, placeholder, done);
  }
  out.append(text, done, std::string_view::npos);
  return out;
}

void FillPlaceholders(std::string_view text, std::span<const Fill> fills, std::string& out,
                      std::string_view end) {
  const std::size_t size = FilledSizeAtOnce(text, fills);
  if (size == std::string_view::npos) {
    std::string filled(text);
    for (const Fill& fill : fills) filled = ReplaceNoCase(filled, fill.placeholder, fill.replacement);
    out += filled;
    out += end;
    return;
  }
  out.reserve(out.size() + size + end.size());
  const std::size_t longest = Longest(fills);
  std::size_t done = 0;
  std::size_t i = 0;
  while ((i = text.find('[', i)) != std::string_view::npos) {
    const Fill* fill = MatchAt(text, i, fills, longest);
    if (fill == nullptr) {
      // `done` stays where it is, so the unmatched "[" is copied along with the text before the
      // next placeholder.
      ++i;
      continue;
    }
    out.append(text, done, i - done);
    out.append(fill->replacement);
    i += fill->placeholder.size();
    done = i;
  }
  out.append(text, done, std::string_view::npos);
  out += end;
}

}  // namespace kestavo::kml
