/*
 * Reads the text once from front to back with one cursor and stops at the first broken rule. The
 * loop in run() looks at the characters under the cursor and hands over to the matching member,
 * which moves the cursor past what it read or records a problem and returns false. Names of
 * elements still open lie on a stack: start tags push, end tags must match the top, and whether it
 * is empty tells if the cursor is outside the root. The cursor and the line count move together,
 * so a problem carries the line reached when it was noticed.
 */
#include "check/well_formed.h"

#include <cctype>
#include <vector>

namespace kestavo::check {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStart(char c) {
  // Bytes from 0x80 up count as letters, so names in UTF-8 pass without being decoded. The cast
  // matters where char is signed: such bytes would be negative there and fail the comparison.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Checker {
 public:
  explicit Checker(std::string_view text) : t_(text) {}

  XmlProblem run() {
    bool root_seen = false;
    while (at_ < t_.size()) {
      if (t_[at_] != '<') {
        if (!text_run(open_.empty())) return problem_;
        continue;
      }
      // The specific openers are tested before the final else. Any other "<!" falls through to
      // start_tag(), which refuses it because "!" cannot start a name.
      if (starts("<!--")) {
        if (!skip_past("-->", "a comment that is not closed")) return problem_;
      } else if (starts("<![CDATA[")) {
        if (open_.empty()) return fail("CDATA outside the root element");
        if (!skip_past("]]>", "a CDATA section that is not closed")) return problem_;
      } else if (starts("<?")) {
        if (!skip_past("?>", "a processing instruction that is not closed")) return problem_;
      } else if (starts("<!DOCTYPE")) {
        if (root_seen) return fail("a document type after the root element");
        if (!skip_doctype()) return problem_;
        doctype_seen_ = true;  // it may declare entities of its own
      } else if (starts("</")) {
        if (!end_tag()) return problem_;
      } else {
        // An empty stack after a root was seen means that the root is finished, also when it was a
        // "<a/>" that was never pushed.
        if (open_.empty() && root_seen) return fail("a second root element");
        root_seen = true;
        if (!start_tag()) return problem_;
      }
    }
    // Names the innermost open element; the line is that of the end of the text, not of the start
    // tag.
    if (!open_.empty()) return fail("<" + open_.back() + "> is not closed");
    if (!root_seen) return fail("no root element");
    return {};
  }

