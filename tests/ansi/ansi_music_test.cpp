/*
 * Plays short tunes on a door with a fake speaker and checks pitch, length and silence to the
 * millisecond. play() runs the texts one after another and turns the speaker's record into notes.
 * That record and the tune settings stay with the door, so a table case takes a fresh door before
 * it plays. Later tests cover rests, a hang-up in mid-tune and the length limit of a text.
 */
#include "ansi/ansi_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door.h"
#include "fakes/fake_speaker.h"
#include "support/started_door.h"
#include "term/idle_wait.h"

namespace {
namespace FILE_LOCAL {

using Tone = fakes::FakeSpeaker::Tone;

class AnsiMusic : public ::testing::Test {
 protected:
  void SetUp() override { fresh_door(); }

  // A new door as every test starts with; the cases of a table each take one.
  void fresh_door() {
    t_ = support::make_started_door();
    speaker_ = support::install_speaker(*t_);
  }
  Door& door() { return **t_; }
  uint64_t now() { return t_->clock->monotonic_ms(); }

  // Tones of the texts, each as (Hz, ms sounded, ms of silence after it).
  struct Note {
    unsigned hz;
    uint64_t on, off;
    // The comparison is exact, so expected values include the player's rounding down: a 500 ms
    // quarter is 437 ms of tone and 62 ms of silence, 499 in all.
    bool operator==(const Note&) const = default;
  };
  std::vector<Note> play(const std::vector<std::string>& texts) {
    const uint64_t began = now();
    for (const std::string& text : texts) ansi::play_ansi_music(door(), text);
    const uint64_t ended = now();
    std::vector<Note> notes;
    const auto& tones = speaker_->tones;
    for (size_t i = 0; i < tones.size(); ++i) {
      // Silence is worked out as the gap up to the next start, or up to the end of the last text:
      // starts at 0 and 499 with a length of 437 leave 62.
      const uint64_t next = i + 1 < tones.size() ? tones[i + 1].start_ms : ended;
      notes.push_back(
          {tones[i].hz, tones[i].length_ms, next - tones[i].start_ms - tones[i].length_ms});
    }
    if (!tones.empty())
      lead_in_ = tones.front().start_ms - began;
    else
      lead_in_ = ended - began;
    return notes;
  }

