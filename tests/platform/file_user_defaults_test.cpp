/*
 * Checks FileUserDefaults, a settings store kept in one JSON file where each value is an object
 * with one type tag, for example {"k": {"integer": 1}}. The fixture opens every store on the same
 * temporary config folder, which does not exist yet, and collects error lines from errorSink under
 * a mutex, because saves may run on another thread. A virtual clock fixes the time, so backup
 * names and set-aside keys are predictable. A save hook sees each SaveStep in turn (valuesCopied,
 * tempFileWritten, renamed), and returning false stops the save there; the tests use it to count
 * saves, look at the disk in the middle of a save and act out a crash.
 */
#include "platform/linux/file_user_defaults.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/thread_serial_queue.hpp"
#include "platform/sim/virtual_scheduler.hpp"
#include "temp_directory.hpp"

namespace clikora::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// A damaged file is renamed to this: its own name, ".corrupt-", and the clock's UTC time to the
// second.
constexpr std::string_view kBackupName = "defaults.json.corrupt-20261214T054600Z";

class FileUserDefaultsTest : public ::testing::Test {
 protected:
  // The store's own directory does not exist yet: the first save creates it.
  [[nodiscard]] fs::path directory() const { return temp_.path() / "config"; }
  [[nodiscard]] fs::path file() const { return directory() / "defaults.json"; }

  // Every store a test opens shares the folder, the sink and the clock, so a reopened store reads
  // what an earlier one saved. With no saveQueue each set has saved before it returns, which the
  // tests rely on when they look at the disk straight after a set.
  std::unique_ptr<FileUserDefaults> open(FileUserDefaults::SaveHook hook = {},
                                         std::shared_ptr<SerialQueue> saveQueue = nullptr) {
    return std::make_unique<FileUserDefaults>(
        FileUserDefaults::Options{.directory = directory(),
                                  .errorSink =
                                      [this](std::string_view line) {
                                        std::lock_guard lock(linesMutex_);
                                        lines_.emplace_back(line);
                                      },
                                  .saveHook = std::move(hook),
                                  .clock = &clock_,
                                  .saveQueue = std::move(saveQueue)});
  }

  // Puts raw bytes where the store expects its file, creating the folder first so damaged contents
  // can be planted before the store opens.
  void writeStoredFile(const std::string& contents) {
    fs::create_directories(directory());
    testing::writeFile(file(), contents);
  }

  // Returns a copy taken under the lock, so callers can inspect it while a save thread may still
  // add lines.
  std::vector<std::string> lines() {
    std::lock_guard lock(linesMutex_);
    return lines_;
  }

  testing::TemporaryDirectory temp_;
  // The quarter second matters: it shows up as .250 in the key an unreadable entry is moved to.
  sim::VirtualScheduler clock_{Date::fromUnixSeconds(1797227160.25)};  // 2026-12-14 05:46:00 UTC

