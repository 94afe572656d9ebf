#include "support/language_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support {

namespace {
namespace FILE_LOCAL {

constexpr size_t kLanguageRecord = 466;

}  // namespace FILE_LOCAL
}  // namespace

std::string language_ra_bytes(const std::vector<LanguageEntry>& entries) {
  std::string image;
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t base = i * FILE_LOCAL::kLanguageRecord;
    image.resize(base + FILE_LOCAL::kLanguageRecord, '\0');
    put_string(image, base + 0, 20, entries[i].name);
    put_string(image, base + 22, 60, entries[i].ral_path);
    put_string(image, base + 144, 60, entries[i].text_path);
  }
  return image;
}

uint16_t ral_index_entry(uint16_t position) {
  for (uint32_t v = position; v <= 0xFFFF; ++v) {
    if (v - v / 256 == position) return static_cast<uint16_t>(v);
  }
  throw std::out_of_range("no index entry for that position");
}

std::string ral_bytes(const std::vector<RalPrompt>& prompts) {
  std::string image;
  put_u16(image, 0, static_cast<uint16_t>(prompts.size()));
  size_t at = 2 + 2 * prompts.size();
  for (size_t n = 1; n <= prompts.size(); ++n) {
    const RalPrompt& p = prompts[n - 1];
    put_u16(image, 2 * n, ral_index_entry(static_cast<uint16_t>(at)));
    put_bytes(image, at, std::string(1, static_cast<char>(p.colour)) + p.text);
    at += 1 + p.text.size();
  }
  return image;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace support