  std::unique_ptr<support::TestDoor> t_;
  fakes::FakeSpeaker* speaker_ = nullptr;
  uint64_t lead_in_ = 0;  // time before the first tone (rests), or all of it
};

TEST_F(AnsiMusic, NotesLengthsTempoAndStyle) {
  // A note normally sounds for 7/8 of its time, with ML for all of it and with MS for 3/4. Each
  // octave doubles the pitch, so C is 32 in octave 1, 256 in the default octave 4 and 2048 in
  // octave 7. B+, E+, C- and F- leave the note unchanged.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::vector<Note> notes;
  } cases[] = {
      {"a quarter at T120", {"T120L4C"}, {{256, 437, 62}}},
      {"before the first L a note is a quarter", {"C"}, {{256, 437, 62}}},
      {"an eighth", {"L8C"}, {{256, 218, 31}}},
      {"two dots", {"L4C.."}, {{256, 764, 109}}},
      {"legato and staccato", {"MLL4CMSL4C"}, {{256, 500, 0}, {256, 375, 125}}},
      {"MN is normal again", {"MSMNL4C"}, {{256, 437, 62}}},
      {"a note's own length counts for that note only",
       {"L4C8C"},
       {{256, 218, 31}, {256, 437, 62}}},
      {"lengths 0 and 65 are ignored", {"L8L0CL65C"}, {{256, 218, 31}, {256, 218, 31}}},
      {"a note's length 0 or 65 is ignored", {"L8C0C65"}, {{256, 218, 31}, {256, 218, 31}}},
      {"A of octave 4", {"O4A"}, {{431, 437, 62}}},
      {"octaves 1 and 7", {"O1CO7B"}, {{32, 437, 62}, {3866, 437, 62}}},
      {"O+ stops at 7", {"O7O+C"}, {{2048, 437, 62}}},
      {"O- stops at 1", {"O1O-C"}, {{32, 437, 62}}},
      {"O8 is no octave: the 8 is skipped", {"O8C"}, {{256, 437, 62}}},
      {"sharps and flats",
       {"B+E+C-F-F+D-"},
       {{483, 437, 62},
        {323, 437, 62},
        {256, 437, 62},
        {342, 437, 62},
        {362, 437, 62},
        {271, 437, 62}}},
      {"lower case", {"t120l8c"}, {{256, 218, 31}}},
      {"T300 is T255", {"T300L4C"}, {{256, 205, 29}}},
      {"T20 is T32", {"T20L4C"}, {{256, 1640, 234}}},
      {"T5 does nothing", {"T5L4C"}, {{256, 437, 62}}},
      {"T000 is T32, never a division by zero", {"T000L4C"}, {{256, 1640, 234}}},
      {"MF and MB consume their letter", {"MFCMBD"}, {{256, 437, 62}, {287, 437, 62}}},
      {"what is no command is skipped", {"N<>#9 C"}, {{256, 437, 62}}},
      {"the settings carry over to the next text", {"T60L4O5", "C"}, {{512, 875, 125}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_door();
    EXPECT_EQ(play(c.texts), c.notes);
    EXPECT_FALSE(speaker_->sounding);
    EXPECT_EQ(lead_in_, 0u);
  }
}

TEST_F(AnsiMusic, Rests) {
  struct Case {
    const char* what;
    std::string text;
    // A rest takes only the sounding part of a note's time: P4 is 437 ms, not 499.
    uint64_t time;
  } cases[] = {
      {"P4", "P4", 437},
      {"P0 makes no pause", "P0", 0},
      {"P65 makes no pause", "P65", 0},
      {"P without a number", "P", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_door();
    EXPECT_TRUE(play({c.text}).empty());
    EXPECT_EQ(lead_in_, c.time);
  }
}

TEST_F(AnsiMusic, KeysDoNotCutATuneShortButAHangUpDoes) {
  t_->link->arrive("x", now() + 10);
  EXPECT_EQ(play({"L4CD"}).size(), 2u);
  // The key arrives 10 ms into the first note, yet both quarters keep their full time. The clock
  // stands at 0 when the tune begins, so its reading is the tune's length.
  EXPECT_EQ(now(), 2u * 499);

  fresh_door();
  bool hung_up = false;
  door().dev.hangup_requested = [&] { return hung_up; };
  speaker_->tones.clear();
  ansi::play_ansi_music(door(), "C");
  // The lambda looks at this variable whenever it is asked, so the hang-up falls between the two
  // texts.
  hung_up = true;
  const uint64_t began = now();
  ansi::play_ansi_music(door(), "L1CDEFGAB");
  EXPECT_EQ(speaker_->tones.size(), 1u) << "nothing more plays once the call is gone";
  EXPECT_EQ(now(), began);
  EXPECT_FALSE(speaker_->sounding);
}

// A whole note at tempo 32 sounds for 6.5 s and a double-dotted one for
// 11.5 s: the line is looked at while it sounds, not only after it.
TEST_F(AnsiMusic, AHangUpDuringALongNoteStopsItAtOnce) {
  // P1 is in the list because a rest must watch the line just as a note does.
  for (const char* tune : {"T32L1C", "T32L1C..", "T32P1C"}) {
    SCOPED_TRACE(tune);
    fresh_door();
    const uint64_t began = now();
    t_->link->drop_carrier_at(began + 1000);
    ansi::play_ansi_music(door(), tune);
    EXPECT_LE(now() - began, 1000u + term::kUnwatchedLineLookMs);
    EXPECT_FALSE(speaker_->sounding);
  }
}

TEST_F(AnsiMusic, ALongTextIsCutAt254) {
  std::string text(253, ' ');
  // The skipped spaces count towards the length: C is character 254 and plays, D is character 255
  // and is cut off.
  text += "CD";
  EXPECT_EQ(play({text}).size(), 1u);
}

}  // namespace FILE_LOCAL
}  // namespace
