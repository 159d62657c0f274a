// The file work of the timer form's load: the three templates, the view-mode entry in
// Google Earth's "myplaces.kml", and "NET.kml", the network link that Google Earth is
// launched with.
//
// Each function runs its statements through the Steps of the load, so that its
// failures show in the load's next "err=" line; none raises (the callback of
// UpdateMyPlaces is the caller's own).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/steps.h"

namespace kestavo::kml {

inline constexpr const char* kNetTemplateFile = "Net.kml.ini";
inline constexpr const char* kGpsTemplateFile = "GPS.kml.ini";
inline constexpr const char* kModeTemplateFile = "Mode.kml.ini";
// The network-link file of the extension folder: written as "NET.kml", and named
// "Net.kml" on the command line that starts Google Earth on it. Windows and the
// simulated desktop compare file names without regard to case, so both name the one
// file; each spelling is kept as the front end's log and the files on disk show it.
inline constexpr const char* kNetFile = "NET.kml";
inline constexpr const char* kNetFileOnCommandLine = "Net.kml";
inline constexpr const char* kMyPlacesFile = "myplaces.kml";
// The view-mode entry's name once its "[TITLE]" is filled; its presence anywhere in
// "myplaces.kml", in any case, means that the entry was added before.
inline constexpr const char* kViewModeMarker = "KESTAVO - VIEWMODE";
inline constexpr const char* kOpenMark = "<open>1</open>";

// Logged when the extension folder has no name that the ANSI calls can reach.
inline constexpr const char* kLogNoExtensionFolder =
    "no usable extension folder: its path has no ANSI form; KML files and myplaces left alone";
// Extra log lines for the cases in which "myplaces.kml" is not edited.
inline constexpr const char* kLogNoKmlPath = "myplaces skipped: no KMLPath";
inline constexpr const char* kLogMyPlacesUnreadable = "myplaces left alone: cannot be read";
inline constexpr const char* kLogNoOpenMark = "myplaces left alone: no <open>1</open>";
inline constexpr const char* kLogNoMarkerInEntry =
    "myplaces left alone: the Net template has no KESTAVO - [TITLE]";
// What "NET.kml" holds around the network link: a whole KML document, the link in a
// <Document>, since readers that map KML onto layers (GDAL's LIBKML driver) want a
// container at the root.
inline constexpr const char* kNetDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n";
inline constexpr const char* kNetDocumentTail = "</Document>\r\n</kml>";

enum class MyPlacesOutcome {
  kAlreadyPresent,    // holds the marker: unchanged, not to be written
  kInserted,          // the entry went in after the first "<open>1</open>"
  kTemplateAlone,     // the text was empty: it is the entry alone
  kNoInsertionPoint,  // not empty and no "<open>1</open>": unchanged, not to be written
  kNoMarkerInEntry,   // the filled entry lacks the marker: unchanged, not to be written
};

struct MyPlacesEdit {
  MyPlacesOutcome outcome;
  std::string text;  // the places text to write, or the text as given when unchanged
};

// The view-mode edit of a places text. `net_template` is the unfilled Net template
// (as ReadTemplates keeps it), `folder_text` the extension folder as KML text
// (XmlText). An entry that would not hold the marker once filled is not added
// (kNoMarkerInEntry): nothing could tell at the next start that it is there.
//
// The template goes in after the first "<open>1</open>" (found without regard to
// case) and the one character after it when that is white space, so a line break
// stays before the entry (with CR LF the entry lands between CR and LF). When
// markup or other text follows directly, or nothing does, the entry goes in right
// after "<open>1</open>", so that nothing is cut in two. The entry is the template
// with every "[GPSKML]" made `folder_text` and "\Mode.KML", every "[TITLE]"
// "VIEWMODE" and every "<flyToView>1</flyToView>" "<flyToView>0</flyToView>", all
// without regard to case. Nothing outside the entry is rewritten: any bytes work,
// and every byte of `places` is kept as it was, in order.
MyPlacesEdit EditMyPlaces(std::string_view places, std::string_view net_template,
                          std::string_view folder_text);

// Reads "Net.kml.ini", "GPS.kml.ini" and "Mode.kml.ini" of the extension folder whole
// into NetKmlTemplate, GpsKmlTemplate and ModeKmlTemplate, one step each, as KML
// text (DecodeTemplate: a byte-order mark dropped, UTF-16 decoded, ANSI bytes taken
// as ANSI); a missing file is created empty and gives an empty template, a failing
// read leaves its field as it was. An extension folder without a usable name
// (Files::extension_folder raises) is logged first (kLogNoExtensionFolder).
void ReadTemplates(Context& ctx, Steps& steps);

// Adds the view-mode entry to `kml_folder`'s "myplaces.kml" unless it is there
// (`kml_folder` is Google Earth's KMLPath; the caller reads it from the registry).
// `loaded` (if set) runs once in every case, after the read and before the edit: the
// load logs its "loaded myplaces" milestone there.
//
// The file is never lost or damaged:
//   - an empty `kml_folder` skips the edit (kLogNoKmlPath); nothing is read or created;
//   - a missing file is written holding the filled template alone;
//   - an existing file that cannot be read is left as it is (kLogMyPlacesUnreadable;
//     the read's failure shows in the next "err=" line);
//   - a file without "<open>1</open>" is left unchanged (kLogNoOpenMark), and so is
//     every file when the entry would lack the marker (kLogNoMarkerInEntry);
//   - the edited text is written by Files::replace with Flush::kToDisk: if the write
//     fails, the extension dies or the power goes at any moment, the old file or the
//     new one stands whole. Every byte of the user's file is kept around the entry; a
//     new file ends in CR LF.
// A file holding the marker is neither changed nor written.
void UpdateMyPlaces(Context& ctx, Steps& steps, const std::string& kml_folder,
                    const std::function<void()>& loaded);

// Fills NetKmlTemplate itself for "NET.kml" ("[GPSKML]": the extension folder and
// "\GPS.KML" as KML text; "[TITLE]": "GPS"; without regard to case), which it keeps
// from then on (the clipboard carries that fragment into Places), and writes it as a
// whole document (NetDocument) and CR LF to the extension folder's "NET.kml" through
// WriteKmlFile.
void WriteNetFile(Context& ctx, Steps& steps);

// The network link `link` as a KML document: the XML declaration, a <kml> root in
// the KML 2.2 namespace and a <Document> around it, each on a line of its own.
std::string NetDocument(std::string_view link);

}  // namespace kestavo::kml
