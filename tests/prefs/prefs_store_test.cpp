/*
 * Drives the process-wide Prefs store against real files in a temporary folder and compares what
 * Prefs returns, what prefstest reads through its own connection, and what the log captured. Each
 * test opens the store itself, after laying down any file it needs, and TearDown closes it before
 * the folder goes. Two derived fixtures run one test body over a table of broken files and a table
 * of unusable folders. They mark the main distinction: a file that is no usable store is moved
 * aside, while a place that cannot be opened or written is left alone and the run continues in
 * memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "prefs_files.h"

using engine::Log;
using engine::Prefs;
namespace fs = std::filesystem;

namespace {

class PrefsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = prefstest::MakeTempFolder();
    // Must match the file name the store uses inside its data folder, since the tests create and
    // inspect that file directly.
    db_ = dir_ + "/prefs.sqlite3";
    Log::ClearCaptured();
  }
  void TearDown() override {
    // Closing saves pending changes, so it has to happen while the folder still exists. It also
    // keeps one test's values from reaching the next, as Prefs is shared by the whole process.
    Prefs::Close();
    prefstest::RemoveFolder(dir_);
  }
  // Makes later reads come from the file rather than from memory. Close saves what is pending, so
  // a test may call this without saving first.
  void Reopen() {
    Prefs::Close();
    Prefs::Open(dir_);
  }
  // Files next to the store whose names start with `prefix`.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      // Searching backwards from position 0 can match only at the start. An empty prefix matches
      // every name, which gives a full listing of the folder.
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // Directory order is unspecified, and two listings can be compared only once they are sorted.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  std::string db_;
};

TEST_F(PrefsStore, ValuesSurviveReopenWithTheirKindsInTheDocumentedRows) {
  Prefs::Open(dir_);
  ASSERT_TRUE(Prefs::persistent());
  // The smallest int, written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied.
  Prefs::SetInt("Coins", -2147483647 - 1);
  Prefs::SetFloat("volume_music", 0.3f);
  // Both kinds of quote and multi-byte characters, which would come back changed if the value were
  // pasted into SQL text or its length counted in characters.
  Prefs::SetString("LanguageName", "uk 'ї' \"₵\"");
  Prefs::SetString("empty", "");
  ASSERT_TRUE(Prefs::Save());

  Reopen();
  EXPECT_EQ(Prefs::GetInt("Coins", 7), -2147483647 - 1);
  // Exact comparison is right here: a float widened to the file's 8-byte real and narrowed again
  // is the same float.
  EXPECT_EQ(Prefs::GetFloat("volume_music", 7), 0.3f);
  EXPECT_EQ(Prefs::GetString("LanguageName", "x"), "uk 'ї' \"₵\"");
  EXPECT_TRUE(Prefs::HasKey("empty"));
  // The default "x" tells a stored empty string from a missing key.
  EXPECT_EQ(Prefs::GetString("empty", "x"), "");

  struct Expected {
    const char* key;
    const char* type;
    const char* storage;
  };
  for (const Expected& e : {Expected{"Coins", "int", "integer"}, Expected{"volume_music", "float", "real"},
                            Expected{"LanguageName", "string", "text"}}) {
    auto row = prefstest::ReadStoredRow(db_, e.key);
    ASSERT_TRUE(row) << e.key;
    EXPECT_EQ(row->type, e.type) << e.key;
    EXPECT_EQ(row->storage, e.storage) << e.key;
  }
}

TEST_F(PrefsStore, AKeyReadAsAnotherKindYieldsTheDefault) {
  Prefs::Open(dir_);
  Prefs::SetInt("i", 5);
  Prefs::SetFloat("f", 1.0f);
  Prefs::SetString("s", "5");
  // A key holds one kind at a time: writing another kind replaces it.
  Prefs::SetInt("was_float", 1);
  Prefs::SetFloat("was_float", 2.5f);
  ASSERT_TRUE(Prefs::Save());

  // The same checks run on the values just set and then on those loaded from the file, so a kind
  // that lived only in memory would fail the second pass.
  for (bool reopened : {false, true}) {
    if (reopened) Reopen();
    SCOPED_TRACE(reopened ? "after reopening" : "in memory");
    EXPECT_EQ(Prefs::GetFloat("i", -1), -1);
    EXPECT_EQ(Prefs::GetString("i", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("f", -1), -1);
    EXPECT_EQ(Prefs::GetString("f", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("s", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("s", -1), -1);
    // The int 1 written first must be gone: an int read now gives the default -1, while a float
    // read gives 2.5.
    EXPECT_EQ(Prefs::GetInt("was_float", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("was_float", -1), 2.5f);
    EXPECT_EQ(Prefs::GetInt("absent", -1), -1);
    EXPECT_TRUE(Prefs::HasKey("s"));
  }
}

TEST_F(PrefsStore, WritesChangeMemoryAtOnceAndReachTheFileOnSave) {
  Prefs::Open(dir_);
  Prefs::SetInt("Coins", 10);
  EXPECT_EQ(Prefs::GetInt("Coins"), 10);
  // The separate connection sees only committed rows, so the value just read back from memory must
  // still be missing here.
  EXPECT_FALSE(prefstest::ReadStoredRow(db_, "Coins"));
  ASSERT_TRUE(Prefs::Save());
  auto row = prefstest::ReadStoredRow(db_, "Coins");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value, "10");
}

TEST_F(PrefsStore, DeletesReachTheFileOnSave) {
  Prefs::Open(dir_);
  for (const char* k : {"a", "b", "c"}) Prefs::SetInt(k, 1);
  ASSERT_TRUE(Prefs::Save());

  Prefs::DeleteKey("a");
  EXPECT_FALSE(Prefs::HasKey("a"));
  // The default 9 shows that the delete applies in memory at once, although the row stays in the
  // file until the save below.
  EXPECT_EQ(Prefs::GetInt("a", 9), 9);
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(prefstest::StoredKeys(db_), (std::vector<std::string>{"b", "c"}));

  // The order inside one batch counts: "b" and "c" go with DeleteAll, "d" survives because it is
  // written afterwards, and "e" is written and deleted again before any save, so only "d" reaches
  // the file.
  Prefs::DeleteAll();
  Prefs::SetInt("d", 4);
  Prefs::SetInt("e", 5);
  Prefs::DeleteKey("e");
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(prefstest::StoredKeys(db_), (std::vector<std::string>{"d"}));

  // A deleted key written again is saved again.
  Prefs::DeleteKey("d");
  Prefs::SetString("d", "back");
  // No Save comes before this, so the delete and the later write of "d" are both still pending
  // when Close stores them.
  Reopen();
  EXPECT_EQ(Prefs::GetString("d"), "back");
  EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsStore, CloseSavesWhatIsPendingAndLeavesAnEmptyMemoryStore) {
  Prefs::Open(dir_);
  Prefs::SetInt("pending", 3);
  Prefs::Close();
  // After Close the store still answers calls, but as an empty one in memory, so reading "pending"
  // again needs a new Open.
  EXPECT_FALSE(Prefs::persistent());
  EXPECT_FALSE(Prefs::HasKey("pending"));
  Prefs::Open(dir_);
  EXPECT_EQ(Prefs::GetInt("pending"), 3);
}

TEST_F(PrefsStore, ASaveThatCannotWriteKeepsItsChangesForTheNextSave) {
  Prefs::Open(dir_);
  Prefs::SetInt("kept", 1);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetInt("kept", 2);
  // This key has no row, so its pending delete removes nothing and must not make the later save
  // fail.
  Prefs::DeleteKey("gone");
  Prefs::SetInt("new", 3);
  {
    // A non-exclusive lock shuts out other writers. It ends with this block, which is what lets
    // the second Save succeed.
    prefstest::FileLock lock(db_, /*exclusive=*/false);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(Log::Contains("prefs: could not save to " + db_));
  }
  // The failed save must leave the old 1 in the file while memory keeps 2; the next Save then
  // writes 2 without the value being set again.
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "kept")->value, "1");
  EXPECT_TRUE(Prefs::Save());
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "kept")->value, "2");
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "new")->value, "3");
}

