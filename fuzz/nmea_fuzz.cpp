// NMEA lines into the reader: a whole recording and the same lines fed one by one
// must agree, every RMC gives exactly one fix, and a checksum is only accepted when
// it is the XOR of the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "nmea/nmea.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The body must lie inside the line after its "$" or "!", and be followed by "*" and
// two hexadecimal digits that give its XOR.
void CheckBody(std::string_view line) {
  const auto body = kestavo::nmea::CheckedBody(line);
  if (!body) return;
  FUZZ_CHECK(body->data() > line.data());
  FUZZ_CHECK(body->data() + body->size() + 3 <= line.data() + line.size());
  const char lead = *(body->data() - 1);
  FUZZ_CHECK(lead == '$' || lead == '!');
  const char* star = body->data() + body->size();
  FUZZ_CHECK(star[0] == '*');
  const int high = HexDigit(star[1]);
  const int low = HexDigit(star[2]);
  FUZZ_CHECK(high >= 0 && low >= 0);
  unsigned sum = 0;
  for (char c : *body) sum ^= static_cast<unsigned char>(c);
  FUZZ_CHECK(sum == static_cast<unsigned>(high * 16 + low));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kestavo::nmea::Counts counts;
  const auto fixes = kestavo::nmea::ReadRecording(text, &counts);
  FUZZ_CHECK(fixes.size() == counts.rmc);

  // The same text line by line (LF, CR or CR LF), comments left out as the recording
  // reader leaves them out.
  kestavo::nmea::Reader reader;
  std::size_t given = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    CheckBody(line);
    if (!line.empty() && line[0] != '#') {
      const auto fix = reader.feed(line);
      if (fix) {
        FUZZ_CHECK(given < fixes.size());
        FUZZ_CHECK(*fix == fixes[given]);
        FUZZ_CHECK(*fix == reader.fix());
        ++given;
      }
    }
    if (end == text.size()) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  FUZZ_CHECK(given == fixes.size());
  FUZZ_CHECK(reader.counts() == counts);
  return 0;
}
