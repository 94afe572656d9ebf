#pragma once
// Loading the current menu's record from TAVISEL.DAT into the menu model.
#include <string>
#include <string_view>

#include "door/menu_load_result.h"
#include "door/menu_model.h"
#include "records/menu_config_record.h"

struct Door;

namespace door {

inline constexpr const char* kMenuConfigFile = "TAVISEL.DAT";
// The door's only text for a missing TAVISEL.DAT, locally at start and here.
inline constexpr const char* kMenuConfigMissingText =
    "Tavisel.DAT wasnt found! please run tavicfg.exe first";

// Finds the first record of TAVISEL.DAT in home_directory whose menu name is
// menu_name byte for byte (callers pass the current menu name in upper case)
// and builds door.menu->model from it. Without a record the model stays empty
// and the result says why; the caller ends the run.
MenuLoadResult load_menu_configuration(Door& door, std::string_view menu_name);

// The model of one record: items in record order, hidden items left out of the
// grid, each column sorted by row (stable), the columns left to right.
MenuModel build_menu_model(const MenuConfigRecord& record);

}  // namespace door