TEST_F(PrefsStore, ANotANumberFloatStaysInMemoryWithoutBlockingOtherKeys) {
  Prefs::Open(dir_);
  // SQLite turns NaN into NULL, so it cannot come back from a row as a number. Infinity is kept as
  // a real and is expected to survive.
  Prefs::SetFloat("broken", std::numeric_limits<float>::quiet_NaN());
  Prefs::SetFloat("huge", std::numeric_limits<float>::infinity());
  Prefs::SetInt("fine", 7);
  // The result reports the refused key, yet "fine" must be stored all the same: false does not
  // mean that nothing was written.
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(Log::Contains("\"broken\""));
  EXPECT_TRUE(std::isnan(Prefs::GetFloat("broken")));
  EXPECT_FALSE(prefstest::ReadStoredRow(db_, "broken"));
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "fine")->value, "7");
  // Not retried for ever: the next save has nothing left to refuse.
  EXPECT_TRUE(Prefs::Save());
  Reopen();
  EXPECT_EQ(Prefs::GetFloat("huge"), std::numeric_limits<float>::infinity());
}

// A file that is not a usable store is set aside and play goes on with a fresh one.
struct BrokenFile {
  // Becomes part of the generated test name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // Gets both paths because some cases first build a real store through its folder, while others
  // write the file directly.
  std::function<void(const std::string& dir, const std::string& db)> make;
};

