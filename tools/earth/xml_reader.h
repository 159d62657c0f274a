// KML read through the system's XML parser (MSXML, late-bound over IDispatch).
//
// Only what the stand-in needs is read: the network links of a file, the camera of
// a LookAt, and the colour of a ground overlay. Element names are matched without
// namespace prefixes, so a KML file with or without the 2.2 namespace reads alike.
// COM must be initialised on the calling thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestavo::earth_standin {

struct NetworkLink {
  std::string name;
  std::string href;
  double refresh_seconds = 0;  // 0: no interval refresh
};

struct View {
  bool has_look_at = false;
  double latitude = 0;
  double longitude = 0;
  double heading = 0;
  double tilt = 0;
  double range = 0;
  std::string placemark_name;  // the car's label (the speed text)
  bool has_overlay = false;
  int overlay_alpha = 0;  // 0..255, from an aabbggrr colour
};

class XmlReader {
 public:
  XmlReader();
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // "Msxml2.DOMDocument.6.0", "Msxml2.DOMDocument.3.0" or "" when neither exists.
  const std::string& prog_id() const { return prog_id_; }

  // The links of a file (a bare <NetworkLink> or a whole document), or of KML text.
  // nullopt when the text does not parse.
  std::optional<std::vector<NetworkLink>> LinksOfFile(const std::string& path);
  std::optional<std::vector<NetworkLink>> LinksOfText(const std::string& text);
  // The view of a linked file; nullopt when it cannot be read or parsed.
  std::optional<View> ViewOfFile(const std::string& path);
  // Why the last call gave nullopt.
  const std::string& last_error() const { return last_error_; }

 private:
  struct Doc;
  bool Load(Doc& doc, const std::string& source, bool is_file);

  std::string prog_id_;
  std::string last_error_;
};

}  // namespace kestavo::earth_standin
