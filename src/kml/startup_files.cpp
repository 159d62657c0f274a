#include "kml/startup_files.h"

#include <cstring>
#include <optional>

#include "core/ascii_case.h"
#include "core/log.h"
#include "kml/kml_file.h"
#include "kml/template.h"
#include "kml/xml_text.h"
#include "platform/failure.h"

namespace kestavo::kml {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void LogStep(Context& ctx, Steps& steps, const char* text) {
  steps.run([&] { WriteLog(ctx.platform.files, text); });
}

// The template file `name` of the extension folder, read whole into `field` as
// KML text (DecodeTemplate).
void ReadTemplate(Context& ctx, Steps& steps, const char* name, std::string& field) {
  steps.run([&] {
    Files& files = ctx.platform.files;
    field = DecodeTemplate(files.read(files.extension_folder() + "\\" + name, true),
                           ctx.platform.locale);
  });
}

}  // namespace

MyPlacesEdit EditMyPlaces(std::string_view places, std::string_view net_template,
                          std::string_view folder_text) {
  if (FindNoCase(places, kViewModeMarker) != std::string_view::npos) {
    return {MyPlacesOutcome::kAlreadyPresent, std::string(places)};
  }
  std::string link(folder_text);
  link += "\\Mode.KML";
  // Only Kestavo's own entry is filled: the user's entries keep their placeholders and
  // their flyToView as the user wrote them.
  std::string entry = ReplaceNoCase(net_template, "[GPSKML]", link);
  entry = ReplaceNoCase(entry, "[TITLE]", "VIEWMODE");
  entry = ReplaceNoCase(entry, "<flyToView>1</flyToView>", "<flyToView>0</flyToView>");
  // An entry that would not carry the marker could not be found again at the next
  // start, and would go in at every start.
  if (FindNoCase(entry, kViewModeMarker) == std::string_view::npos) {
    return {MyPlacesOutcome::kNoMarkerInEntry, std::string(places)};
  }
  if (places.empty()) return {MyPlacesOutcome::kTemplateAlone, std::move(entry)};
  const std::size_t at = FindNoCase(places, kOpenMark);
  if (at == std::string_view::npos) {
    return {MyPlacesOutcome::kNoInsertionPoint, std::string(places)};
  }
  std::size_t cut = at + std::strlen(kOpenMark);
  if (cut < places.size() && IsWhiteSpace(places[cut])) ++cut;
  MyPlacesEdit edit{MyPlacesOutcome::kInserted, {}};
  edit.text.reserve(places.size() + entry.size());
  edit.text.append(places.substr(0, cut));
  edit.text.append(entry);
  edit.text.append(places.substr(cut));
  return edit;
}

void ReadTemplates(Context& ctx, Steps& steps) {
  SharedState& s = ctx.state;
  // A folder without a usable name fails every step that needs it, silently but for
  // its "err=" lines; this says why, once.
  steps.run([&] {
    try {
      ctx.platform.files.extension_folder();
    } catch (const Failure&) {
      WriteLog(ctx.platform.files, kLogNoExtensionFolder);
      throw;
    }
  });
  ReadTemplate(ctx, steps, kNetTemplateFile, s.NetKmlTemplate);
  ReadTemplate(ctx, steps, kGpsTemplateFile, s.GpsKmlTemplate);
  ReadTemplate(ctx, steps, kModeTemplateFile, s.ModeKmlTemplate);
}

void UpdateMyPlaces(Context& ctx, Steps& steps, const std::string& kml_folder,
                    const std::function<void()>& loaded) {
  Files& files = ctx.platform.files;
  if (kml_folder.empty()) {
    if (loaded) loaded();
    LogStep(ctx, steps, kLogNoKmlPath);
    return;
  }
  const std::string path = kml_folder + "\\" + kMyPlacesFile;

  // Read without creating: a file that is missing is told apart from one that is
  // there but cannot be read, which must not be replaced.
  std::optional<std::string> places;
  steps.run([&] {
    try {
      places = files.read(path, false);
    } catch (const Failure& failure) {
      if (failure.number() != kErrFileNotFound) throw;
      places.emplace();
    }
  });
  if (loaded) loaded();
  if (!places) {
    LogStep(ctx, steps, kLogMyPlacesUnreadable);
    return;
  }

  std::optional<MyPlacesEdit> edit;
  steps.run([&] {
    edit = EditMyPlaces(*places, ctx.state.NetKmlTemplate,
                        XmlText(files.extension_folder(), ctx.platform.locale));
  });
  if (!edit) return;
  switch (edit->outcome) {
    case MyPlacesOutcome::kAlreadyPresent:
      return;
    case MyPlacesOutcome::kNoInsertionPoint:
      LogStep(ctx, steps, kLogNoOpenMark);
      return;
    case MyPlacesOutcome::kNoMarkerInEntry:
      LogStep(ctx, steps, kLogNoMarkerInEntry);
      return;
    // The user's places: on the disk before they take the old file's place.
    case MyPlacesOutcome::kInserted:
      // The user's bytes stay as they were, up to the last one.
      steps.run([&] { files.replace(path, edit->text, Flush::kToDisk); });
      return;
    case MyPlacesOutcome::kTemplateAlone:
      steps.run([&] {
        edit->text += "\r\n";
        files.replace(path, edit->text, Flush::kToDisk);
      });
      return;
  }
}

void WriteNetFile(Context& ctx, Steps& steps) {
  SharedState& s = ctx.state;
  Files& files = ctx.platform.files;
  steps.run([&] {
    const std::string link =
        XmlText(files.extension_folder() + "\\GPS.KML", ctx.platform.locale);
    const std::string text = ReplaceNoCase(s.NetKmlTemplate, "[GPSKML]", link);
    s.NetKmlTemplate = ReplaceNoCase(text, "[TITLE]", "GPS");
  });
  steps.run([&] {
    WriteKmlFile(files, files.extension_folder() + "\\" + kNetFile, NetDocument(s.NetKmlTemplate));
  });
}

std::string NetDocument(std::string_view link) {
  std::string text = kNetDocumentHead;
  text += link;
  if (!link.empty() && link.back() != '\n') text += "\r\n";
  text += kNetDocumentTail;
  return text;
}

}  // namespace kestavo::kml
