#pragma once
// Fixtures for the node files and the status line: a caller record with a
// value in every field the status pages show, written at the format's offsets,
// and readers of the local screen's rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_screen.h"
#include "support/ra_tree.h"

namespace support::node {

// A caller with every status-page field set (values in node_fixtures.cpp).
ExitInfoImage rich_caller();

// Copies a file image into a record image (cut or zero-filled to its size).
template <size_t N>
void load(std::array<uint8_t, N>& record, const std::string& image) {
  record.fill(0);
  for (size_t i = 0; i < N && i < image.size(); ++i) record[i] = static_cast<uint8_t>(image[i]);
}

// USERON.BBS made of these records, one after the other.
std::string useron_file(const std::vector<UseronEntry>& entries);

// The attribute of every cell of a row, when they are all the same; -1 otherwise.
int row_attribute(const platform::TextScreen& screen, int row, int from = 1, int to = 80);

}  // namespace support::node
