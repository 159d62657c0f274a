// What every procedure of the core works with: the platform, the shared record and
// the timer form.
#pragma once

#include <string>

#include "core/shared_state.h"
#include "platform/platform.h"

namespace kestavo {

// What the GPS writer keeps between its writes, so that a refresh makes no new text
// once the first has sized the buffers. The path, the fix's texts and the file's
// bytes are rebuilt in place on every write; the text of "[GPSPATH]" is made again
// whenever the extension folder's text is not the one it was made of. So none holds
// anything of an earlier write or folder.
struct KmlWriterBuffers {
  std::string folder;     // the extension folder that path_text was made of
  std::string path_text;  // "[GPSPATH]": that folder and "\" as KML text
  std::string path;       // the file being written
  std::string lat, lon, alt, hdg, sats;  // the fix's numbers as KML text
  std::string bytes;      // the file's text
};

// The hidden timer form frmTimers: loaded once per process, carrying TimerGPS and
// TimerGE. Its handlers live in timers/; lower layers only need to reach the timers.
struct TimerForm {
  // A run of GPS ticks in which a getter of the host's GPS object raises: its first
  // tick logs it, the first tick in which no getter raises ends it.
  bool GpsReadsFailing = false;
  bool loaded = false;
  Timers::Id TimerGPS = -1;
  Timers::Id TimerGE = -1;
  KmlWriterBuffers KmlWriter;  // the GPS refresh's, kept with the form that runs it

  static TimerForm& Process();
};

struct Context {
  Platform& platform;
  SharedState& state;
  TimerForm& form;
};

}  // namespace kestavo
