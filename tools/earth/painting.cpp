/*
 * Paints one widget's client area into the given device context, choosing the picture by the
 * widget's kind. The contents come from the shared g_earth and the widget's typed text, which are
 * read and not changed, so a repaint shows whatever state the message handlers left. The render
 * window is built from back to front: ground, sky, fields, roads, the car's arrow, then the
 * labels, each covering what lies beneath. Brushes and pens created here are deleted again after
 * use; stock brushes are not.
 */
#include "earth/painting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kestavo::earth_standin {
namespace {

// Scales each channel by the light left, for a darkness from 0 (unchanged) to 255 (black). At 51,
// a channel of 120 becomes 120 * 204 / 255 = 96.
COLORREF Dim(int r, int g, int b, int darkness) {
  int keep = 255 - darkness;
  return RGB(r * keep / 255, g * keep / 255, b * keep / 255);
}

void DrawText(HDC dc, int x, int y, const std::string& s, COLORREF color) {
  SetTextColor(dc, color);
  TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size()));
}

void PaintRender(HDC dc, const RECT& rc) {
  const CarState& car = g_earth->car;
  const int w = rc.right, h = rc.bottom;
  const int dark = car.darkness;
  HBRUSH ground = CreateSolidBrush(Dim(70, 120, 70, dark));
  FillRect(dc, &rc, ground);
  DeleteObject(ground);
  SetBkMode(dc, TRANSPARENT);
  if (!car.known) {
    DrawText(dc, 10, 10, "Google Earth stand-in: no position yet", RGB(255, 255, 255));
    return;
  }
  const View& v = car.view;
  // Sky band: the more tilt, the more horizon shows.
  const int sky = static_cast<int>(h * std::min(v.tilt, 89.0) / 90.0 / 3.0);
  // With a height of 600 and a tilt of 45, the band is 600 * 45 / 90 / 3 = 100 pixels; the cap of
  // 89 keeps it below a third of the window.
  RECT sky_rc{0, 0, w, sky};
  HBRUSH sky_brush = CreateSolidBrush(Dim(120, 170, 230, dark));
  FillRect(dc, &sky_rc, sky_brush);
  DeleteObject(sky_brush);

  // North-up map: metres per pixel from the range; fields every 50 m, roads every 200 m.
  const double mpp = std::max(v.range, 10.0) / std::max(h - sky, 1);
  const double kMetresPerDegLat = 110540.0;
  // Degrees of longitude shrink towards the poles: at latitude 60 one is 55660 m. The car's
  // latitude serves for the whole picture.
  const double kMetresPerDegLon = 111320.0 * std::cos(v.latitude * 3.14159265358979 / 180.0);
  const double cx_m = v.longitude * kMetresPerDegLon;
  const double cy_m = v.latitude * kMetresPerDegLat;
  const int cx = w / 2, cy = sky + (h - sky) / 2;
  // Ground metres to pixels, with the car at (cx, cy). North is subtracted because y grows
  // downwards: at 2 m per pixel, a point 100 m north lands 50 pixels above the car.
  auto to_px = [&](double xm, double ym) {
    return POINT{static_cast<LONG>(cx + (xm - cx_m) / mpp),
                 static_cast<LONG>(cy - (ym - cy_m) / mpp)};
  };
  const double tile = 50.0;
  const double half_w = w * mpp / 2 + tile, half_h = (h - sky) * mpp / 2 + tile;
  // Starting at a multiple of the tile size ties the fields to the ground, so they slide past as
  // the car moves. From 1234 m the first row starts at 1200.
  for (double ty = std::floor((cy_m - half_h) / tile) * tile; ty < cy_m + half_h; ty += tile) {
    for (double tx = std::floor((cx_m - half_w) / tile) * tile; tx < cx_m + half_w; tx += tile) {
      // The shade depends on the field's own indices alone, so a field keeps its colour from one
      // repaint to the next. The mask below gives 0 to 63, which keeps all channels under 255.
      long long hash = static_cast<long long>(std::llround(tx / tile) * 73856093LL) ^
                       static_cast<long long>(std::llround(ty / tile) * 19349663LL);
      int shade = static_cast<int>((hash & 0x3f));
      POINT a = to_px(tx, ty + tile), b = to_px(tx + tile, ty);
      RECT t{a.x, std::max<LONG>(a.y, sky), b.x, b.y};
      // The top was clamped to the horizon, so a field wholly within the sky band has no height
      // left.
      if (t.bottom <= t.top) continue;
      HBRUSH br = CreateSolidBrush(Dim(60 + shade, 100 + shade, 50 + shade / 2, dark));
      FillRect(dc, &t, br);
      DeleteObject(br);
    }
  }
  // Roads and labels stay bright under the darkness, as Google Earth draws ground
  // overlays beneath them.
  HPEN road = CreatePen(PS_SOLID, 4, RGB(250, 220, 90));
  HGDIOBJ old_pen = SelectObject(dc, road);
  const double grid = 200.0;
  for (double gx = std::floor((cx_m - half_w) / grid) * grid; gx < cx_m + half_w; gx += grid) {
    POINT a = to_px(gx, cy_m + half_h), b = to_px(gx, cy_m - half_h);
    MoveToEx(dc, a.x, std::max<LONG>(a.y, sky), nullptr);
    LineTo(dc, b.x, b.y);
  }
  for (double gy = std::floor((cy_m - half_h) / grid) * grid; gy < cy_m + half_h; gy += grid) {
    POINT a = to_px(cx_m - half_w, gy), b = to_px(cx_m + half_w, gy);
    // Skipped, not clamped as the north-south roads are: clamping would draw a false road along
    // the horizon.
    if (a.y < sky) continue;
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  // GDI does not delete a pen properly while it is selected, so the old one goes back first.
  SelectObject(dc, old_pen);
  DeleteObject(road);

  // The car: an arrow along the heading.
  const double rad = v.heading * 3.14159265358979 / 180.0;
  // Turns clockwise on the screen, as a compass does: at heading 90 the tip (0, -22) goes to (22,
  // 0), pointing east.
  auto rot = [&](double fx, double fy) {
    return POINT{static_cast<LONG>(cx + fx * std::cos(rad) - fy * std::sin(rad)),
                 static_cast<LONG>(cy + fx * std::sin(rad) + fy * std::cos(rad))};
  };
  POINT arrow[3] = {rot(0, -22), rot(13, 14), rot(-13, 14)};
  HBRUSH red = CreateSolidBrush(RGB(230, 30, 30));
  HGDIOBJ old_brush = SelectObject(dc, red);
  Polygon(dc, arrow, 3);
  SelectObject(dc, old_brush);
  DeleteObject(red);

  char line[160];
  const COLORREF white = RGB(255, 255, 255);
  std::snprintf(line, sizeof line, "%.6f, %.6f", v.latitude, v.longitude);
  DrawText(dc, 10, sky + 8, line, white);
  std::snprintf(line, sizeof line, "heading %.1f  tilt %.0f  range %.0f m", v.heading, v.tilt,
                v.range);
  DrawText(dc, 10, sky + 26, line, white);
  std::snprintf(line, sizeof line, "darkness %d  reads %d", dark, car.reads);
  DrawText(dc, 10, sky + 44, line, white);
  DrawText(dc, cx + 20, cy - 8, v.placemark_name, white);
  DrawText(dc, w - 170, h - 22, "Google Earth stand-in", white);
}

}  // namespace

