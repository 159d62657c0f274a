// What kestavo-check prints: one line per check, passed, warned or failed, with the
// finding, and for a warning or a failure what to do about it; detail lines below.
#pragma once

#include <cstdio>
#include <string>

namespace kestavo::check {

enum class Verdict { kOk, kWarning, kFailed };

class Report {
 public:
  // Each line goes to `out` (none with nullptr) as it is added.
  explicit Report(std::FILE* out = stdout) : out_(out) {}

  // One check's line, and for a warning or a failure the line of what to do.
  void add(Verdict verdict, const std::string& check, const std::string& finding,
           const std::string& advice = "");
  // A line below the last check's (a child window, a setting), indented.
  void detail(const std::string& text);
  // A line of its own, such as the heading or the wait for Google Earth.
  void say(const std::string& text);

  // The closing line with the counts.
  void finish();
  // 0 when every check passed, 1 with a warning, 2 with a failure.
  int exit_status() const;
  // Everything said so far, lines ending in CR LF.
  const std::string& text() const { return text_; }

 private:
  void print(const std::string& line);

  std::FILE* out_;
  std::string text_;
  int ok_ = 0;
  int warnings_ = 0;
  int failures_ = 0;
};

}  // namespace kestavo::check
