/*
 * Plays a drive through a session on its virtual clock and records one sample per fix. Replay
 * starts the session, waits for it to run, then for each fix sends the commands due, sets the fix,
 * lets its interval pass and reads back what was written. ReplaySummary wraps this with a session
 * of its own and hands the profile to Summarize.
 */
#include "sim/replay.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "camera/camera_hold.h"
#include "camera/zoom_table.h"

namespace kestavo::simfront {

namespace {
constexpr std::int64_t kEmbedLimitMs = 10000;
constexpr std::int64_t kLastIntervalMs = 1000;
constexpr std::int64_t kCloseWaitMs = 1000;
}  // namespace

Profile Replay(Session& session, const Drive& drive, const ReplayOptions& options) {
  session.Start();
  // The first fix is in place before ge_start goes out; the loop sets it again as its first step.
  if (!drive.fixes.empty()) session.SetFix(drive.fixes.front().fix);
  session.Send("ge_start");
  if (!session.WaitUntilRunning(kEmbedLimitMs))
    throw ReplayError("Google Earth was not embedded within 10 s of ge_start");

  Profile profile;
  const bool metric = session.state().MetricUnits != kFalse;
  profile.unit = metric ? "km/h" : "mph";
  profile.held = camera::ZoomHoldOn(session.state().Camera) ||
                 session.state().Camera.HeadingHoldSpeed > 0;
  const auto real_start = std::chrono::steady_clock::now();
  std::size_t next_command = 0;
  for (std::size_t i = 0; i < drive.fixes.size(); ++i) {
    const DriveFix& f = drive.fixes[i];
    ReplayStep step;
    step.index = i;
    step.total = drive.fixes.size();
    // Stops at the first command later than the fix, so the drive's commands must be in order of
    // time.
    while (next_command < drive.commands.size() && drive.commands[next_command].at_ms <= f.at_ms) {
      const std::string& command = drive.commands[next_command++].command;
      const SendResult sent = session.Send(command);
      step.commands.push_back(command + " -> " + std::to_string(sent.result));
    }
    session.SetFix(f.fix);
    // The difference is also the sample's duration, so fixes must be in order of time; the last
    // one has no successor and gets kLastIntervalMs.
    const std::int64_t interval =
        i + 1 < drive.fixes.size() ? drive.fixes[i + 1].at_ms - f.at_ms : kLastIntervalMs;
    session.Wait(interval);
    step.sample = {.at_ms = f.at_ms,
                   .duration_ms = interval,
                   .speed = camera::SpeedInUnit(session.state(), f.fix.speed),
                   .valid = f.fix.valid,
                   .range = session.WrittenRange().value_or(0),
                   .table_range = camera::ZoomRangeForSpeed(session.state(), f.fix.speed),
                   .heading = session.WrittenHeading().value_or(0),
                   .darkness = session.state().Darkness,
                   .lat = f.fix.Lat,
                   .lon = f.fix.Lon};
    profile.samples.push_back(step.sample);
    if (options.on_step) options.on_step(step);
    if (options.speedup > 0) {
      // The due time is reckoned from the start, so one slow step does not delay the later ones:
      // at speedup 10, a fix at 9000 ms with an interval of 1000 ms ends 1 s after real_start.
      const auto due = real_start + std::chrono::duration<double, std::milli>(
                                        static_cast<double>(f.at_ms + interval) / options.speedup);
      std::this_thread::sleep_until(due);
    }
  }
  // Commands later than the last fix go out here one after another, with no wait between them, and
  // appear in no ReplayStep.
  for (; next_command < drive.commands.size(); ++next_command)
    session.Send(drive.commands[next_command].command);
  session.Send("ge_close");
  session.Wait(kCloseWaitMs);
  session.Release();
  return profile;
}

Summary ReplaySummary(const Drive& drive, const SessionOptions& options, Profile* profile) {
  std::ostringstream transcript;
  Session session(options, transcript);
  const Profile replayed = Replay(session, drive);
  if (profile) *profile = replayed;
  return Summarize(replayed, session.files().written());
}

}  // namespace kestavo::simfront