 private:
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

// Equal values of the same type; doubles compare bit for bit (so -0.0 differs from
// 0.0) except that any NaN equals any NaN.
bool sameValue(const DefaultsValue& left, const DefaultsValue& right) {
  // Comparing bits tells -0.0 from 0.0, which == treats as equal; NaN needs its own branch because
  // it never equals itself.
  const auto* leftDouble = std::get_if<double>(&left);
  const auto* rightDouble = std::get_if<double>(&right);
  if (leftDouble != nullptr && rightDouble != nullptr) {
    if (std::isnan(*leftDouble)) return std::isnan(*rightDouble);
    return std::bit_cast<std::uint64_t>(*leftDouble) == std::bit_cast<std::uint64_t>(*rightDouble);
  }
  return left == right;
}

// True when a line holds nothing that could disturb a terminal or a log reader.
bool isPrintableAscii(std::string_view line) {
  // Allows only 0x20 through 0x7E, so escapes, newlines, tabs and every non-ASCII byte fail.
  return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// All 256 byte values in order, so a data value has to survive every byte.
Bytes everyByte() {
  Bytes bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The values sit at the edges: int64 extremes, negative zero, the smallest denormal, NaN and the
// infinities, which plain JSON numbers cannot hold, strings with an embedded NUL or multibyte
// UTF-8, data that looks like JSON, and empty containers.
TEST_F(FileUserDefaultsTest, EveryTypeKeepsItsExactValueAcrossAReload) {
  const std::string jsonLikeText = R"({"a":"b"})";
  const std::map<std::string, DefaultsValue> values = {
      {"true", true},
      {"false", false},
      {"integer", std::int64_t{-42}},
      {"integerMax", std::numeric_limits<std::int64_t>::max()},
      {"integerMin", std::numeric_limits<std::int64_t>::min()},
      {"wholeDouble", 5.0},
      {"negativeZero", -0.0},
      {"fraction", 0.1},
      {"smallest", std::numeric_limits<double>::denorm_min()},
      {"largest", std::numeric_limits<double>::max()},
      {"nan", std::numeric_limits<double>::quiet_NaN()},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"negativeInfinity", -std::numeric_limits<double>::infinity()},
      {"string", std::string("quote \" backslash \\ line\nbreak \xC3\xA9 \xF0\x9F\x98\x80")},
      {"stringWithNul", std::string("a\0b", 3)},
      {"emptyString", std::string()},
      {"numberText", std::string("5.0")},
      {"data", everyByte()},
      {"dataOneByte", Bytes{0xFF}},
      {"dataTwoBytes", Bytes{0xFF, 0x00}},
      {"emptyData", Bytes{}},
      {"dataLikeJson", Bytes(jsonLikeText.begin(), jsonLikeText.end())},
      {"stringArray", StringArray{"a", "", "b"}},
      {"emptyStringArray", StringArray{}},
      {"stringMap", StringMap{{"k", "v"}, {"", ""}}},
      {"emptyStringMap", StringMap{}},
      {"stringArrayMap", StringArrayMap{{"k", {"v", "w"}}, {"none", {}}}},
      {"emptyStringArrayMap", StringArrayMap{}},
      {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", std::string("unicode key")},
  };
  {
    // The inner scope destroys the store before it is reopened; each set has already saved.
    auto defaults = open();
    for (const auto& [key, value] : values) defaults->set(key, value);
  }

  auto reloaded = open();
  for (const auto& [key, value] : values) {
    SCOPED_TRACE(key);
    const auto stored = reloaded->object(key);
    ASSERT_TRUE(stored.has_value());
    // The variant index must match too, so 5.0 stays a double and "5.0" stays a string.
    EXPECT_EQ(stored->index(), value.index());
    EXPECT_TRUE(sameValue(*stored, value));
  }
  EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(FileUserDefaultsTest, OverwritesAndRemovalsAreStored) {
  int saves = 0;
  {
    auto defaults = open([&](FileUserDefaults::SaveStep step) {
      if (step == FileUserDefaults::SaveStep::renamed) ++saves;
      return true;
    });
    defaults->setInteger("kept", 1);
    defaults->setInteger("kept", 2);
    defaults->setString("removed", "x");
    defaults->removeObject("removed");
    defaults->removeObject("never-stored");
  }
  // Four saves: both integer sets, the string set, and the removal of a key that was stored.
  EXPECT_EQ(saves, 4);  // removing a missing key writes nothing

  auto reloaded = open();
  EXPECT_EQ(reloaded->object("kept"), DefaultsValue{std::int64_t{2}});
  EXPECT_FALSE(reloaded->contains("removed"));
}

TEST_F(FileUserDefaultsTest, ASaveReplacesTheOldFileOnlyByRename) {
  {
    auto defaults = open();
    defaults->setInteger("k", 1);
  }
  const std::string before = testing::readFile(file());

  struct Observation {
    FileUserDefaults::SaveStep step;
    std::string fileText;
    std::vector<std::string> entries;
  };
  std::vector<Observation> observed;
  // The hook records the file's text and the folder listing at each step. The old file is left
  // unchanged until the rename, and the temp file exists only between tempFileWritten and renamed,
  // so a reader never sees a half-written settings file.
  auto defaults = open([&](FileUserDefaults::SaveStep step) {
    observed.push_back({step, testing::readFile(file()), testing::entryNames(directory())});
    return true;
  });
  defaults->setInteger("k", 2);

  ASSERT_THAT(observed, SizeIs(3));
  EXPECT_EQ(observed[0].step, FileUserDefaults::SaveStep::valuesCopied);
  EXPECT_EQ(observed[0].fileText, before);
  EXPECT_THAT(observed[0].entries, ElementsAre("defaults.json"));
  EXPECT_EQ(observed[1].step, FileUserDefaults::SaveStep::tempFileWritten);
  EXPECT_EQ(observed[1].fileText, before);
  EXPECT_THAT(observed[1].entries, ElementsAre("defaults.json", StartsWith("defaults.json.tmp-")));
  EXPECT_EQ(observed[2].step, FileUserDefaults::SaveStep::renamed);
  EXPECT_NE(observed[2].fileText, before);
  EXPECT_THAT(observed[2].entries, ElementsAre("defaults.json"));
  EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
}

TEST_F(FileUserDefaultsTest, ACrashAroundTheRenameLeavesOneCompleteFile) {
  struct Case {
    FileUserDefaults::SaveStep crashAfter;
    std::int64_t expectedAfterRestart;
  };
  // Stopping after tempFileWritten leaves the old file and a stray temp file, so a restart reads
  // 1. Stopping after renamed leaves the new file in place, so it reads 2. Either way the store in
  // memory already holds 2.
  for (const auto& [crashAfter, expected] : {Case{FileUserDefaults::SaveStep::tempFileWritten, 1},
                                             Case{FileUserDefaults::SaveStep::renamed, 2}}) {
    SCOPED_TRACE(static_cast<int>(crashAfter));
    fs::remove_all(directory());
    // A store with no hook saves k = 1, which gives the file that counts as before.
    open()->setInteger("k", 1);
    const std::string before = testing::readFile(file());

    {
      auto crashing = open([crashAfter = crashAfter](FileUserDefaults::SaveStep step) {
        return step != crashAfter;
      });
      crashing->setInteger("k", 2);
      EXPECT_EQ(crashing->integerValue("k"), 2);
    }
    if (crashAfter == FileUserDefaults::SaveStep::tempFileWritten) {
      EXPECT_EQ(testing::readFile(file()), before);
      EXPECT_THAT(testing::entryNames(directory()),
                  ElementsAre("defaults.json", StartsWith("defaults.json.tmp-")));
    }

    auto restarted = open();
    EXPECT_EQ(restarted->integerValue("k"), expected);
    // Opening clears any leftover temp file, so only the settings file remains.
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
  }
  EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(FileUserDefaultsTest, AnUndecodableFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::string contents;
  };
  // Each case damages the whole file: cut-off JSON, an empty file, a top level that is not an
  // object, one bad byte inside an otherwise valid entry, and text after the document. Even the
  // valid good entry is lost, because the file is set aside whole.
  const std::vector<Case> cases = {
      {"not JSON", R"({"k": )"},
      {"empty file", ""},
      {"top level array", "[]"},
      {"top level string", R"("k")"},
      {"invalid UTF-8", "{\"good\": {\"bool\": true}, \"k\": {\"string\": \"\xFF\"}}"},
      {"text after the document", R"({"good": {"bool": true}} {"k": {"bool": true}})"},
  };
  for (const auto& [name, contents] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    writeStoredFile(contents);
    const auto before = lines().size();

    auto defaults = open();

    EXPECT_FALSE(defaults->contains("k"));
    EXPECT_FALSE(defaults->contains("good"));
    const auto reported = lines();
    // Exactly one new line, naming both the file's path and the backup's name.
    ASSERT_EQ(reported.size(), before + 1);
    EXPECT_THAT(reported.back(), HasSubstr(file().string()));
    EXPECT_THAT(reported.back(), HasSubstr(std::string(kBackupName)));
    // The damaged file is renamed, not copied: only the backup is left, and it holds the same
    // bytes.
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre(kBackupName));
    EXPECT_EQ(testing::readFile(directory() / kBackupName), contents);

    // The next save starts a fresh file and leaves the backup alone.
    defaults->setBool("k", true);
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json", kBackupName));
    EXPECT_EQ(testing::readFile(directory() / kBackupName), contents);
    EXPECT_TRUE(open()->boolValue("k"));
  }
}

TEST_F(FileUserDefaultsTest, ALinkedSettingsFileIsWrittenThroughAndEveryLinkStays) {
  const fs::path dotfiles = temp_.path() / "dotfiles";
  const fs::path target = dotfiles / "clikora.json";
  struct Link {
    fs::path at;
    fs::path to;
  };
  struct Case {
    const char* name;
    std::vector<Link> links;  // the settings file's own link first
    bool targetExists;
  };
  // The cases are a relative link, an absolute link, a chain of two links, and a link whose target
  // does not exist yet. The store must write through to the final target and leave every link as
  // it was.
  const std::vector<Case> cases = {
      {"relative link", {{file(), "../dotfiles/clikora.json"}}, true},
      {"absolute link", {{file(), target}}, true},
      {"chain of links",
       {{file(), "../dotfiles/current.json"}, {dotfiles / "current.json", "clikora.json"}},
       true},
      {"dangling link", {{file(), "../dotfiles/clikora.json"}}, false},
  };
  for (const auto& [name, links, targetExists] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    fs::remove_all(dotfiles);
    fs::create_directories(directory());
    fs::create_directories(dotfiles);
    if (targetExists)
      testing::writeFile(target, R"({"k": {"integer": 1}, "other": {"string": "kept"}})");
    for (const auto& [at, to] : links) fs::create_symlink(to, at);
    std::vector<std::string> dotfileNames = testing::entryNames(dotfiles);
    // The first save creates a dangling link's target, so the target is expected among the
    // dotfiles afterwards.
    if (!targetExists) dotfileNames.insert(dotfileNames.begin(), "clikora.json");

    auto defaults = open();
    // A dangling link reads as an empty store, and integerValue gives 0 for a missing key.
    EXPECT_EQ(defaults->integerValue("k"), targetExists ? 1 : 0);
    defaults->setInteger("k", 2);

    for (const auto& [at, to] : links) {
      EXPECT_TRUE(fs::is_symlink(at)) << at;
      EXPECT_EQ(fs::read_symlink(at), to);
    }
    // The final target stays a regular file, not replaced by a link, and the save leaves it
    // readable and writable by its owner only.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
    EXPECT_THAT(testing::entryNames(dotfiles), ElementsAreArray(dotfileNames));
    auto reloaded = open();
    EXPECT_EQ(reloaded->integerValue("k"), 2);
    EXPECT_EQ(reloaded->stringValue("other"),
              targetExists ? std::optional<std::string>("kept") : std::nullopt);
  }
  EXPECT_THAT(lines(), IsEmpty());
}

// When the linked target is damaged, the backup lands beside the target in the dotfiles folder,
// not beside the link, and the link itself is kept.
TEST_F(FileUserDefaultsTest, ALinkedFileThatCannotBeReadIsMovedAsideBesideItAndTheLinkStays) {
  const fs::path dotfiles = temp_.path() / "dotfiles";
  const fs::path target = dotfiles / "clikora.json";
  const std::string backupName = "clikora.json.corrupt-20261214T054600Z";
  const std::string contents = R"({"k": )";
  fs::create_directories(directory());
  fs::create_directories(dotfiles);
  testing::writeFile(target, contents);
  fs::create_symlink("../dotfiles/clikora.json", file());

  auto defaults = open();
  EXPECT_FALSE(defaults->contains("k"));
  ASSERT_THAT(lines(), SizeIs(1));
  EXPECT_THAT(lines().back(), HasSubstr("dotfiles/" + backupName));
  EXPECT_THAT(testing::entryNames(dotfiles), ElementsAre(backupName));
  EXPECT_EQ(testing::readFile(dotfiles / backupName), contents);

  // The next save recreates the file the link leads to; the link and the backup stay.
  defaults->setBool("k", true);
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_THAT(testing::entryNames(dotfiles), ElementsAre("clikora.json", backupName));
  EXPECT_EQ(testing::readFile(dotfiles / backupName), contents);
  EXPECT_TRUE(open()->boolValue("k"));
}

TEST_F(FileUserDefaultsTest, ALinkIntoAFolderThatCannotBeWrittenIsReportedAndNothingIsLost) {
  const fs::path blocker = temp_.path() / "blocker";
  struct Case {
    const char* name;
    fs::path target;
    std::string reason;
  };
  // Chosen so that even root cannot write there.
  const std::vector<Case> cases = {
      {"a file where the folder should be", blocker / "clikora.json", "Not a directory"},
      {"a folder that takes no new files", "/proc/self/clikora.json", "cannot create"},
  };
  // In the first case the target's parent is a regular file, so the OS reports Not a directory; in
  // the second, /proc/self takes no new file. Each set fails its save and writes one line naming
  // the link, the target and the reason, while the values stay in memory and the link and the
  // blocker stay as they were.
  for (const auto& [name, target, reason] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    fs::create_directories(directory());
    testing::writeFile(blocker, "not a folder");
    fs::create_symlink(target, file());
    const auto before = lines().size();

    auto defaults = open();
    defaults->setInteger("k", 1);
    defaults->setInteger("j", 2);

    const auto reported = lines();
    ASSERT_EQ(reported.size(), before + 2);  // one line per failed save
    EXPECT_THAT(reported.back(), HasSubstr(file().string()));
    EXPECT_THAT(reported.back(), HasSubstr(target.string()));
    EXPECT_THAT(reported.back(), HasSubstr(reason));
    EXPECT_EQ(defaults->integerValue("k"), 1);
    EXPECT_EQ(defaults->integerValue("j"), 2);
    EXPECT_EQ(fs::read_symlink(file()), target);
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
    EXPECT_EQ(testing::readFile(blocker), "not a folder");
  }

  // Once the folder is there, the next save stores every value kept meanwhile.
  fs::remove(file());
  // The link points into a blocker that is a file, so the first save fails. Once the blocker is a
  // folder, the next save writes the whole store, k included.
  fs::create_symlink(blocker / "clikora.json", file());
  auto defaults = open();
  defaults->setInteger("k", 1);
  fs::remove(blocker);
  fs::create_directories(blocker);
  defaults->setInteger("j", 2);
  auto reloaded = open();
  EXPECT_EQ(reloaded->integerValue("k"), 1);
  EXPECT_EQ(reloaded->integerValue("j"), 2);
  EXPECT_TRUE(fs::is_symlink(file()));
}

// The second damaged file is set aside in the same clock second and finds the first backup's name
// taken, so it gets the name with "-2" added; the first backup keeps its bytes.
TEST_F(FileUserDefaultsTest, AnEarlierBackupIsNeverOverwritten) {
  writeStoredFile("older damage");
  open();
  writeStoredFile("newer damage");

  open();

  const std::string secondBackup = std::string(kBackupName) + "-2";
  EXPECT_THAT(testing::entryNames(directory()), ElementsAre(kBackupName, secondBackup));
  EXPECT_EQ(testing::readFile(directory() / kBackupName), "older damage");
  EXPECT_EQ(testing::readFile(directory() / secondBackup), "newer damage");
  EXPECT_THAT(lines(), SizeIs(2));
}

// The file parses, but one entry's value does not decode. Only that key is dropped, and its JSON
// text is kept as data under "k.unreadable." plus the clock's time to the millisecond, while the
// other keys load normally. Faults include a missing or doubled tag, an unknown tag, a wrong JSON
// type, one past the int64 maximum, a fraction as an integer, bad base64, and containers of the
// wrong element type or depth.
TEST_F(FileUserDefaultsTest, OneUnreadableEntryIsSetAsideAndEveryOtherEntryIsKept) {
  const std::string backupKey = "k.unreadable.2026-12-14T05:46:00.250Z";
  struct Case {
    const char* name;
    std::string entry;
  };
  // Each value holds a marker that must never reach the reported line.
  const std::vector<Case> cases = {
      {"value without type tag", R"("MARKER")"},
      {"two type tags", R"({"bool": true, "string": "MARKER"})"},
      {"unknown type tag", R"({"MARKER": "red"})"},
      {"wrong type under tag", R"({"bool": "MARKER"})"},
      {"integer out of range", R"({"integer": 9223372036854775808})"},
      {"fraction as integer", R"({"integer": 1.5})"},
      {"double as other text", R"({"double": "MARKER"})"},
      {"base64 of wrong length", R"({"data": "MARKER="})"},
      {"base64 with bad character", R"({"data": "MARK!=ER"})"},
      {"map of numbers", R"({"stringMap": {"MARKER": 1}})"},
      {"array map of texts", R"({"stringArrayMap": {"a": "MARKER"}})"},
      {"array of numbers", R"({"stringArray": ["MARKER", 1]})"},
      {"nested arrays", R"({"stringArray": [[[[["MARKER"]]]]]})"},
      {"nested too deeply",
       R"({"stringArray": )" + std::string(40, '[') + R"("MARKER")" + std::string(40, ']') + "}"},
  };
  for (const auto& [name, entry] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    writeStoredFile(R"({"good": {"bool": true}, "k": )" + entry +
                    R"(, "other": {"stringArray": ["a", "b"]}})");
    const auto before = lines().size();

    auto defaults = open();

    EXPECT_TRUE(defaults->boolValue("good"));
    EXPECT_EQ(defaults->stringArrayValue("other"), (StringArray{"a", "b"}));
    EXPECT_FALSE(defaults->contains("k"));
    // The unreadable value is kept whole, as the JSON text it had in the file.
    const auto kept = defaults->dataValue(backupKey);
    ASSERT_TRUE(kept.has_value());
    // Both sides are compared after parsing, so spacing or key order in the kept text does not
    // matter.
    EXPECT_EQ(json::parse(std::string(kept->begin(), kept->end())), json::parse(entry));

    const auto reported = lines();
    ASSERT_EQ(reported.size(), before + 1);
    EXPECT_THAT(reported.back(), HasSubstr("\"k\""));
    EXPECT_THAT(reported.back(), HasSubstr(backupKey));
    // Checks for MARK, not MARKER, so not even a cut-off part of the value may appear in the line.
    EXPECT_THAT(reported.back(), Not(HasSubstr("MARK")));

    // The file is rewritten at once; the next start reads it without a word.
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
    auto restarted = open();
    EXPECT_TRUE(restarted->boolValue("good"));
    EXPECT_EQ(restarted->dataValue(backupKey), kept);
    EXPECT_THAT(lines(), SizeIs(before + 1));
  }
}

TEST_F(FileUserDefaultsTest, ReportedKeysAreEscapedAndAValueNeverShown) {
  writeStoredFile("{\"\\u001b[2Jpasted\\n\xC3\xA9\": {\"integer\": \"MARKER\"}}");

  open();

  const auto reported = lines();
  ASSERT_THAT(reported, SizeIs(1));
  EXPECT_THAT(reported[0], HasSubstr(R"("\u001b[2Jpasted\n\u00e9")"));
  EXPECT_THAT(reported[0], Not(HasSubstr("MARKER")));
  EXPECT_TRUE(isPrintableAscii(reported[0]));
}

// Offsets count bytes from 0. For the invalid UTF-8 case, {"k": {"string": "KEEP takes bytes 0 to
// 21, so the 0xFF byte is at 22. In "missing value", {"KEEP": takes bytes 0 to 8, so the } at 9 is
// the error.
TEST_F(FileUserDefaultsTest, ADecodingErrorNamesItsKindAndOffsetButNoByteOfTheFile) {
  struct Case {
    const char* name;
    std::string contents;
    std::string expected;
  };
  // Every file holds the marker "KEEP" near the error, where the parser has just
  // read it, and some hold bytes that would disturb a terminal.
  const std::vector<Case> cases = {
      {"invalid UTF-8", "{\"k\": {\"string\": \"KEEP\xff\"}}", "invalid UTF-8 at byte offset 22"},
      {"control character", "{\"k\": \"KEEP\x1b[31m\"}", "unescaped control character"},
      {"unterminated string", R"({"k": "KEEP)", "unterminated string at byte offset 11"},
      {"bad escape", R"({"k": "KEEP\q"})", "invalid escape in a string at byte offset 12"},
      {"invalid literal", R"({"k": KEEP})", "invalid literal at byte offset 6"},
      {"invalid number", R"({"k": -KEEP})", "invalid number at byte offset 7"},
      {"number out of range", R"({"KEEP": {"double": 1e99999}})", "number out of range"},
      {"missing value", R"({"KEEP": })", "syntax error at byte offset 9"},
      {"cut short", R"({"KEEP": {"bool": true})", "unexpected end of text at byte offset 23"},
      {"not an object", R"(["KEEP"])", "not a JSON object"},
      {"nested too deeply", std::string(40, '[') + "\"KEEP\"",
       "nested too deeply at byte offset 32"},
  };
  for (const auto& [name, contents, expected] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    writeStoredFile(contents);
    const auto before = lines().size();

    open();

    const auto reported = lines();
    ASSERT_EQ(reported.size(), before + 1);
    EXPECT_THAT(reported.back(), HasSubstr(expected));
    EXPECT_THAT(reported.back(), Not(HasSubstr("KEEP")));
    EXPECT_TRUE(isPrintableAscii(reported.back()));
    // Every kind of decoding failure also sets the file aside under the same backup name.
    EXPECT_EQ(testing::readFile(directory() / kBackupName), contents);
  }
}

TEST_F(FileUserDefaultsTest, SomethingOtherThanARegularFileIsLeftAsItIsAndNeverSavedOver) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::function<bool()> unchanged;
    const char* described;
  };
  // A named pipe, a folder with a file in it, and a link to /dev/null. Each must be reported once
  // as not a regular file and not saved, and later sets must leave it as it was.
  const std::vector<Case> cases = {
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); },
       [&] { return fs::is_fifo(fs::symlink_status(file())); }, "named pipe (FIFO)"},
      {"directory",
       [&] {
         fs::create_directories(file());
         testing::writeFile(file() / "inside", "kept");
       },
       [&] { return testing::readFile(file() / "inside") == "kept"; }, "directory"},
      {"link to a device", [&] { fs::create_symlink("/dev/null", file()); },
       [&] { return fs::is_symlink(file()) && fs::read_symlink(file()) == "/dev/null"; },
       "character device"},
  };
  for (const auto& [name, make, unchanged, described] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    fs::create_directories(directory());
    make();
    const auto before = lines().size();

    // On another thread with a generous bound: opening a named pipe for reading
    // would wait for a writer for ever, and the test must fail rather than hang.
    auto opening = std::async(std::launch::async, [this] { return open(); });
    if (opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "opening the store blocked";
      const int writer = ::open(file().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);  // lets a reader blocked in open() go on
    }
    // After a timeout, get() still waits for the open to return; the writer opened above is what
    // lets it return.
    auto defaults = opening.get();

    const auto reported = lines();
    ASSERT_EQ(reported.size(), before + 1);
    EXPECT_THAT(reported.back(), HasSubstr(file().string()));
    EXPECT_THAT(reported.back(), HasSubstr(described));
    EXPECT_THAT(reported.back(), HasSubstr("not a regular file"));
    EXPECT_THAT(reported.back(), HasSubstr("not saved"));

    // Settings work in memory; nothing is written over what is there.
    defaults->setBool("k", true);
    EXPECT_TRUE(defaults->boolValue("k"));
    EXPECT_TRUE(unchanged());
    EXPECT_THAT(testing::entryNames(directory()), ElementsAre("defaults.json"));
    EXPECT_THAT(lines().back(), HasSubstr("not saved"));
  }
}

