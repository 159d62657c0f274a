/*
 * Turns results into lines that go to a stream at once and also gather in text_ for the report
 * file, while one counter per verdict feeds the closing tally and the exit status.
 */
#include "check/report.h"

#include <cstdio>

namespace kestavo::check {

namespace {

// Nine blanks, the width of each label below, so that advice and details line up under the check's
// name.
constexpr const char* kIndent = "         ";

const char* Label(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk: return "ok       ";
    case Verdict::kWarning: return "warning  ";
    case Verdict::kFailed: return "FAILED   ";
  }
  return "";
}

}  // namespace

void Report::print(const std::string& line) {
  if (out_ != nullptr) {
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed line by line, so finished results show while a slow check is still running.
    std::fflush(out_);
  }
  text_ += line + "\r\n";
}

void Report::add(Verdict verdict, const std::string& check, const std::string& finding,
                 const std::string& advice) {
  print(Label(verdict) + check + ": " + finding);
  // Advice given with an ok verdict is dropped.
  if (verdict != Verdict::kOk && !advice.empty()) print(kIndent + ("what to do: " + advice));
  switch (verdict) {
    case Verdict::kOk: ++ok_; break;
    case Verdict::kWarning: ++warnings_; break;
    case Verdict::kFailed: ++failures_; break;
  }
}

void Report::detail(const std::string& text) { print(kIndent + text); }

void Report::say(const std::string& text) { print(text); }

void Report::finish() {
  print(std::to_string(ok_ + warnings_ + failures_) + " checks: " + std::to_string(ok_) + " ok, " +
        std::to_string(warnings_) + (warnings_ == 1 ? " warning, " : " warnings, ") +
        std::to_string(failures_) + " failed");
}

int Report::exit_status() const {
  // One failure outweighs any number of warnings.
  if (failures_ > 0) return 2;
  if (warnings_ > 0) return 1;
  return 0;
}

}  // namespace kestavo::check
