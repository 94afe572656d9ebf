#include "bbs/limits.h"

#include <gtest/gtest.h>

#include "door.h"
#include "support/door_files.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

using support::door_files::LimitsFields;

std::string limits_file(const std::vector<LimitsFields>& records) {
  std::string bytes;
  for (const auto& r : records) bytes += support::door_files::limits_record_bytes(r);
  return bytes;
}

LimitsFields level(uint16_t security, uint16_t minutes, uint16_t other_speed_k = 0) {
  LimitsFields l;
  l.security = security;
  l.minutes = minutes;
  l.download[10] = other_speed_k;
  return l;
}

class SecurityLevel : public testing::Test {
 protected:
  void SetUp() override {
    t = support::make_test_door();
    door().layer.start_dir = start.path();
    door().layer.ra_dir = ra.path();
    door().record.set_baud(28800);
    door().record.set_time_limit(999);
    door().record.set_download_limit(999);
  }
  Door& door() { return **t; }

  support::door_files::Dir start, ra;
  std::unique_ptr<support::TestDoor> t;
};

struct LevelCase {
  uint16_t level;
  uint16_t time_limit;  // minutes of the chosen record, elapsed 0
  uint16_t download_limit;
};

TEST_F(SecurityLevel, TakesTheFirstRecordWithTheHighestLevelNotAbove) {
  ra.write("LIMITS.RA", limits_file({level(0, 999, 999), level(100, 100, 1000), level(10, 10, 100),
                                     level(50, 50, 500), level(50, 55, 550)}));
  door().record.set_elapsed(0);
  for (LevelCase c : {LevelCase{75, 50, 500}, LevelCase{50, 50, 500}, LevelCase{49, 10, 100},
                      LevelCase{100, 100, 1000}, LevelCase{65535, 100, 1000}, LevelCase{5, 1, 0},
                      LevelCase{0, 1, 0}}) {
    SCOPED_TRACE(c.level);
    EXPECT_TRUE(bbs::apply_security_level(door(), c.level));
    EXPECT_EQ(door().record.security(), c.level);
    EXPECT_EQ(door().record.time_limit(), c.time_limit);
    EXPECT_EQ(door().record.download_limit(), c.download_limit);
  }
}

TEST_F(SecurityLevel, TimeLimitIsTheDaysMinutesLessElapsed) {
  struct Case {
    uint16_t minutes;
    int16_t elapsed;
    uint16_t time_limit;
  };
  for (Case c : {Case{60, 30, 30}, Case{60, 60, 1}, Case{60, 61, 1}, Case{60, -10, 70},
                 Case{60, 0, 60}, Case{0, -5, 5}, Case{65535, -10, 65535}}) {
    SCOPED_TRACE(testing::Message() << c.minutes << " " << c.elapsed);
    ra.write("LIMITS.RA", limits_file({level(10, c.minutes)}));
    door().record.set_elapsed(c.elapsed);
    bbs::apply_security_level(door(), 20);
    EXPECT_EQ(door().record.time_limit(), c.time_limit);
  }
}

TEST_F(SecurityLevel, DownloadLimitFollowsTheCallsSpeed) {
  LimitsFields l = level(10, 60);
  for (size_t i = 0; i < l.download.size(); ++i) l.download[i] = static_cast<uint16_t>(100 + i);
  ra.write("LIMITS.RA", limits_file({l}));
  struct Case {
    uint16_t baud;
    uint16_t k;
  };
  for (Case c :
       {Case{300, 100}, Case{1200, 101}, Case{2400, 102}, Case{4800, 103}, Case{7200, 104},
        Case{9600, 105}, Case{12000, 106}, Case{14400, 107}, Case{16800, 108}, Case{19200, 109},
        Case{28800, 110}, Case{38400, 110}, Case{2401, 110}, Case{0, 111}}) {
    SCOPED_TRACE(c.baud);
    door().record.set_baud(c.baud);
    bbs::apply_security_level(door(), 10);
    EXPECT_EQ(door().record.download_limit(), c.k);
  }
}

TEST_F(SecurityLevel, WithoutLimitsOnlyTheLevelChanges) {
  EXPECT_FALSE(bbs::apply_security_level(door(), 42));
  EXPECT_EQ(door().record.security(), 42);
  EXPECT_EQ(door().record.time_limit(), 999);
  EXPECT_EQ(door().record.download_limit(), 999);
}