// Values alone come to 200 * 200 = 40,000 bytes for 200 rows, above the 8 * 4096 = 32,768 that the
// truncation case asks for. The Close is essential: it saves the rows and releases the file before
// a caller damages it.
void MakeStoreWithRows(const std::string& dir, int rows) {
  Prefs::Open(dir);
  for (int i = 0; i < rows; ++i) Prefs::SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  Prefs::Close();
}

class PrefsBrokenFile : public PrefsStore, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(PrefsBrokenFile, IsSetAsideWithBothNamesLoggedAndAFreshStoreIsUsed) {
  GetParam().make(dir_, db_);
  // Taken before Open, because afterwards this path holds the fresh store and the original can be
  // found only under its new name.
  const std::string original = prefstest::ReadBytes(db_);
  // An earlier casualty keeps its name.
  prefstest::WriteBytes(db_ + ".corrupt-1", "older");

  Prefs::Open(dir_);
  // The name ending in 1 is already taken, so the next free number is 2; reusing 1 would overwrite
  // the older file.
  const std::string aside = db_ + ".corrupt-2";
  EXPECT_TRUE(Prefs::persistent());
  EXPECT_TRUE(Log::Contains("prefs: " + db_ + " is unusable")) << GetParam().name;
  EXPECT_TRUE(Log::Contains("moved it to " + aside));
  // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
  EXPECT_TRUE(prefstest::ReadBytes(aside) == original) << "the file set aside is not the file found";
  EXPECT_EQ(prefstest::ReadBytes(db_ + ".corrupt-1"), "older");
  // Several of the broken files hold a "key0", so finding it would mean that old rows had leaked
  // into the fresh store.
  EXPECT_FALSE(Prefs::HasKey("key0"));

