#include "door/menu_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door.h"
#include "door/menu_door_state.h"
#include "support/door_files.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

using door::MenuLoadResult;
using support::door_files::MenuFields;
using support::door_files::SlotFields;

MenuModel model_of(const MenuFields& fields) {
  std::string bytes = support::door_files::menu_record_bytes(fields);
  MenuConfigRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return door::build_menu_model(record);
}

// The grid as lists of item numbers, column by column.
std::vector<std::vector<int>> columns_of(const ColumnGrid& grid) {
  std::vector<std::vector<int>> out;
  for (int c = 1; c <= grid.column_count(); ++c) {
    std::vector<int> column;
    for (int r = 1; r <= grid.column_length(c); ++r) column.push_back(grid.item_at(c, r));
    out.push_back(column);
  }
  return out;
}

struct GridCase {
  const char* name;
  std::vector<std::pair<int16_t, int16_t>> places;  // (column, row) in record order
  std::vector<std::vector<int>> columns;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class MenuGrid : public testing::TestWithParam<GridCase> {};

TEST_P(MenuGrid, ColumnsLeftToRightEachInRowOrder) {
  const GridCase& c = GetParam();
  MenuFields fields;
  char key = 'A';
  for (auto [column, row] : c.places) fields.slots.push_back({key++, column, row, "x"});
  MenuModel model = model_of(fields);
  EXPECT_EQ(model.item_count(), static_cast<int>(c.places.size()));
  EXPECT_EQ(columns_of(model.grid), c.columns);
  // Every place outside the columns is empty.
  int columns = model.grid.column_count();
  EXPECT_EQ(model.grid.column_length(columns + 1), 0);
  EXPECT_EQ(model.grid.item_at(1, model.grid.column_length(1) + 1), 0);
  EXPECT_EQ(model.grid.item_at(0, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGrid,
    testing::Values(
        GridCase{"TwoColumnsRowsSorted", {{10, 5}, {40, 5}, {10, 7}, {10, 6}}, {{1, 4, 3}, {2}}},
        GridCase{"RightToLeftInTheRecord", {{60, 1}, {20, 1}, {60, 2}, {20, 2}}, {{2, 4}, {1, 3}}},
        GridCase{"SamePlaceKeepsRecordOrder", {{10, 5}, {10, 5}, {10, 3}}, {{3, 1, 2}}},
        GridCase{"EqualRowsStable", {{5, 2}, {5, 1}, {5, 2}, {5, 1}}, {{2, 4, 1, 3}}},
        GridCase{"ThreeColumnsOpenedOutOfOrder",
                 {{70, 1}, {10, 1}, {40, 1}, {10, 2}, {70, 2}},
                 {{2, 4}, {3}, {1, 5}}},
        GridCase{"HiddenEntriesLeftOut", {{10, 5}, {0, 3}, {10, 0}, {10, 2}}, {{4, 1}}},
        GridCase{"AllHidden", {{0, 1}, {3, 0}}, {}}, GridCase{"NoEntries", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuModel, CopiesTheRecordsFieldsAndItems) {
  MenuFields fields;
  fields.menu_name = "MAIN";
  fields.screen_file = std::string(255, 'S');
  fields.escape_key = 'Q';
  fields.bar_foreground = 15;
  fields.bar_background = 1;
  fields.entry_foreground = 7;
  fields.entry_background = 4;
  fields.animated = 1;
  fields.slots = {{'g', -3, 12, "|14Go"}, {'H', 0, 4, "hidden label"}};
  MenuModel m = model_of(fields);
  EXPECT_EQ(m.menu_name, "MAIN");
  EXPECT_EQ(m.screen_file, std::string(255, 'S'));
  EXPECT_EQ(m.escape_key, 'Q');
  EXPECT_EQ(m.bar_foreground, 15);
  EXPECT_EQ(m.bar_background, 1);
  EXPECT_EQ(m.entry_foreground, 7);
  EXPECT_EQ(m.entry_background, 4);
  EXPECT_TRUE(m.is_animated());
  ASSERT_EQ(m.item_count(), 2);
  EXPECT_EQ(m.item(1).key, 'g');
  EXPECT_EQ(m.item(1).column, -3);  // positions are trusted, signed
  EXPECT_EQ(m.item(1).row, 12);
  EXPECT_EQ(m.item(1).label, "|14Go");
  EXPECT_FALSE(m.item(1).hidden);
  EXPECT_TRUE(m.item(2).hidden);
  EXPECT_EQ(m.item(2).key, 'H');
  EXPECT_EQ(m.item(2).row, 4);
  EXPECT_EQ(m.item(2).label, "");  // a hidden item keeps no label
}

TEST(MenuModel, LabelsAreCutToSixtyCharacters) {
  std::string label70;
  for (int i = 0; i < 70; ++i) label70.push_back(static_cast<char>('0' + i % 10));
  MenuFields fields;
  fields.slots = {{'A', 1, 1, label70}, {'B', 1, 2, std::string(60, 'y')}};
  MenuModel m = model_of(fields);
  EXPECT_EQ(m.item(1).label, label70.substr(0, 60));
  EXPECT_EQ(m.item(2).label, std::string(60, 'y'));
}

TEST(MenuModel, TheListEndsAtTheFirstZeroKeyOrAfterThirtySlots) {
  MenuFields fields;
  fields.slots = {{'A', 1, 1, "a"}, {'B', 1, 2, "b"}, {0, 1, 3, "gap"}, {'D', 1, 4, "d"}};
  EXPECT_EQ(model_of(fields).item_count(), 2);

  MenuFields full;
  full.animated = 1;
  for (int i = 0; i < 30; ++i)
    full.slots.push_back({static_cast<char>('A' + i), static_cast<int16_t>(1 + i % 3),
                          static_cast<int16_t>(1 + i / 3), "e"});
  MenuModel m = model_of(full);
  EXPECT_EQ(m.item_count(), 30);  // the animated byte after slot 30 is no 31st entry
  EXPECT_EQ(m.animated, 1);
  EXPECT_EQ(columns_of(m.grid).size(), 3u);
  EXPECT_EQ(m.grid.column_length(1), 10);
  EXPECT_EQ(m.grid.item_at(3, 10), 30);
}

// TAVISEL.DAT in the door's directory.
class MenuConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    t = support::make_test_door();
    (*t)->menu->home_directory = dir.path();
  }
  void write(const std::vector<MenuFields>& records, const std::string& tail = "") {
    std::string bytes;
    for (const auto& r : records) bytes += support::door_files::menu_record_bytes(r);
    dir.write("TAVISEL.DAT", bytes + tail);
  }
  static MenuFields menu(const std::string& name, const std::string& screen) {
    MenuFields m;
    m.menu_name = name;
    m.screen_file = screen;
    m.slots = {{'F', 10, 3, "Files"}, {'M', 10, 2, "Messages"}};
    return m;
  }
  Door& door() { return **t; }

  support::door_files::Dir dir;
  std::unique_ptr<support::TestDoor> t;
};

TEST_F(MenuConfigFile, TheFirstRecordWithTheExactNameWins) {
  write({menu("main", "LOWER"), menu("FILES", "FILES"), menu("MAIN", "FIRST"),
         menu("MAIN", "SECOND")});
  MenuLoadResult r = door::load_menu_configuration(door(), "MAIN");
  ASSERT_TRUE(r.loaded()) << r.message;
  EXPECT_EQ(r.item_count, 2);
  EXPECT_TRUE(r.message.empty());
  const MenuModel& m = door().menu->model;
  EXPECT_EQ(m.screen_file, "FIRST");
  EXPECT_EQ(m.menu_name, "MAIN");
  EXPECT_EQ(m.grid.item_at(1, 1), 2);
  EXPECT_EQ(m.grid.item_at(1, 2), 1);

  EXPECT_EQ(door::load_menu_configuration(door(), "FILES").item_count, 2);
  EXPECT_EQ(door().menu->model.screen_file, "FILES");
}

// TAVISEL.DAT is read in blocks of 22 records: a record at either edge of a
// block or in the last, short block is found, the first of its name wins
// across blocks, and a record cut off at the end of the file is none.
TEST_F(MenuConfigFile, TheRecordIsFoundInAnyBlock) {
  struct Case {
    const char* what;
    int records;
    std::vector<int> mains;  // indexes of the records named MAIN
    bool cut_main;           // a cut-off MAIN record after them
    int found;               // the record served, -1: none
  };
  const Case cases[] = {
      {"the last of the first block", 50, {21}, false, 21},
      {"the first of the second block", 50, {22}, false, 22},
      {"the last record, in the short last block", 50, {49}, false, 49},
      {"the last record of two whole blocks", 44, {43}, false, 43},
      {"the first of two in different blocks", 70, {30, 60}, false, 30},
      {"a cut-off record after a whole one", 50, {40}, true, 40},
      {"only a cut-off record", 50, {}, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MenuFields> records;
    for (int i = 0; i < c.records; ++i) {
      const bool main = std::find(c.mains.begin(), c.mains.end(), i) != c.mains.end();
      records.push_back(menu(main ? "MAIN" : "X" + std::to_string(i), "S" + std::to_string(i)));
    }
    const std::string cut =
        c.cut_main ? support::door_files::menu_record_bytes(menu("MAIN", "CUT")).substr(0, 2000)
                   : "";
    write(records, cut);
    MenuLoadResult r = door::load_menu_configuration(door(), "MAIN");
    if (c.found < 0) {
      EXPECT_EQ(r.status, MenuLoadResult::Status::no_record);
      continue;
    }
    ASSERT_TRUE(r.loaded()) << r.message;
    EXPECT_EQ(door().menu->model.screen_file, "S" + std::to_string(c.found));
    EXPECT_EQ(r.item_count, 2);
  }
}

// The name is the whole stored string, its length byte included; a length
// byte above 8 reads as 8.
TEST_F(MenuConfigFile, OnlyTheWholeStoredNameMatches) {
  struct Case {
    const char* wanted;
    std::vector<std::string> names;
    int long_length_byte;  // the record whose length byte reads 200, -1: none
    int found;             // the record served, -1: none
  };
  const Case cases[] = {
      {"MAIN", {"MAI", "MAINS", "MAIM", "XAIN", "MAIN"}, -1, 4},
      {"MAI", {"MAIN", "MAI"}, -1, 1},
      {"MAINMENU", {"MAINMENX", "MAINMENU"}, 1, 1},
      {"MAINMEN", {"MAINMENU"}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    std::string bytes;
    for (size_t i = 0; i < c.names.size(); ++i) {
      std::string record =
          support::door_files::menu_record_bytes(menu(c.names[i], "S" + std::to_string(i)));
      if (static_cast<int>(i) == c.long_length_byte) record[0] = static_cast<char>(200);
      bytes += record;
    }
    dir.write("TAVISEL.DAT", bytes);
    MenuLoadResult r = door::load_menu_configuration(door(), c.wanted);
    if (c.found < 0) {
      EXPECT_EQ(r.status, MenuLoadResult::Status::no_record);
      continue;
    }
    ASSERT_TRUE(r.loaded()) << r.message;
    EXPECT_EQ(door().menu->model.screen_file, "S" + std::to_string(c.found));
  }
}

TEST_F(MenuConfigFile, AMissingFileIsReportedWithTheStartUpText) {
  MenuLoadResult r = door::load_menu_configuration(door(), "MAIN");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.status, MenuLoadResult::Status::no_file);
  EXPECT_EQ(r.message, "Tavisel.DAT wasnt found! please run tavicfg.exe first");
  EXPECT_EQ(r.item_count, 0);
}

TEST_F(MenuConfigFile, AMenuWithoutARecordIsReportedAndLeavesNoModel) {
  write({menu("MAIN", "MAIN")});
  ASSERT_TRUE(door::load_menu_configuration(door(), "MAIN"));
  MenuLoadResult r = door::load_menu_configuration(door(), "FILES");
  EXPECT_EQ(r.status, MenuLoadResult::Status::no_record);
  EXPECT_NE(r.message.find("FILES"), std::string::npos);
  EXPECT_EQ(door().menu->model.item_count(), 0);
  EXPECT_TRUE(door().menu->model.grid.empty());
  // Names are compared as stored: a lower-case record never serves MAIN.
  write({menu("main", "LOWER")});
  EXPECT_EQ(door::load_menu_configuration(door(), "MAIN").status,
            MenuLoadResult::Status::no_record);
}

TEST_F(MenuConfigFile, AnIncompleteLastRecordIsNoRecord) {
  std::string partial = support::door_files::menu_record_bytes(menu("FILES", "CUT")).substr(0, 300);
  write({menu("MAIN", "MAIN")}, partial);
  EXPECT_EQ(door::load_menu_configuration(door(), "FILES").status,
            MenuLoadResult::Status::no_record);
  EXPECT_TRUE(door::load_menu_configuration(door(), "MAIN"));
}

TEST_F(MenuConfigFile, AFileThatCannotBeReadIsReported) {
  std::filesystem::create_directory(dir.path() + "TAVISEL.DAT");
  MenuLoadResult r = door::load_menu_configuration(door(), "MAIN");
  EXPECT_EQ(r.status, MenuLoadResult::Status::unreadable);
  EXPECT_FALSE(r.message.empty());
}

}  // namespace FILE_LOCAL
}  // namespace
