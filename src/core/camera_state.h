// The camera hold: what keeps the camera from hunting. Zoom hold keeps the range
// written into the KML files until the zoom table's new row has held for a while, a
// while of its own for a zoom-out (a farther range) and for a zoom-in (a closer one);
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
  // How long a new row must hold, on the clock: one that is farther, and one that is
  // closer than the row held. The zoom hold is on while either is above 0.
  double ZoomOutHoldSeconds = 0;
  double ZoomInHoldSeconds = 0;
  double HeadingHoldSpeed = 0;  // in the user's unit: below it the heading is held

  // Zoom hold: the row of ZoomTable whose range is written, -1 before the first write
  // (and after a new table). RunSince[k], per row k, is when the table's row for the
  // speed last went to row k's side of HeldRow (at or beyond k), on ClockSeconds'
  // running count; a negative value: not there now.
  std::int32_t HeldRow = -1;
  std::vector<double> RunSince;
  double HeldSince = 0;       // when HeldRow was taken, on ClockSeconds' count
  int LastMove = 0;           // of the last move: 1 to a farther range, -1 closer, 0 none
  double ClockSeconds = 0;    // seconds counted since the first write, across midnight
  double LastMidnight = -1;   // the clock's seconds since midnight at the last write
  // The row of ZoomTable whose range the GPS file got last, with the hold on or off;
  // -1 before the first write and after a new table. A hold turned on starts from it.
  std::int32_t ShownRow = -1;

  // Heading hold: the heading text taken last at or above HeadingHoldSpeed.
  bool HaveHeading = false;
  std::string HeldHeading;
};

}  // namespace kestavo