 private:
  XmlProblem fail(const std::string& reason) {
    problem_ = {line_, reason};
    return problem_;
  }
  // Lets a bool member record the problem and return false in one statement; run() then returns
  // problem_.
  bool failed(const std::string& reason) {
    fail(reason);
    return false;
  }
  bool starts(std::string_view s) const { return t_.substr(at_, s.size()) == s; }
  // Counts "\n" only, so CR LF is one line. It stops at the end of the text, which keeps at_
  // within the range that substr() in starts() accepts.
  void advance(std::size_t n) {
    for (std::size_t i = 0; i < n && at_ < t_.size(); ++i, ++at_) {
      if (t_[at_] == '\n') ++line_;
    }
  }
  bool skip_past(std::string_view end, const char* unclosed) {
    const std::size_t found = t_.find(end, at_);
    if (found == std::string_view::npos) return failed(unclosed);
    // The distance runs from the cursor to just behind the end mark: at 10, with "-->" found at
    // 20, it is 20 + 3 - 10 = 13, leading to 23.
    advance(found + end.size() - at_);
    return true;
  }
  bool skip_doctype() {
    // A ">" inside the brackets ends a declaration, not the document type. In <!DOCTYPE a
    // [<!ENTITY b "c">]> the first ">" comes at depth 1 and is passed over, the second at depth 0
    // ends it.
    int brackets = 0;
    while (at_ < t_.size()) {
      const char c = t_[at_];
      advance(1);
      if (c == '[') ++brackets;
      if (c == ']') --brackets;
      if (c == '>' && brackets <= 0) return true;
    }
    return failed("a document type that is not closed");
  }
  // Returns "" and leaves the cursor alone when no name starts here. It may move at_ without
  // advance() because no name character is a line break.
  std::string name() {
    const std::size_t start = at_;
    if (at_ >= t_.size() || !IsNameStart(t_[at_])) return "";
    while (at_ < t_.size() && IsNameChar(t_[at_])) ++at_;
    return std::string(t_.substr(start, at_ - start));
  }
  void spaces() {
    while (at_ < t_.size() && IsSpace(t_[at_])) advance(1);
  }
  // A reference after "&": "amp;", "#38;", "#x26;" and the like.
  bool reference() {
    advance(1);
    if (at_ < t_.size() && t_[at_] == '#') {
      advance(1);
      const bool hex = at_ < t_.size() && t_[at_] == 'x';
      if (hex) advance(1);
      const std::size_t start = at_;
      // Without the "x" only decimal digits are taken: "&#3a;" stops at the "a", which is not the
      // ";" required next, and fails.
      while (at_ < t_.size() && (std::isxdigit(static_cast<unsigned char>(t_[at_])) != 0) &&
             (hex || (t_[at_] >= '0' && t_[at_] <= '9'))) {
        advance(1);
      }
      if (at_ == start || at_ >= t_.size() || t_[at_] != ';') {
        return failed("a character reference that is not a number and \";\"");
      }
      advance(1);
      return true;
    }
    const std::string entity = name();
    if (at_ >= t_.size() || t_[at_] != ';') return failed("a \"&\" that starts no reference");
    advance(1);
    // XML itself defines these five. After a document type other names pass too, since its
    // declarations are skipped and not read.
    if (entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" &&
        entity != "apos" && !doctype_seen_) {
      return failed("the unknown entity &" + entity + ";");
    }
    return true;
  }
  bool text_run(bool outside) {
    while (at_ < t_.size() && t_[at_] != '<') {
      // Tested before the "&", so a reference outside the root is reported as text there.
      if (outside && !IsSpace(t_[at_])) return failed("text outside the root element");
      if (t_[at_] == '&') {
        if (!reference()) return false;
        continue;
      }
      advance(1);
    }
    return true;
  }
  bool start_tag() {
    advance(1);
    const std::string element = name();
    if (element.empty()) return failed("a \"<\" that starts no tag");
    std::vector<std::string> attributes;
    while (true) {
      // Compared after spaces() to see whether a blank was passed. In <a b="1"c="2"> the cursor
      // has not moved at "c", which is an error, while "/>" and ">" are accepted before that test
      // and need no blank.
      const std::size_t before = at_;
      spaces();
      if (at_ >= t_.size()) return failed("<" + element + " is not closed");
      if (starts("/>")) {
        advance(2);
        return true;
      }
      if (t_[at_] == '>') {
        advance(1);
        open_.push_back(element);
        return true;
      }
      if (at_ == before) return failed("no blank before an attribute of <" + element + ">");
      const std::string attribute = name();
      if (attribute.empty()) return failed("a stray character in <" + element + ">");
      for (const std::string& a : attributes) {
        if (a == attribute) {
          return failed("the attribute " + attribute + " twice in <" + element + ">");
        }
      }
      attributes.push_back(attribute);
      spaces();
      if (at_ >= t_.size() || t_[at_] != '=') {
        return failed("the attribute " + attribute + " has no value");
      }
      advance(1);
      spaces();
      if (at_ >= t_.size() || (t_[at_] != '"' && t_[at_] != '\'')) {
        return failed("the value of " + attribute + " is not in quotes");
      }
      // Only the same quote ends the value, so the other kind may stand inside it.
      const char quote = t_[at_];
      advance(1);
      while (at_ < t_.size() && t_[at_] != quote) {
        if (t_[at_] == '<') return failed("a \"<\" in the value of " + attribute);
        if (t_[at_] == '&') {
          if (!reference()) return false;
          continue;
        }
        advance(1);
      }
      if (at_ >= t_.size()) return failed("the value of " + attribute + " is not closed");
      advance(1);
    }
  }
  bool end_tag() {
    advance(2);
    const std::string element = name();
    spaces();
    if (element.empty() || at_ >= t_.size() || t_[at_] != '>') {
      return failed("an end tag that is not a name and \">\"");
    }
    advance(1);
    // Must come before the comparison, as back() on an empty vector is undefined.
    if (open_.empty()) return failed("</" + element + "> closes nothing");
    if (open_.back() != element) {
      return failed("</" + element + "> where </" + open_.back() + "> belongs");
    }
    open_.pop_back();
    return true;
  }

  // Only a view: the caller's text has to outlive the Checker.
  std::string_view t_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::vector<std::string> open_;
  bool doctype_seen_ = false;
  XmlProblem problem_;
};

}  // namespace

XmlProblem CheckWellFormed(std::string_view text) { return Checker(text).run(); }

}  // namespace kestavo::check
