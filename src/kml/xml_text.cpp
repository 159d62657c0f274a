#include "kml/xml_text.h"

#include <cstdint>
#include <utility>

#include "core/ascii_case.h"
#include "core/utf8.h"

namespace kestavo::kml {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Characters that XML 1.0 allows, as text or as a reference.
bool XmlAllows(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void AppendReference(std::string& out, char32_t c) {
  out += "&#";
  // The number is decimal: 0xFC gives "&#252;".
  out += std::to_string(static_cast<std::uint32_t>(c));
  out += ';';
}

// A template character: ASCII as it is (it is the template's markup), the rest as a
// reference.
void AppendTemplateChar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    AppendReference(out, XmlAllows(c) ? c : kReplacement);
  }
}

// UTF-16 code units as characters; a surrogate without its partner is U+FFFD.
template <typename Each>
void ForEachUtf16(std::u16string_view units, Each each) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      each(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // Only this unit is used up, so the one after a lone high surrogate is still judged by
      // itself.
      each(kReplacement);
    } else {
      each(static_cast<char32_t>(u));
    }
  }
}

bool ValidUtf8(std::string_view text) {
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    Utf8At(text, at, length);
    if (length == 0) return false;
  }
  return true;
}

// The text must have passed ValidUtf8: an invalid sequence has length 0, and the loop would never
// move on.
std::string FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    AppendTemplateChar(out, Utf8At(text, at, length));
  }
  return out;
}

std::string FromAnsi(std::string_view bytes, Locale& locale) {
  std::string out;
  out.reserve(bytes.size());
  ForEachUtf16(locale.utf16_from_ansi(bytes), [&](char32_t c) { AppendTemplateChar(out, c); });
  return out;
}

std::string FromUtf16(std::string_view bytes, bool big_endian) {
  const std::u16string units = Utf16Units(bytes, big_endian);
  std::string out;
  out.reserve(units.size());
  ForEachUtf16(units, [&](char32_t c) { AppendTemplateChar(out, c); });
  // An odd last byte is half a character.
  if (bytes.size() % 2 != 0) AppendReference(out, kReplacement);
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An XML declaration at the start that names a 16- or 32-bit encoding says "UTF-8".
void DeclareUtf8IfWide(std::string& text) {
  // The blank after "<?xml" keeps out other instructions such as "<?xml-stylesheet".
  if (!text.starts_with("<?xml") || text.size() < 6 || !IsBlank(text[5])) return;
  const std::size_t end = text.find("?>");
  if (end == std::string::npos) return;
  // The search stops at the end of the declaration, so the word "encoding" in the document's body
  // is not taken for it.
  const std::size_t name = FindNoCase(std::string_view(text).substr(0, end), "encoding");
  if (name == std::string::npos) return;
  std::size_t at = name + 8;
  while (at < end && IsBlank(text[at])) ++at;
  if (at >= end || text[at] != '=') return;
  ++at;
  while (at < end && IsBlank(text[at])) ++at;
  if (at >= end || (text[at] != '"' && text[at] != '\'')) return;
  const std::size_t close = text.find(text[at], at + 1);
  if (close == std::string::npos || close > end) return;
  const std::string value = LowerAscii(std::string_view(text).substr(at + 1, close - at - 1));
  for (const char* wide : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs2", "ucs-4",
                           "ucs4", "unicode", "iso-10646-ucs"}) {
    // A prefix is enough, so "UTF-16LE" matches as well. The text is ASCII by now, and a parser
    // told to expect wide units would misread it; a name such as "windows-1252" may stay, as ASCII
    // reads the same in it.
    if (value.starts_with(wide)) {
      text.replace(at + 1, close - at - 1, "UTF-8");
      return;
    }
  }
}

// True when XmlText leaves `ansi` as it is: printable ASCII without the five
// characters that XML writes as entities.
bool IsPlainXmlText(std::string_view ansi) {
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' ||
        c == '\'') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string XmlText(std::string&& ansi, Locale& locale) {
  if (IsPlainXmlText(ansi)) return std::move(ansi);
  return XmlText(std::string_view(ansi), locale);
}

std::string XmlText(std::string_view ansi, Locale& locale) {
  if (IsPlainXmlText(ansi)) return std::string(ansi);

  std::string out;
  out.reserve(ansi.size() + 16);
  ForEachUtf16(locale.utf16_from_ansi(ansi), [&](char32_t c) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\'': out += "&apos;"; return;
      default: break;
    }
    if (c < 0x80 && XmlAllows(c)) {
      out += static_cast<char>(c);
    } else {
      AppendReference(out, XmlAllows(c) ? c : kReplacement);
    }
  });
  return out;
}

std::string DecodeTemplate(std::string_view bytes, Locale& locale) {
  std::string out;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    out = FromUtf16(bytes.substr(2), bytes[0] == '\xFE');
  } else {
    // A UTF-8 mark in front of bytes that are no UTF-8 was put there by mistake: the
    // bytes decide.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Plain ASCII passes as UTF-8. An ANSI "J\xFCrgen" does not, since 0xFC cannot start a
    // sequence, and goes through the locale.
    out = ValidUtf8(bytes) ? FromUtf8(bytes) : FromAnsi(bytes, locale);
  }
  DeclareUtf8IfWide(out);
  return out;
}

}  // namespace kestavo::kml