// Because the config path is a regular file, opening reports once and each of the two sets reports
// a failed save, three lines in all. The blocking file keeps its text, and nothing else appears in
// the temporary folder.
TEST_F(FileUserDefaultsTest, AnUnusableDirectoryIsReportedAndNothingIsOverwritten) {
  // A regular file where the settings directory should be.
  testing::writeFile(directory(), "not a directory");

  auto defaults = open();

  ASSERT_THAT(lines(), SizeIs(1));
  EXPECT_THAT(lines()[0], HasSubstr(file().string()));

  defaults->setBool("k", true);
  defaults->setBool("j", true);

  EXPECT_TRUE(defaults->boolValue("k"));
  EXPECT_TRUE(defaults->boolValue("j"));
  EXPECT_THAT(lines(), SizeIs(3));  // one line per failed save
  EXPECT_EQ(testing::readFile(directory()), "not a directory");
  EXPECT_THAT(testing::entryNames(temp_.path()), ElementsAre("config"));
}

// The folder is blocked only after opening, so the first set's save fails with one "could not
// save" line while the value stays in memory. Once the path is clear, the second save writes the
// whole store, first included, and adds no line.
TEST_F(FileUserDefaultsTest, AFailedSaveKeepsTheValueAndTheNextSaveStoresIt) {
  auto defaults = open();
  testing::writeFile(directory(), "blocks the directory");

  defaults->setInteger("first", 1);

  ASSERT_THAT(lines(), SizeIs(1));
  EXPECT_THAT(lines()[0], HasSubstr("could not save"));
  EXPECT_EQ(defaults->integerValue("first"), 1);

  fs::remove(directory());
  defaults->setInteger("second", 2);

  auto reloaded = open();
  EXPECT_EQ(reloaded->integerValue("first"), 1);
  EXPECT_EQ(reloaded->integerValue("second"), 2);
  EXPECT_THAT(lines(), SizeIs(1));
}

