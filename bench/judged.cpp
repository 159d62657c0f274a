// The judged rows of the native GPS refresh: `WriteGpsKml("GPS")` on the simulated
// desktop against its floor, a bare open, write, close and rename of the same bytes
// to the same file, in alternating blocks (bench/blocks.h), on each file system
// named; beside it what the simulated desktop's Files::replace of the same bytes
// costs against the same floor, and the refresh's allocations split by who makes
// them. Prints "name value" lines for ./kestavo bench.
//
//   kestavo_judged DATA_DIR NAME=FOLDER...     (kestavo_judged data tmpfs=/dev/shm disk=.)
//
// Each NAME's scene lives in a new folder in FOLDER, removed again at the end.
#include <fcntl.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/alloc_count.h"
#include "bench/blocks.h"
#include "bench/boundary.h"
#include "bench/scenes.h"
#include "kml/gps_kml.h"
#include "kml/kml_file.h"
#include "platform/files.h"

namespace kestavo::bench {
namespace {

namespace fs = std::filesystem;

double Clock(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Wall time and this thread's CPU time (user and kernel).
struct NativeProbe {
  static constexpr std::size_t kMeasures = 2;
  static constexpr std::array<const char*, kMeasures> kNames = {"wall", "cpu"};
  void read(std::array<double, kMeasures>& out) const {
    out[0] = Clock(CLOCK_MONOTONIC);
    out[1] = Clock(CLOCK_THREAD_CPUTIME_ID);
  }
};

// The file system's name, as the table shows it.
std::string FileSystem(const fs::path& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994UL: return "tmpfs";
    case 0xEF53UL: return "ext4";
    case 0x9123683EUL: return "btrfs";
    case 0x58465342UL: return "xfs";
    case 0x794C7630UL: return "overlayfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(info.f_type));
      return hex;
    }
  }
}

// A folder of its own in `parent`, removed with this object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& parent) {
    std::string name = (parent / "kestavo-judged-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a folder in %s\n", parent.c_str());
      std::exit(1);
    }
    path_ = name;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The refresh's allocations per call in steady state, and those of them made below
// the core (bench/boundary.h's hooks around every call of the core into the platform).
void SplitAllocations(Scene& scene) {
  BoundaryPlatform boundary(scene.ctx().platform, {&EnterPlatform, &LeavePlatform});
  SharedState split_state = scene.state();
  split_state.GpsSource = boundary.wrap(scene.state().GpsSource);
  TimerForm form;
  Context ctx{boundary.platform(), split_state, form};
  constexpr int kRuns = 1000;
  for (int i = 0; i < 16; ++i) kml::WriteGpsKml(ctx, "GPS");
  const std::uint64_t total = AllocationCount();
  const std::uint64_t platform = PlatformAllocationCount();
  for (int i = 0; i < kRuns; ++i) kml::WriteGpsKml(ctx, "GPS");
  const double all = static_cast<double>(AllocationCount() - total) / kRuns;
  const double below = static_cast<double>(PlatformAllocationCount() - platform) / kRuns;
  std::printf("native.gps.allocs_core %.2f\nnative.gps.allocs_platform %.2f\n", all - below,
              below);
}

void JudgeOn(const std::string& data_dir, const std::string& name, const fs::path& parent,
             bool first) {
  ScratchFolder folder(parent);
  Scene scene(data_dir, Stage::kRunning, sim::DesktopOptions{folder.path(), false});
  kml::WriteGpsKml(scene.ctx(), "GPS");
  const std::string bytes = scene.desktop().files().contents(kGpsFile).value_or("");
  if (bytes.empty()) {
    std::fprintf(stderr, "the GPS refresh wrote nothing in %s\n", folder.path().c_str());
    std::exit(1);
  }
  const std::string path = scene.desktop().files().host_path(kGpsFile).string();
  const std::string temp = path + kReplaceSuffix;
  // The same bytes to the same file the plainest way: a new file beside it, opened,
  // written and closed, and renamed over the old one. No flush, as the refresh makes
  // none.
  auto floor = [&] {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "the bare write of %s failed\n", path.c_str());
      std::exit(1);
    }
  };
  auto refresh = [&] { kml::WriteGpsKml(scene.ctx(), "GPS"); };
  Files& files = scene.ctx().platform.files;
  const std::string gps_file = kGpsFile;
  auto sim_replace = [&] { files.replace(gps_file, bytes, Flush::kNo); };

  NativeProbe probe;
  const std::string prefix = "native." + name;
  std::printf("%s.fs %s\n", prefix.c_str(), FileSystem(folder.path()).c_str());
  PrintBlocks((prefix + ".gps").c_str(), NativeProbe::kNames,
              TimeJudged(probe, 0, kJudgedBlockNs, refresh, floor));
  if (first) {
    PrintBlocks((prefix + ".sim_replace").c_str(), NativeProbe::kNames,
                TimeJudged(probe, 0, kJudgedBlockNs, sim_replace, floor));
    SplitAllocations(scene);
  }
}

}  // namespace
}  // namespace kestavo::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kestavo_judged DATA_DIR NAME=FOLDER...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size()) {
      std::fprintf(stderr, "kestavo_judged: '%s' is not NAME=FOLDER\n", argv[i]);
      return 2;
    }
    kestavo::bench::JudgeOn(argv[1], arg.substr(0, equals), arg.substr(equals + 1), i == 2);
  }
  return 0;
}
