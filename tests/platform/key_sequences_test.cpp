#include "platform/key_sequences.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/linux/key_translator.h"
#include "support/started_door.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

using platform::KeySide;

// What a terminal sends for a row of the table.
std::string sequence_of(const platform::VtKey& k) {
  std::string s = k.introducer == platform::KeyIntroducer::csi ? "\x1b[" : "\x1bO";
  if (k.number) s += std::to_string(k.number);
  return s + static_cast<char>(k.final);
}

// The keys the sysop's console makes of the bytes, as the program reads them.
std::string console_keys(const std::string& bytes) {
  platform::KeyTranslator t;
  std::vector<platform::PcKey> out;
  for (char c : bytes) t.feed(static_cast<uint8_t>(c), out);
  t.expire(out);
  std::string s;
  for (const platform::PcKey& k : out) {
    if (k.extended) s.push_back('\0');
    s.push_back(static_cast<char>(k.code));
  }
  return s;
}

// The keys the door's poll makes of the bytes from the caller, up to a
// plain "x" sent after them.
std::string caller_keys(const std::string& bytes) {
  auto t = support::make_term_started_door();
  t->link->arrive(bytes + "x");
  std::string s;
  for (uint8_t k = term::read_key(**t); k != 'x'; k = term::read_key(**t))
    s.push_back(static_cast<char>(k));
  return s;
}

std::string key_of(uint8_t key, bool extended) {
  return extended ? std::string(1, '\0') + static_cast<char>(key) : std::string(1, char(key));
}

// Each side takes exactly the rows its column names: the caller's poll gives
// the row's key, the console a key of its own (its modifier variant where
// the row implies one); the other side makes no key of the row.
TEST(KeyTable, EachSideTakesTheRowsItsColumnNames) {
  const platform::KeyTables tables = platform::key_tables();
  for (int i = 0; i < tables.vt_count; ++i) {
    const platform::VtKey& k = tables.vt[i];
    const std::string from = sequence_of(k);
    SCOPED_TRACE(testing::PrintToString(from));
    EXPECT_EQ(caller_keys(from), (k.sides & platform::kCallerSide) ? key_of(k.key, true) : "");
    const std::string console = console_keys(from);
    if (!(k.sides & platform::kConsoleSide))
      EXPECT_NE(console.substr(0, 1), std::string(1, '\0')) << "no extended key";
    else if (k.shift == 0)
      EXPECT_EQ(console, key_of(k.key, k.extended));
    else
      EXPECT_EQ(console.size(), 2u);
  }
  for (int i = 0; i < tables.control_count; ++i) {
    const platform::ControlKey& k = tables.control[i];
    const std::string from(1, static_cast<char>(k.byte));
    SCOPED_TRACE(int(k.byte));
    const std::string mine = key_of(k.key, k.extended);
    EXPECT_EQ(caller_keys(from) == mine, (k.sides & platform::kCallerSide) != 0);
    EXPECT_EQ(console_keys(from) == mine, (k.sides & platform::kConsoleSide) != 0);
  }
}

// Keys both sides know come out the same from either, as the menu reads them.
TEST(KeyTable, KeysOfBothSidesAreTheSameKeys) {
  for (const char* from :
       {"\x1b[A", "\x1bOB", "\x1b[C", "\x1bOD", "\x1b[H", "\x1b[F", "\x1b[1~", "\x1b[2~", "\x1b[3~",
        "\x1b[4~", "\x1b[5~", "\x1b[6~", "\x1b[7~", "\x1b[8~"}) {
    EXPECT_EQ(caller_keys(from), console_keys(from)) << testing::PrintToString(from);
    EXPECT_EQ(caller_keys(from).size(), 2u);
  }
}

}  // namespace FILE_LOCAL
}  // namespace