// The handler hears once per save: nullopt when the save succeeded, or a SaveFailure with the
// file's path and a reason. The pipe case fails from opening on and has no unblock; the directory
// case is blocked after opening and then unblocked, to show that a success comes next.
TEST_F(FileUserDefaultsTest, EverySaveTellsHowItEndedWithTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<void()> beforeOpening;  // for saves that fail from the start
    std::function<void()> block;          // makes later saves fail
    std::function<void()> unblock;        // lets them succeed again; none: they cannot
    const char* reason;                   // none: saves succeed
  };
  const std::vector<Case> cases = {
      {"saved", {}, {}, {}, nullptr},
      {"a file where the directory should be",
       {},
       [&] {
         fs::remove_all(directory());
         testing::writeFile(directory(), "blocks the directory");
       },
       [&] { fs::remove(directory()); },
       "cannot create"},
      {"a named pipe as the file",
       [&] {
         fs::create_directories(directory());
         ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
       },
       {},
       {},
       "the file is a named pipe (FIFO), not a regular file"},
  };
  for (const auto& [name, beforeOpening, block, unblock, reason] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(directory());
    if (beforeOpening) beforeOpening();
    auto defaults = open();
    if (block) block();
    std::vector<std::optional<SaveFailure>> outcomes;
    defaults->setSaveOutcomeHandler(
        [&outcomes](const std::optional<SaveFailure>& outcome) { outcomes.push_back(outcome); });

    defaults->setBool("k", true);
    defaults->setBool("j", true);
    ASSERT_THAT(outcomes, SizeIs(2));
    for (const auto& outcome : outcomes) {
      if (reason == nullptr) {
        EXPECT_EQ(outcome, std::nullopt);
        continue;
      }
      ASSERT_TRUE(outcome);
      EXPECT_EQ(outcome->path, file().string());
      EXPECT_THAT(outcome->reason, HasSubstr(reason));
    }
    if (unblock) {
      unblock();
      defaults->setBool("k", false);
      ASSERT_THAT(outcomes, SizeIs(3));
      EXPECT_EQ(outcomes.back(), std::nullopt);
    }
    // A cleared handler hears nothing.
    const auto heard = outcomes.size();
    // Setting an empty handler stops the reports.
    defaults->setSaveOutcomeHandler({});
    defaults->setBool("k", true);
    EXPECT_THAT(outcomes, SizeIs(heard));
  }
  // A save that a hook abandons has no outcome.
  fs::remove_all(directory());
  std::vector<std::optional<SaveFailure>> outcomes;
  // A hook that returns false at the first step ends every save before it has an outcome, so the
  // handler hears nothing.
  auto abandoning = open([](FileUserDefaults::SaveStep) { return false; });
  abandoning->setSaveOutcomeHandler(
      [&outcomes](const std::optional<SaveFailure>& outcome) { outcomes.push_back(outcome); });
  abandoning->setBool("k", true);
  EXPECT_THAT(outcomes, IsEmpty());
}

