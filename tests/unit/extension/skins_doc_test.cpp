// docs/skins.md against the code: every command word of the dispatch tables, every
// label and every indicator has its row in the reference, with the command's result,
// and the reference names nothing that the code does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extension/dispatcher.h"
#include "extension/labels.h"

namespace kestavo {
namespace {

std::string ReadReference() {
  std::ifstream in(std::string(KESTAVO_SOURCE_DIR) + "/docs/skins.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of the section under the heading `## title`, up to the next `## `.
std::string Section(const std::string& doc, const std::string& title) {
  const std::string heading = "\n## " + title + "\n";
  const std::size_t start = doc.find(heading);
  if (start == std::string::npos) return "";
  const std::size_t end = doc.find("\n## ", start + heading.size());
  return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The cells of each table row whose first cell is one name in backticks; `\|` inside
// a cell is text, not a column break.
struct Row {
  std::string name;
  std::vector<std::string> cells;  // the cells after the name, trimmed
};

std::vector<Row> NamedRows(const std::string& section) {
  std::vector<Row> rows;
  std::istringstream lines(section);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("| `")) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';
        ++i;
      } else if (line[i] == '|') {
        const std::size_t b = cell.find_first_not_of(' ');
        const std::size_t e = cell.find_last_not_of(' ');
        cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    const std::string& first = cells.empty() ? cell : cells.front();
    if (first.size() < 3 || first.front() != '`' || first.back() != '`' ||
        first.find('`', 1) != first.size() - 1) {
      continue;
    }
    rows.push_back({first.substr(1, first.size() - 2), {cells.begin() + 1, cells.end()}});
  }
  return rows;
}

class SkinsReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = ReadReference();
    ASSERT_FALSE(doc_.empty()) << "docs/skins.md is missing or empty";
  }
  std::string doc_;
};

TEST_F(SkinsReferenceTest, EveryCommandHasItsRowWithItsResult) {
  const std::vector<Row> rows = NamedRows(Section(doc_, "Commands"));
  std::set<std::string> documented;
  for (const Row& row : rows) documented.insert(row.name);
  for (std::span<const CommandEntry> table : CommandTables()) {
    for (const CommandEntry& entry : table) {
      int found = 0;
      for (const Row& row : rows) {
        if (row.name != entry.word) continue;
        ++found;
        // | `word` | arguments | result | what it does |
        ASSERT_GE(row.cells.size(), 2u) << entry.word;
        EXPECT_EQ(row.cells[1], std::to_string(entry.result)) << "result of " << entry.word;
      }
      EXPECT_EQ(found, 1) << "rows for command " << entry.word << " under \"## Commands\"";
    }
  }
  for (const std::string& name : documented) {
    EXPECT_NE(FindCommand(name), nullptr) << "docs/skins.md documents a command the code lacks: "
                                          << name;
  }
}

TEST_F(SkinsReferenceTest, EveryLabelAndIndicatorHasItsRow) {
  const struct {
    const char* section;
    std::span<const NamedAnswer> table;
  } kinds[] = {{"Labels", LabelTable()}, {"Indicators", IndicatorTable()}};
  for (const auto& kind : kinds) {
    const std::vector<Row> rows = NamedRows(Section(doc_, kind.section));
    for (const NamedAnswer& entry : kind.table) {
      int found = 0;
      for (const Row& row : rows) found += row.name == entry.name ? 1 : 0;
      EXPECT_EQ(found, 1) << "rows for " << entry.name << " under \"## " << kind.section << "\"";
    }
    for (const Row& row : rows) {
      EXPECT_NE(FindAnswer(kind.table, row.name), nullptr)
          << "docs/skins.md documents under \"## " << kind.section
          << "\" a name the code lacks: " << row.name;
    }
  }
}

}  // namespace
}  // namespace kestavo
