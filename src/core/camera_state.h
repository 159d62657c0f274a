// The camera hold: what keeps the camera from hunting. Zoom hold keeps the range
// written into the KML files until the zoom table's new row has held for a while;
// heading hold keeps the heading while the car is (nearly) standing. Both are off
// (0) unless Kestavo.ini or a skin command turns them on. The rules are
// camera/camera_hold.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestavo {

struct CameraHold {
  // The settings in force. 0 is off.
  double ZoomHoldSeconds = 0;   // how long a new row must hold, on the clock
  double HeadingHoldSpeed = 0;  // in the user's unit: below it the heading is held

  // Zoom hold: the row of ZoomTable whose range is written, -1 before the first write
  // (and after a new table). RunSince[k], per row k, is when the table's row for the
  // speed last went to row k's side of HeldRow (at or beyond k), on ClockSeconds'
  // running count; a negative value: not there now.
  std::int32_t HeldRow = -1;
  std::vector<double> RunSince;
  double ClockSeconds = 0;    // seconds counted since the first write, across midnight
  double LastMidnight = -1;   // the clock's seconds since midnight at the last write

  // Heading hold: the heading text taken last at or above HeadingHoldSpeed.
  bool HaveHeading = false;
  std::string HeldHeading;
};

}  // namespace kestavo