TEST_F(SecurityLevel, TheStartDirectoryComesBeforeRas) {
  start.write("LIMITS.RA", limits_file({level(10, 77)}));
  ra.write("LIMITS.RA", limits_file({level(10, 33)}));
  bbs::apply_security_level(door(), 10);
  EXPECT_EQ(door().record.time_limit(), 77);
}

TEST_F(SecurityLevel, AnIncompleteLastRecordIsIgnored) {
  std::string partial = support::door_files::limits_record_bytes(level(50, 99, 9)).substr(0, 40);
  ra.write("LIMITS.RA", limits_file({level(10, 20, 2)}) + partial);
  EXPECT_TRUE(bbs::apply_security_level(door(), 75));
  EXPECT_EQ(door().record.time_limit(), 20);
  EXPECT_EQ(door().record.download_limit(), 2);
  EXPECT_EQ(door().record.security(), 75);
}

struct DateCase {
  const char* date;
  int f;
  uint8_t caller_format;
  const char* text;
};
void PrintTo(const DateCase& c, std::ostream* os) {
  *os << '"' << c.date << "\" f=" << c.f << " format=" << int(c.caller_format);
}

class FormatDate : public testing::TestWithParam<DateCase> {};

TEST_P(FormatDate, InTheAskedOrCallersFormat) {
  auto t = support::make_test_door();
  (*t)->record.set_date_format(GetParam().caller_format);
  EXPECT_EQ(bbs::format_date(**t, GetParam().date, GetParam().f), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDate,
    testing::Values(
        DateCase{"12-25-95", 1, 0, "25-12-95 "}, DateCase{"12-25-95", 2, 0, "12-25-95 "},
        DateCase{"12-25-95", 3, 0, "95-12-25 "}, DateCase{"12-25-95", 4, 0, "25-Dec-95"},
        DateCase{"12-25-95", 0, 1, "25-12-95 "}, DateCase{"12-25-95", 0, 3, "95-12-25 "},
        DateCase{"12-25-95", 0, 0, "25-Dec-95"}, DateCase{"12-25-95", 0, 9, "25-Dec-95"},
        DateCase{"12-25-95", 7, 1, "25-Dec-95"}, DateCase{"01-01-00", 4, 0, "01-Jan-00"},
        DateCase{" 1- 5-95", 1, 0, " 5- 1-95 "},
        DateCase{"03-07-9912:00", 2, 0, "03-07-99 "},  // only the first eight count
        DateCase{"13-01-95", 1, 0, "Invalid  "}, DateCase{"00-10-95", 4, 0, "Invalid  "},
        DateCase{"01-32-95", 1, 0, "Invalid  "}, DateCase{"01-00-95", 1, 0, "Invalid  "},
        DateCase{"ab-01-95", 1, 0, "Invalid  "}, DateCase{"", 1, 0, "Invalid  "},
        DateCase{"01-01", 2, 0, "01-01- "}));

TEST(FormatDateMonths, EveryMonthByName) {
  auto t = support::make_test_door();
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
    EXPECT_EQ(bbs::format_date(**t, mm + "-09-24", 4), std::string("09-") + names[m - 1] + "-24");
  }
}

TEST(FlagsText, OneCharacterPerBitFlagOneFirst) {
  struct Case {
    uint8_t b;
    const char* text;
  };
  for (Case c : {Case{0, "--------"}, Case{5, "X-X-----"}, Case{0x80, "-------X"},
                 Case{0xFF, "XXXXXXXX"}, Case{0x81, "X------X"}}) {
    EXPECT_EQ(bbs::flags_text(c.b), c.text) << int(c.b);
  }
}

TEST(PasswordChecksum, CrcOfTheUpperCasedTextWithoutFinalInversion) {
  EXPECT_EQ(bbs::password_checksum(""), 0xFFFFFFFFu);
  EXPECT_EQ(bbs::password_checksum("123456789"), 0x340BC6D9u);
  EXPECT_EQ(bbs::password_checksum("SECRET"), 0x53A5D09Cu);
  EXPECT_EQ(bbs::password_checksum("secret"), 0x53A5D09Cu);
  EXPECT_EQ(bbs::password_checksum("SeCrEt"), 0x53A5D09Cu);
  // National small letters count as their capitals.
  EXPECT_EQ(bbs::password_checksum("\x82t\x84"), bbs::password_checksum("\x90T\x8E"));
}

}  // namespace FILE_LOCAL
}  // namespace
