#pragma once
// The fuzz targets: each takes one input of arbitrary bytes and checks what
// must hold for any input. The libFuzzer programs and the replay test call
// the same functions.
#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

// Byte-wise parsers.
void fuzz_telnet(const uint8_t* data, size_t size);
void fuzz_key_translator(const uint8_t* data, size_t size);
void fuzz_ansi_parser(const uint8_t* data, size_t size);
void fuzz_utf8(const uint8_t* data, size_t size);
void fuzz_dos_path(const uint8_t* data, size_t size);
void fuzz_output(const uint8_t* data, size_t size);
void fuzz_output_cuts(const uint8_t* data, size_t size);
void fuzz_caller_keys(const uint8_t* data, size_t size);
void fuzz_crunched_screen(const uint8_t* data, size_t size);

// File readers.
void fuzz_caller_record(const uint8_t* data, size_t size);
void fuzz_start_up(const uint8_t* data, size_t size);
void fuzz_drop_files(const uint8_t* data, size_t size);
void fuzz_menu_config(const uint8_t* data, size_t size);
void fuzz_language(const uint8_t* data, size_t size);
void fuzz_limits(const uint8_t* data, size_t size);
void fuzz_show_file(const uint8_t* data, size_t size);
void fuzz_hand_off(const uint8_t* data, size_t size);
void fuzz_node_messages(const uint8_t* data, size_t size);
void fuzz_door_extras(const uint8_t* data, size_t size);
void fuzz_animation(const uint8_t* data, size_t size);

// The setup tool's readers (built when the setup tool is).
void fuzz_setup_ra_files(const uint8_t* data, size_t size);
void fuzz_setup_decompile(const uint8_t* data, size_t size);
void fuzz_setup_description(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // the corpus directory and the program's name after "fuzz_"
  void (*run)(const uint8_t*, size_t);
};

// Every target of this build.
std::span<const Target> all_targets();

}  // namespace fuzz
