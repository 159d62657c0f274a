// How the stand-in's widgets look: the render window draws the car on a map, north
// up, at its tilt and range and under the darkness; the others their own contents.
#pragma once

#include <windows.h>

#include "earth/earth.h"

namespace kestavo::earth_standin {

// Paints the widget into `dc`, whose client area is `rc`.
void PaintWidget(Widget& wgt, HDC dc, const RECT& rc);

}  // namespace kestavo::earth_standin