// Four threads each write 20 distinct keys and read each one back at once. All 80 must survive a
// reload with no error line.
TEST_F(FileUserDefaultsTest, WritesFromSeveralThreadsAreAllStored) {
  constexpr int kThreads = 4;
  constexpr int kWritesPerThread = 20;
  {
    auto defaults = open();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&defaults, thread] {
        for (int write = 0; write < kWritesPerThread; ++write) {
          const std::string key = std::to_string(thread) + "." + std::to_string(write);
          defaults->setInteger(key, thread * 1000 + write);
          EXPECT_EQ(defaults->integerValue(key), thread * 1000 + write);
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }

  auto reloaded = open();
  for (int thread = 0; thread < kThreads; ++thread)
    for (int write = 0; write < kWritesPerThread; ++write)
      EXPECT_EQ(reloaded->integerValue(std::to_string(thread) + "." + std::to_string(write)),
                thread * 1000 + write);
  EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(FileUserDefaultsTest, BackgroundSavesLeaveTheCallerAndReachTheDiskByFlush) {
  // The queue runs jobs one at a time on its own thread, so saves leave the caller's thread.
  auto saveQueue = std::make_shared<ThreadSerialQueue>("test.defaults.save");
  std::atomic<int> saves = 0;
  auto defaults = open(
      [&saves](FileUserDefaults::SaveStep step) {
        if (step == FileUserDefaults::SaveStep::renamed) ++saves;
        return true;
      },
      saveQueue);
  // Hold the save queue so every change below is made while a save is pending.
  std::promise<void> gate;
  // This first job blocks the queue until the gate opens, so the save asked for by the first set
  // waits behind it. The later sets join that pending save instead of queuing more, which is why
  // only one rename is counted.
  saveQueue->async([opened = gate.get_future().share()] { opened.wait(); });
  for (int value = 0; value < 100; ++value) defaults->setInteger("count", value);
  defaults->setString("name", "Mouse");
  EXPECT_FALSE(fs::exists(file()));  // nothing was written on the caller's thread
  gate.set_value();
  // flush returns only once the pending save has finished, so the counts and the reopened store
  // below see it.
  defaults->flush();

  EXPECT_EQ(saves.load(), 1);  // the pending save carried every change
  EXPECT_EQ(open()->integerValue("count"), 99);
  defaults->setBool("late", true);
  defaults.reset();  // destruction waits for the last change
  EXPECT_TRUE(open()->boolValue("late"));
  EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(FileUserDefaultsTest, TheStoreAnswersAndTakesChangesWhileASaveEncodes) {
  auto saveQueue = std::make_shared<ThreadSerialQueue>("test.defaults.save");
  std::promise<void> saving;
  std::promise<void> callerDone;
  auto callerDoneFuture = callerDone.get_future();
  // The hook holds the first save at valuesCopied until the caller signals, and the caller must
  // meanwhile read and change k. If either call had to wait for the save, the hook's 10-second
  // wait would run out and callerHeldUp would be true.
  bool firstSave = true;  // touched on the save queue only
  bool callerHeldUp = false;
  auto defaults = open(
      [&](FileUserDefaults::SaveStep step) {
        if (step != FileUserDefaults::SaveStep::valuesCopied || !firstSave) return true;
        firstSave = false;
        saving.set_value();
        // Bounded, so that a caller held up by the save fails the test rather than hanging it.
        callerHeldUp =
            callerDoneFuture.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        return true;
      },
      saveQueue);

  defaults->setInteger("k", 1);
  saving.get_future().wait();
  // The first save is under way; the store still answers and takes a change.
  EXPECT_EQ(defaults->integerValue("k"), 1);
  defaults->setInteger("k", 2);
  callerDone.set_value();
  defaults->flush();

  EXPECT_FALSE(callerHeldUp);
  EXPECT_EQ(open()->integerValue("k"), 2);  // the later save carried the later change
  EXPECT_THAT(lines(), IsEmpty());
}

// defaultDirectory takes a lookup for environment variables. An absolute XDG_CONFIG_HOME is used
// as the base; if it is unset, empty or relative, the base is HOME/.config. The app's folder name
// is added in both cases.
TEST(FileUserDefaultsDirectoryTest, FollowsXdgConfigHomeAndFallsBackToHome) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"config home set",
       {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}},
       "/cfg/com.orvane.Presswick"},
      {"config home unset", {{"HOME", "/home/u"}}, "/home/u/.config/com.orvane.Presswick"},
      {"config home empty",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.config/com.orvane.Presswick"},
      {"config home relative",
       {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
       "/home/u/.config/com.orvane.Presswick"},
  };
  for (const auto& [name, environment, expected] : cases) {
    SCOPED_TRACE(name);
    const auto lookUp = [&environment = environment](const char* variable) {
      const auto found = environment.find(variable);
      return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    EXPECT_EQ(FileUserDefaults::defaultDirectory(lookUp), expected);
  }
}

TEST(FileUserDefaultsDirectoryTest, WithoutHomeUsesTheAccountsHomeDirectory) {
  // With no variables at all it still returns an absolute path ending in .config and the app's
  // folder; which home comes first is not pinned, since it depends on the account that runs the
  // test.
  const auto directory =
      FileUserDefaults::defaultDirectory([](const char*) { return std::optional<std::string>(); });
  EXPECT_TRUE(directory.is_absolute());
  EXPECT_EQ(directory.filename(), "com.orvane.Presswick");
  EXPECT_EQ(directory.parent_path().filename(), ".config");
}

}  // namespace
}  // namespace clikora::platform
