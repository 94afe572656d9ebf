// The setup tool's readers: the inspector of RA's files, the door's data
// files into a description and back, and the description parser.
#include <string>

#include "cp437_text.h"
#include "description.h"
#include "door_data.h"
#include "harness.h"
#include "ra_file_text.h"
#include "targets.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

// Text for the sysop's terminal: UTF-8 without control codes but line ends.
void check_listing(std::string_view text) {
  check(utf8_code_points(text) >= 0, "a listing is UTF-8");
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    check(b >= 32 || b == '\n' || b == '\t', "a listing sends no control codes");
  }
}

// The description of data reads back as the same records.
void check_description_round_trip(const setup::DoorData& data) {
  const std::string text = setup::describe(data);
  const setup::ParseResult back = setup::parse_description(text, "described");
  check(back.ok(), "a description parses");
  if (setup::describe_warnings(data).empty()) check(back.data == data, "the same records back");
  const setup::ParseResult bare = setup::parse_description(
      setup::describe(data, setup::DescribeOptions{.other_bytes = false}), "bare");
  check(bare.ok(), "a description without other bytes parses");
}

}  // namespace FILE_LOCAL
}  // namespace

// Flags byte (menu file, EXITINFO.BBS, USERON.BBS), then the file.
void fuzz_setup_ra_files(const uint8_t* data, size_t size) {
  if (size == 0) return;
  static constexpr setup::InspectKind kKinds[] = {
      setup::InspectKind::menu, setup::InspectKind::exitinfo, setup::InspectKind::useron};
  FILE_LOCAL::check_listing(setup::inspect(kKinds[data[0] % 3], as_text(data + 1, size - 1)));
}

// TAVISEL.DAT | ANIMATE.DAT | menus.dat | POPQUIZ.DAT.
void fuzz_setup_decompile(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 4);
  const std::filesystem::path dir = scratch("setup_decompile");
  const char* names[] = {setup::kMenuFile, setup::kAnimationFile, setup::kJumpMenuFile,
                         setup::kQuizFile};
  for (size_t i = 0; i < 4; ++i)
    if (!in[i].empty()) write_file(dir / names[i], in[i]);
  const setup::LoadedDoor loaded = setup::read_door_files(dir.string());
  check(loaded.menus.records == in[0].size() / MenuConfigRecord::kSize, "every whole menu record");
  check(loaded.questions.stray_bytes == in[3].size() % QuizRecord::kSize, "stray bytes counted");
  FILE_LOCAL::check_description_round_trip(loaded.data);
}

// A description as the sysop writes it.
void fuzz_setup_description(const uint8_t* data, size_t size) {
  const std::string_view text = as_text(data, size);
  const setup::ParseResult parsed = setup::parse_description(text, "fuzz");
  if (parsed.ok()) FILE_LOCAL::check_description_round_trip(parsed.data);

  // Code page 437 text through UTF-8 and back.
  const auto back = setup::utf8_to_cp437(setup::cp437_to_utf8(text));
  check(back && *back == text, "CP437 survives the description's UTF-8");
  FILE_LOCAL::check_listing(setup::cp437_to_display(text));
}

}  // namespace fuzz
