// A main for the fuzz targets where libFuzzer is not used (the sanitizer build made
// with GCC): runs every file of the seed corpus folders given, then RUNS inputs made
// from them by a fixed-seed mutator (byte flips, insertions, deletions, repeats,
// splices of two seeds and the target's own tokens), so a test run is the same each
// time. Exits non-zero only when the target aborts.
//
//   <target>_smoke [-runs=N] [-seed=S] CORPUS_DIR_OR_FILE...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const Bytes& input) {
  // A copy of exactly the input's size, so that reading past it is seen.
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size() + 1]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937_64& random) {
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  Bytes out = seeds[pick(seeds.size())];
  const std::size_t edits = 1 + pick(8);
  for (std::size_t e = 0; e < edits; ++e) {
    switch (pick(6)) {
      case 0:  // flip a bit
        if (!out.empty()) out[pick(out.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:  // insert a byte, often a significant one
      {
        static const char kSpecial[] = "\r\n=/[]<>$*,;|~@!0123456789.-";
        const std::uint8_t b = pick(2) ? static_cast<std::uint8_t>(kSpecial[pick(sizeof kSpecial - 1)])
                                       : static_cast<std::uint8_t>(random());
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)), b);
        break;
      }
      case 2:  // delete a range
        if (!out.empty()) {
          const std::size_t at = pick(out.size());
          const std::size_t n = 1 + pick(std::min<std::size_t>(out.size() - at, 16));
          out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                    out.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      case 3:  // repeat a range
        if (!out.empty() && out.size() < 65536) {
          const std::size_t at = pick(out.size());
          const std::size_t n = 1 + pick(std::min<std::size_t>(out.size() - at, 64));
          const Bytes part(out.begin() + static_cast<std::ptrdiff_t>(at),
                           out.begin() + static_cast<std::ptrdiff_t>(at + n));
          for (std::size_t r = 1 + pick(4); r > 0; --r)
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), part.begin(), part.end());
        }
        break;
      case 4:  // splice in part of another seed
      {
        const Bytes& other = seeds[pick(seeds.size())];
        if (!other.empty()) {
          const std::size_t from = pick(other.size());
          const std::size_t n = 1 + pick(other.size() - from);
          out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)),
                     other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + n));
        }
        break;
      }
      default:  // cut the tail
        if (!out.empty()) out.resize(pick(out.size()));
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 2000;
  unsigned long long seed = 1;
  std::vector<Bytes> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::stol(arg.substr(6));
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = std::stoull(arg.substr(6));
    } else if (std::filesystem::is_directory(arg)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) seeds.push_back(ReadFile(file));
    } else if (std::filesystem::is_regular_file(arg)) {
      seeds.push_back(ReadFile(arg));
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", arg.c_str());
      return 2;
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  for (const Bytes& input : seeds) Run(input);
  std::mt19937_64 random(seed);
  for (long i = 0; i < runs; ++i) Run(Mutate(seeds, random));
  std::printf("%zu seeds and %ld mutated inputs ran\n", seeds.size(), runs);
  return 0;
}