  Prefs::SetInt("Coins", 12);
  ASSERT_TRUE(Prefs::Save());
  // The first opening logged "unusable"; without clearing that, the last check could not show that
  // the replacement opens cleanly.
  Log::ClearCaptured();
  Reopen();
  EXPECT_EQ(Prefs::GetInt("Coins"), 12);
  EXPECT_FALSE(Log::Contains("unusable"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsBrokenFile,
    ::testing::Values(
        BrokenFile{"GarbageBytes",
                   [](const std::string&, const std::string& db) {
                     std::string bytes(4096, '\0');
                     // A fixed pattern, so each run sees the same bytes: they start 13, 151, which
                     // is not how a SQLite file begins.
                     for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
                     prefstest::WriteBytes(db, bytes);
                   }},
        BrokenFile{"TruncatedDatabase",
                   [](const std::string& dir, const std::string& db) {
                     MakeStoreWithRows(dir, 200);
                     std::string bytes = prefstest::ReadBytes(db);
                     ASSERT_GT(bytes.size(), 8 * 4096u);
                     // Keeps the first half, more than 16,384 bytes, so the file still starts like
                     // a database but lacks pages it refers to.
                     prefstest::WriteBytes(db, bytes.substr(0, bytes.size() / 2));
                   }},
        BrokenFile{"DamagedPages",
                   [](const std::string& dir, const std::string& db) {
                     MakeStoreWithRows(dir, 200);
                     std::string bytes = prefstest::ReadBytes(db);
                     // The first 4096 bytes stay intact, so the header still looks right and the
                     // damage lies further in, at one byte in every 97.
                     for (size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
                     prefstest::WriteBytes(db, bytes);
                   }},
        BrokenFile{"SomeoneElsesDatabase",
                   [](const std::string&, const std::string& db) {
                     // A sound database whose table has the right name but other columns, so
                     // opening it and finding "prefs" is not enough to accept it.
                     prefstest::ExecOnFile(
                         db, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', 1)");
                   }},
        BrokenFile{"OneByte", [](const std::string&, const std::string& db) { prefstest::WriteBytes(db, "x"); }},
        BrokenFile{"TableWithAFurtherRequiredColumn",
                   [](const std::string&, const std::string& db) {
                     // The three expected columns are present and readable, but an insert naming
                     // only those fails, because "owner" is required and has no default.
                     prefstest::ExecOnFile(
                         db,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL "
                         "CHECK(type IN ('int','float','string')), value NOT NULL, owner TEXT NOT NULL);"
                         "INSERT INTO prefs VALUES('key0', 'int', 1, 'x')");
                   }},
        BrokenFile{"TableWithATriggerRefusingRows",
                   [](const std::string&, const std::string& db) {
                     // Columns and row both fit here; the trigger aborts every insert, so a check
                     // of the columns alone would accept a table that can never take a new key.
                     prefstest::ExecOnFile(
                         db,
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL "
                         "CHECK(type IN ('int','float','string')), value NOT NULL);"
                         "INSERT INTO prefs VALUES('key0', 'int', 1);"
                         "CREATE TRIGGER no_rows BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStore, AnEmptyFileIsAnEmptyStoreNotABrokenOne) {
  // SQLite treats a file of no bytes as an empty database, so there is nothing to rescue and no
  // reason to move it.
  prefstest::WriteBytes(db_, "");
  Prefs::Open(dir_);
  EXPECT_TRUE(Prefs::persistent());
  EXPECT_FALSE(Log::Contains("unusable"));
  EXPECT_TRUE(FilesStartingWith("prefs.sqlite3.corrupt").empty());
}

TEST_F(PrefsStore, AnEmptyFileBecomesTheStoreWithALogLine) {
  prefstest::WriteBytes(db_, "");
  Prefs::Open(dir_);
  EXPECT_TRUE(Log::Contains("prefs: " + db_ + " is empty; a new store is made in it"));
  Prefs::SetInt("Coins", 2);
  // The value has to come back from the file that began empty, which shows that a working table
  // was made in it.
  Reopen();
  EXPECT_EQ(Prefs::GetInt("Coins"), 2);
}

TEST_F(PrefsStore, AStoreThatCannotBeWrittenIsReadAndChangesStayInMemory) {
  // A store in write-ahead mode needs a file beside it even to be read; a read-only data folder
  // cannot have one, as here where its name is taken by a folder.
  Prefs::Open(dir_);
  Prefs::SetInt("Coins", 40);
  Prefs::SetString("LanguageName", "ru");
  Prefs::Close();
  // Read after Close, once the saved values are in the file itself, so it can be compared byte for
  // byte at the end.
  const std::string saved = prefstest::ReadBytes(db_);
  fs::create_directory(db_ + "-shm");
  Log::ClearCaptured();
  Prefs::Open(dir_);
  // Not persistent does not mean empty here: the stored values are loaded, and only later changes
  // are confined to memory.
  EXPECT_FALSE(Prefs::persistent());
  EXPECT_EQ(Prefs::GetInt("Coins"), 40) << "the player's progress is still read";
  EXPECT_EQ(Prefs::GetString("LanguageName"), "ru");
  EXPECT_TRUE(Log::Contains("its saved values are read, and preferences are kept in memory only for this run"));
  EXPECT_FALSE(Log::Contains("moved it to"));
  Prefs::SetInt("Coins", 41);
  EXPECT_EQ(Prefs::GetInt("Coins"), 41);
  // Saving succeeds because a memory store has nothing to write; a caller learns that values will
  // not last from persistent(), not from this result.
  EXPECT_TRUE(Prefs::Save());
  Prefs::Close();
  EXPECT_TRUE(prefstest::ReadBytes(db_) == saved) << "the file is left as it was";
}

TEST_F(PrefsStore, ARowOfAnUnknownTypeIsSkippedWithALogLineAndLeftInTheFile) {
  // Written by a build with a looser table; the current one would refuse these rows.
  prefstest::ExecOnFile(db_,
                        "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);"
                        "INSERT INTO prefs VALUES('good', 'int', 5), ('odd', 'bool', 1),"
                        "('wrong_value', 'int', 'five'), ('later', 'float', 0.25)");
  Prefs::Open(dir_);
  ASSERT_TRUE(Prefs::persistent());
  EXPECT_EQ(Prefs::GetInt("good"), 5);
  EXPECT_EQ(Prefs::GetFloat("later"), 0.25f);
  EXPECT_FALSE(Prefs::HasKey("odd"));
  // Its type column says int but the value is the text 'five', so a known type name is not enough:
  // the stored value must fit it too.
  EXPECT_FALSE(Prefs::HasKey("wrong_value"));
  EXPECT_TRUE(Log::Contains("prefs: skipped key \"odd\" in " + db_ + ": unknown type \"bool\""));
  EXPECT_TRUE(Log::Contains("skipped key \"wrong_value\""));

  Prefs::SetInt("good", 6);
  ASSERT_TRUE(Prefs::Save());
  // The save must touch only the changed key. Rewriting the table from memory would lose "odd",
  // which was never loaded.
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "odd")->type, "bool");
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "good")->value, "6");
}

// Where the store cannot keep a file it keeps the game going in memory and says why.
struct UnusablePlace {
  const char* name;
  // The result may be a path below the given folder, or one that cannot exist.
  std::function<std::string(const std::string& dir)> make;  // returns the data folder to open
};

class PrefsUnusablePlace : public PrefsStore, public ::testing::WithParamInterface<UnusablePlace> {};

TEST_P(PrefsUnusablePlace, RunsOnMemoryWithALogLineAndTouchesNothing) {
  std::string dataDir = GetParam().make(dir_);
  // Listed after the obstacle is made and before Open, so any file the store adds, moves or
  // removes in the test folder changes the second listing.
  auto before = FilesStartingWith("");
  Prefs::Open(dataDir);
  EXPECT_FALSE(Prefs::persistent());
  EXPECT_TRUE(Log::Contains("preferences are kept in memory only for this run"));
  EXPECT_FALSE(Log::Contains("moved it to"));

  Prefs::SetInt("Coins", 3);
  EXPECT_EQ(Prefs::GetInt("Coins"), 3);
  EXPECT_TRUE(Prefs::Save());
  Prefs::Close();
  EXPECT_EQ(FilesStartingWith(""), before);
}

INSTANTIATE_TEST_SUITE_P(Places, PrefsUnusablePlace,
                         ::testing::Values(UnusablePlace{"DataFolderIsAFile",
                                                         [](const std::string& dir) {
                                                           // The data folder's own path is taken by a plain
                                                           // file, so no store file can be placed inside it.
                                                           prefstest::WriteBytes(dir + "/not-a-folder", "x");
                                                           return dir + "/not-a-folder";
                                                         }},
                                           UnusablePlace{"DataFolderUnderAFile",
                                                         [](const std::string& dir) {
                                                           prefstest::WriteBytes(dir + "/file", "x");
                                                           // The folder does not exist and cannot be created,
                                                           // because its parent is a plain file.
                                                           return dir + "/file/varnok";
                                                         }},
                                           UnusablePlace{"StorePathIsAFolder",
                                                         [](const std::string& dir) {
                                                           // Here the data folder is usable and only the
                                                           // store's own file name is taken, by a folder that
                                                           // must not be moved aside as a broken store.
                                                           fs::create_directory(dir + "/prefs.sqlite3");
                                                           return dir;
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStore, AFileLockedByAnotherProcessRunsOnMemoryAndIsNotSetAside) {
  // Built with plain SQL so that the file stays in SQLite's default rollback-journal mode, where
  // an exclusive lock keeps readers out as well; in write-ahead mode they could still get in.
  prefstest::ExecOnFile(db_, std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL "
                                         "CHECK(type IN ('int','float','string')), value NOT NULL);"
                                         "INSERT INTO prefs VALUES('Coins', 'int', 40)"));
  {
    prefstest::FileLock lock(db_, /*exclusive=*/true);
    Prefs::Open(dir_);
    EXPECT_FALSE(Prefs::persistent());
    EXPECT_TRUE(Log::Contains("locked"));
    EXPECT_TRUE(Log::Contains("preferences are kept in memory only for this run"));
    Prefs::SetInt("Coins", 41);
    EXPECT_TRUE(Prefs::Save());
    // Closed while the lock is still held, so the 41 set in memory has no chance to reach the file
    // and the row must still say 40.
    Prefs::Close();
  }
  EXPECT_TRUE(FilesStartingWith("prefs.sqlite3.corrupt").empty());
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "Coins")->value, "40");
}

TEST_F(PrefsStore, InMemoryStoreStartsEmptyAndKeepsNothingAfterClose) {
  Prefs::Open(dir_);
  Prefs::SetInt("file_key", 1);
  // Replaces the open file store without an explicit Close; "file_key" is still pending at this
  // point and must be saved on the way out.
  Prefs::OpenInMemory();
  EXPECT_FALSE(Prefs::persistent());
  EXPECT_FALSE(Prefs::HasKey("file_key"));
  Prefs::SetInt("memory_key", 2);
  EXPECT_TRUE(Prefs::Save());
  EXPECT_FALSE(prefstest::ReadStoredRow(db_, "memory_key"));
  // Switching away from the file saved what it had pending.
  EXPECT_EQ(prefstest::ReadStoredRow(db_, "file_key")->value, "1");
}

}  // namespace