void PaintWidget(Widget& wgt, HDC dc, const RECT& rc) {
  SetBkMode(dc, TRANSPARENT);
  // Each case fills all of rc first: WidgetProc hands over a fresh bitmap and suppresses
  // background erasing, so nothing else clears it.
  switch (wgt.spec.kind) {
    case Kind::kRender:
      PaintRender(dc, rc);
      return;
    case Kind::kEdit: {
      FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      DrawText(dc, 4, 4, wgt.typed, RGB(0, 0, 0));
      return;
    }
    case Kind::kPlaces: {
      FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      DrawText(dc, 4, 2, "Places", RGB(0, 0, 128));
      for (size_t i = 0; i < g_earth->places.size(); ++i) {
        // The same row geometry as in OnClick, and both must change together: a click at y 60
        // gives (60 - 20) / 18 = 2, the row drawn from 56 to 74.
        int y = 20 + static_cast<int>(i) * 18;
        // A selection of -1 matches no row.
        if (static_cast<int>(i) == g_earth->selected) {
          RECT sel{0, y, rc.right, y + 18};
          HBRUSH b = CreateSolidBrush(RGB(200, 220, 255));
          FillRect(dc, &sel, b);
          DeleteObject(b);
        }
        DrawText(dc, 8, y + 2, g_earth->places[i].link.name, RGB(0, 0, 0));
      }
      return;
    }
    case Kind::kButton: {
      HBRUSH b = CreateSolidBrush(RGB(170, 190, 220));
      FillRect(dc, &rc, b);
      DeleteObject(b);
      return;
    }
    case Kind::kTabBar: {
      FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
      DrawText(dc, 6, 3, g_earth->fly_tab ? "[Fly To]  Directions" : " Fly To  [Directions]",
               RGB(0, 0, 0));
      return;
    }
    default: {
      HBRUSH b = CreateSolidBrush(RGB(225, 225, 225));
      FillRect(dc, &rc, b);
      DeleteObject(b);
      return;
    }
  }
}

}  // namespace kestavo::earth_standin
