// Text for the KML files that Kestavo writes or edits.
//
// What Kestavo puts into a KML file is plain ASCII: every other character is written
// as an XML character reference ("J&#252;rgen"). ASCII reads the same in every
// encoding that a KML file may declare (UTF-8, ISO-8859-1, windows-1252, ...), so a
// file stays well-formed whatever its declaration says, and the entry that goes into
// the user's "myplaces.kml" fits that file without touching its other bytes. The
// clipboard, which carries the network link as ANSI text, carries it whole too.
//
// Character references are read as characters in element text and attribute values,
// which is where the templates put their placeholders; in a comment or a CDATA
// section they stay as written.
#pragma once

#include <string>
#include <string_view>

#include "platform/locale.h"

namespace kestavo::kml {

// `ansi` (text in the system's ANSI code page: a folder, a number) as the text of a
// KML element or attribute: "&", "<", ">", '"' and "'" become entities, characters
// beyond ASCII character references, and the control characters that XML does not
// allow the reference of U+FFFD. Plain ASCII without those five comes back as it is,
// without asking `locale`.
std::string XmlText(std::string_view ansi, Locale& locale);

// A template file's bytes as Kestavo keeps the template: ASCII, markup as written,
// characters beyond ASCII as character references. Read as an editor saves it:
//   - a UTF-8 byte-order mark is dropped;
//   - UTF-16 with a byte-order mark (little or big endian) is decoded; a broken
//     surrogate becomes U+FFFD;
//   - text without a mark is UTF-8 when it is valid UTF-8, else text of the ANSI
//     code page (older editors save ANSI bytes under a UTF-8 declaration).
// An XML declaration that names a 16- or 32-bit encoding ("UTF-16") is made to say
// "UTF-8", which the ASCII text now is.
std::string DecodeTemplate(std::string_view bytes, Locale& locale);

}  // namespace kestavo::kml
