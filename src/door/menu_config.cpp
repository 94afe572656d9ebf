#include "door/menu_config.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "door.h"
#include "door/menu_door_state.h"
#include "platform/record_reader.h"

namespace door {

namespace {
namespace FILE_LOCAL {

constexpr size_t kLabelKept = 60;

// Appends item n to the column that already holds its screen column, or opens
// the next empty column for it.
void grid_place(ColumnGrid& grid, const std::vector<MenuItem>& items, int n) {
  // A column's first item tells which screen column it stands for. Items at screen columns 40, 10
  // and 40 give the grid columns {1, 3} and {2}, in the order first met.
  int16_t screen_column = items[n - 1].column;
  for (int c = 0; c < ColumnGrid::kColumns; ++c) {
    uint8_t& length = grid.lengths[c];
    if (length != 0 && items[grid.places[c][0] - 1].column != screen_column) continue;
    // 30 items never fill a column or the grid, but a bad index must not write past it.
    if (length < ColumnGrid::kRows) grid.places[c][length++] = static_cast<uint8_t>(n);
    return;
  }
}

// Sorts each column by row, keeping record order among equal rows.
void grid_sort_rows(ColumnGrid& grid, const std::vector<MenuItem>& items) {
  for (int c = 0; c < ColumnGrid::kColumns; ++c) {
    auto first = grid.places[c].begin();
    // Only the filled part is sorted; the zeros behind it mean no item and are no index into
    // items.
    std::stable_sort(first, first + grid.lengths[c],
                     [&](uint8_t a, uint8_t b) { return items[a - 1].row < items[b - 1].row; });
  }
}

// Lays the columns out by screen column, left to right.
void grid_order_columns(ColumnGrid& grid, const std::vector<MenuItem>& items) {
  // Takes the smallest remaining screen column for each place, so {1, 3} at 40 and {2} at 10
  // become {2} and {1, 3}. Each pass uses up one of count columns, so there is still a free one to
  // pick and best does not stay -1.
  int count = grid.column_count();
  ColumnGrid ordered;
  std::array<bool, ColumnGrid::kColumns> picked{};
  for (int out = 0; out < count; ++out) {
    int best = -1;
    for (int c = 0; c < count; ++c) {
      if (picked[c]) continue;
      if (best < 0 || items[grid.places[c][0] - 1].column < items[grid.places[best][0] - 1].column)
        best = c;
    }
    picked[best] = true;
    ordered.places[out] = grid.places[best];
    ordered.lengths[out] = grid.lengths[best];
  }
  grid = ordered;
}

// The stored name against the one asked for, byte for byte. At most 8 bytes:
// a loop, not a call per record, since nearly every record of the search
// differs in its length or its first byte.
bool same_name(std::string_view stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i)
    if (stored[i] != wanted[i]) return false;
  return true;
}

}  // namespace FILE_LOCAL
}  // namespace

MenuModel build_menu_model(const MenuConfigRecord& record) {
  MenuModel model;
  model.menu_name = record.menu_name();
  model.screen_file = record.screen_file();
  model.escape_key = record.escape_key();
  model.bar_foreground = record.bar_foreground();
  model.bar_background = record.bar_background();
  model.entry_foreground = record.entry_foreground();
  model.entry_background = record.entry_background();
  model.animated = record.animated();

  for (int i = 1; i <= MenuConfigRecord::kSlots; ++i) {
    char key = record.slot_key(i);
    if (key == 0) break;
    MenuItem item;
    item.key = key;
    item.column = record.slot_column(i);
    item.row = record.slot_row(i);
    item.hidden = item.column == 0 || item.row == 0;
    if (!item.hidden) item.label = record.slot_label(i).substr(0, FILE_LOCAL::kLabelKept);
    model.items.push_back(std::move(item));
    if (!model.items.back().hidden) FILE_LOCAL::grid_place(model.grid, model.items, i);
  }
  FILE_LOCAL::grid_sort_rows(model.grid, model.items);
  FILE_LOCAL::grid_order_columns(model.grid, model.items);
  return model;
}

MenuLoadResult load_menu_configuration(Door& door, std::string_view menu_name) {
  door.menu->model = MenuModel{};
  MenuLoadResult result;

  std::string path = door.menu->home_directory + kMenuConfigFile;
  platform::OpenResult opened =
      door.fs.open(path, platform::Access::read, platform::Share::deny_write);
  if (!opened) {
    bool missing =
        opened.error == platform::kDosFileNotFound || opened.error == platform::kDosPathNotFound;
    result.status = missing ? MenuLoadResult::Status::no_file : MenuLoadResult::Status::unreadable;
    result.message = missing ? std::string(kMenuConfigMissingText)
                             : "Tavisel.DAT couldnt be opened: " + opened.message;
    return result;
  }

  MenuConfigRecord record;
  platform::RecordReader reader(opened.file, record.bytes.size());
  for (;;) {
    const uint8_t* image = reader.next_view();
    if (!image) {
      if (!reader.failed()) break;
      result.status = MenuLoadResult::Status::unreadable;
      result.message = "Tavisel.DAT couldnt be read!";
      return result;
    }
    // Only the record asked for is copied out of the block.
    if (!FILE_LOCAL::same_name(MenuConfigRecord::menu_name_of(image), menu_name)) continue;
    std::memcpy(record.bytes.data(), image, record.bytes.size());
    door.menu->model = build_menu_model(record);
    result.status = MenuLoadResult::Status::loaded;
    result.item_count = door.menu->model.item_count();
    return result;
  }

  result.status = MenuLoadResult::Status::no_record;
  result.message = "Menu " + std::string(menu_name) +
                   " isnt set up in Tavisel.DAT! please run tavicfg.exe first";
  return result;
}

}  // namespace door
