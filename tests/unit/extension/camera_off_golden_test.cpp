// With the camera hold off (no Kestavo.ini, or one that sets it to 0), GPS.kml and
// Mode.kml are the bytes that Kestavo wrote before there was a camera hold, along a
// standstill whose heading wanders and fixes that cross the zoom table's thresholds
// and come back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "unit/extension/road_fixture.h"

namespace kestavo {
namespace {

// FNV-1a, 64 bits: a short golden for a long run of bytes.
std::uint64_t Fnv1a(const std::string& bytes) {
  // The offset basis here and the prime below are the published 64-bit FNV-1a constants. The hash
  // is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
  std::uint64_t hash = 14695981039346656037ull;
  // Reading each byte as unsigned keeps values above 127 from being sign-extended, which would
  // disturb the upper bits of the hash.
  for (unsigned char c : bytes) {
    // The order matters: FNV-1a mixes the byte in before it multiplies, and swapping the two steps
    // gives a different hash.
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// What the last fix of the trace must leave in GPS.kml. Its 45.0 knots times 1.852 is 83.34,
// written as 83 Km/h, and KML coordinates put the longitude before the latitude. Line ends and
// tabs count, since the comparison is byte for byte.
constexpr char kGoldenGps[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Placemark>\r\n"
    "\t<name>83 Km/h</name>\r\n"
    "\t<description>8 satellites, altitude 519.5 m</description>\r\n"
    "\t<LookAt>\r\n"
    "\t\t<longitude>11.5756</longitude>\r\n"
    "\t\t<latitude>48.1372</latitude>\r\n"
    "\t\t<altitude>0</altitude>\r\n"
    "\t\t<heading>77.5</heading>\r\n"
    "\t\t<tilt>45</tilt>\r\n"
    "\t\t<range>1300</range>\r\n"
    "\t\t<altitudeMode>clampToGround</altitudeMode>\r\n"
    "\t</LookAt>\r\n"
    "\t<Point>\r\n"
    "\t\t<coordinates>11.5756,48.1372,519.5</coordinates>\r\n"
    "\t</Point>\r\n"
    "</Placemark>\r\n"
    "</kml>\r\n"
    "\r\n";

// Mode.kml after the darkness is set to 100, which is 64 in hexadecimal and so the leading byte of
// the colour. The view repeats the position, heading and range of the last fix.
constexpr char kGoldenMode[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!--\r\n"
    "  Kestavo's mode file: the darkening layer for night driving and road mode.\r\n"
    "\r\n"
    "  The layer is a ground overlay over the whole globe, without an image, coloured\r\n"
    "  black with the darkness as its opacity (KML colours are aabbggrr, so the\r\n"
    "  darkness in hexadecimal followed by 000000). Google Earth draws ground\r\n"
    "  overlays on the terrain, beneath its own roads, borders and labels and beneath\r\n"
    "  placemarks, such as the car. So a middle darkness dims the bright imagery at\r\n"
    "  night while the roads and the names stay bright and readable, and full\r\n"
    "  darkness (FF) leaves only the roads and labels on black: road mode. A screen\r\n"
    "  overlay would be simpler, but it lies over everything: it would dim the roads\r\n"
    "  and labels with the imagery, and at full darkness leave a black screen.\r\n"
    "  The high draw order puts the layer over any overlays of the user's own.\r\n"
    "\r\n"
    "  The view below carries the car's position and the view settings, as the GPS\r\n"
    "  file does; the link to this file never flies to it.\r\n"
    "-->\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n"
    "\t<name>KESTAVO Mode</name>\r\n"
    "\t<LookAt>\r\n"
    "\t\t<longitude>11.5756</longitude>\r\n"
    "\t\t<latitude>48.1372</latitude>\r\n"
    "\t\t<altitude>0</altitude>\r\n"
    "\t\t<heading>77.5</heading>\r\n"
    "\t\t<tilt>45</tilt>\r\n"
    "\t\t<range>1300</range>\r\n"
    "\t\t<altitudeMode>clampToGround</altitudeMode>\r\n"
    "\t</LookAt>\r\n"
    "\t<GroundOverlay>\r\n"
    "\t\t<name>Darkness</name>\r\n"
    "\t\t<color>64000000</color>\r\n"
    "\t\t<drawOrder>1000</drawOrder>\r\n"
    "\t\t<LatLonBox>\r\n"
    "\t\t\t<north>90</north>\r\n"
    "\t\t\t<south>-90</south>\r\n"
    "\t\t\t<east>180</east>\r\n"
    "\t\t\t<west>-180</west>\r\n"
    "\t\t</LatLonBox>\r\n"
    "\t</GroundOverlay>\r\n"
    "</Document>\r\n"
    "</kml>\r\n"
    "\r\n";

// Holds the one check that both tests share, so that a missing Kestavo.ini and one full of zeros
// are measured against the same goldens.
class CameraOffGoldenTest : public RoadTest {
 protected:
  void ExpectTodaysBytes();
};

void CameraOffGoldenTest::ExpectTodaysBytes() {
  // Starting here, not in a set-up step, gives a test the chance to put Kestavo.ini in place
  // first.
  StartAndEmbed();
  struct Fix {
    // Speeds go in as knots and come out as km/h by the factor 1.852: 13.5 becomes 25.0, 11.3
    // becomes 20.9 and 31.3 becomes 58.0.
    double knots, heading;
  };
  // A standstill whose heading wanders, then 25, 19, 21, 58, 60, 59 and 83 km/h.
  const Fix trace[] = {{0.1, 200}, {0.0, 15},  {0.2, 330}, {13.5, 20}, {10.3, 30},
                       {11.3, 40}, {31.3, 50}, {32.5, 60}, {31.9, 70}, {45.0, 77.5}};
  std::string gps_writes;
  for (const Fix& f : trace) {
    gps->set_fix(48.1372, 11.5756, 519.5, f.knots, f.heading, 8);
    // Nothing in this loop writes GPS.kml directly, so simulated time has to pass between setting
    // a fix and reading the file.
    desktop.advance(250);
    // A missing file adds visible text of its own, so that a skipped write changes the hash
    // instead of dropping out of it.
    gps_writes += File("GPS.kml").value_or("(none)");
  }
  // Sent while the last fix still stands, so both files describe the same position.
  Run("ge_setdarkness;100");
  // Every GPS.kml of the trace, as written before the camera hold existed.
  EXPECT_EQ(Fnv1a(gps_writes), 0x279112781af17792ull);
  // The hash only tells that some byte of the ten files differs. Comparing the last one in full
  // also shows where.
  EXPECT_EQ(File("GPS.kml"), kGoldenGps);
  EXPECT_EQ(File("Mode.kml"), kGoldenMode);
}

TEST_F(CameraOffGoldenTest, WithoutKestavoIni) { ExpectTodaysBytes(); }

TEST_F(CameraOffGoldenTest, WithEverythingSetToZero) {
  // The file has to exist before ExpectTodaysBytes starts the extension.
  desktop.files().put(std::string(kFolder) + "\\Kestavo.ini",
                      "[Camera]\r\nZoomHold=0\r\nHeadingHold=0\r\n");
  ExpectTodaysBytes();
}

}  // namespace
}  // namespace kestavo
