/*
 * Checks the preference store against a real SQLite file: typed values, persistence, recovery from
 * bad files, file permissions and the default folder. Prefs is one static store shared by the
 * whole process, so each test gets a fresh temporary folder and TearDown closes the store before
 * that folder goes. The recovery tests follow one path: write or damage files at path_, open the
 * store with a LogCapture active, then compare what was moved aside with what was there before.
 * Permission tests make their checks in a child process, which reports through its exit code and
 * stderr.
 */
#include "platform/prefs/Prefs.h"

#include "platform/core/Log.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

// A file that cannot be opened reads as an empty string, so a match with non-empty bytes also
// proves that the file is there.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one statement on a separate connection and gives the first column of its first row.
std::string QueryOther(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // Stays the result when opening, preparing or stepping fails or no row comes back. The open
    // flags leave out SQLITE_OPEN_CREATE, so a wrong path fails instead of making a new database.
    std::string result = "<failed>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The column text belongs to the statement and was copied into result first. The statement
        // must go before the close, which SQLite refuses while one is open; finalizing null does
        // nothing.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = std::make_unique<eng::test::TempDir>("quorvane-prefs-test");
        dir_ = tmp_->str();
        path_ = dir_ + "/prefs.sqlite3";
    }
    void TearDown() override {
        Prefs::Close();
        tmp_.reset();
    }
    // Sorting fixes the order within one set: the store's name is a prefix of its companions'
    // names, so the store comes first, then "-shm", then "-wal". Tests rely on this for aside[0]
    // and aside.back().
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    std::unique_ptr<eng::test::TempDir> tmp_;
    std::string dir_, path_;
};

TEST_F(PrefsTest, StringsAndIntsRoundTrip) {
    Prefs::OpenTemporary();
    ASSERT_TRUE(Prefs::IsOpen());

    EXPECT_EQ(Prefs::GetString("Settings", "none"), "none");
    EXPECT_EQ(Prefs::GetInt("M", 6000), 6000);
    EXPECT_FALSE(Prefs::HasKey("M"));

    const std::string xml = "<Settings><User Lang=\"de\"/></Settings>";
    Prefs::SetString("Settings", xml);
    Prefs::SetInt("M", -250);
    Prefs::SetString("empty", "");
    Prefs::SetString("", "empty key");
    // The length 5 counts a, NUL, b and the two bytes C3 A9; without it the string would end at
    // the NUL after one character.
    const std::string binary("a\0b\xC3\xA9", 5);
    Prefs::SetString("binary", binary);
    EXPECT_EQ(Prefs::GetString("Settings"), xml);
    EXPECT_EQ(Prefs::GetInt("M"), -250);
    EXPECT_EQ(Prefs::GetString("empty", "def"), "");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    EXPECT_EQ(Prefs::GetString(""), "empty key");
    EXPECT_EQ(Prefs::GetString("binary"), binary);

    // The other kind reads as the default, as in the classic store.
    EXPECT_EQ(Prefs::GetString("M", "def"), "def");
    EXPECT_EQ(Prefs::GetInt("Settings", 7), 7);
    // Writing the other kind replaces both the value and its kind: GetInt then gives its default
    // 1, not 12 parsed from the text.
    Prefs::SetString("M", "12");
    EXPECT_EQ(Prefs::GetInt("M", 1), 1);
    EXPECT_EQ(Prefs::GetString("M"), "12");
    Prefs::SetInt("M", 2147483647);
    EXPECT_EQ(Prefs::GetInt("M"), 2147483647);

    Prefs::DeleteKey("M");
    EXPECT_FALSE(Prefs::HasKey("M"));
    EXPECT_TRUE(Prefs::HasKey("Settings"));
    Prefs::DeleteKey("never there");
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("Settings"));
    EXPECT_FALSE(Prefs::HasKey(""));
}

TEST_F(PrefsTest, PersistsAcrossCloseAndOpenInWalMode) {
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::Path(), path_);
    Prefs::SetString("CarSell", "Car1*Car2");
    Prefs::SetInt("M", 42);
    Prefs::Save();
    EXPECT_EQ(QueryOther(path_, "PRAGMA journal_mode"), "wal");
    // Written without waiting for Close: another connection sees it.
    EXPECT_EQ(QueryOther(path_, "SELECT value FROM prefs WHERE key = 'CarSell'"), "Car1*Car2");
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::Path(), "");

    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetString("CarSell"), "Car1*Car2");
    EXPECT_EQ(Prefs::GetInt("M"), 42);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsTest, CreatesMissingFolders) {
    const std::string nested = dir_ + "/a/b/prefs.sqlite3";
    ASSERT_TRUE(Prefs::Open(nested));
    Prefs::SetInt("k", 1);
    Prefs::Close();
    EXPECT_TRUE(fs::exists(nested));
}

TEST_F(PrefsTest, GarbageFileIsMovedAsideAndStoreStartsEmpty) {
    const std::string garbage = "this is not a database\x01\x02\x03 at all, just bytes";
    // Each temporary stream closes at the end of its statement, so the bytes are written out
    // before Open reads them.
    std::ofstream(path_, std::ios::binary) << garbage;
    std::ofstream(path_ + "-wal", std::ios::binary) << "stale log";

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_FALSE(Prefs::HasKey("Settings"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, path_));

    std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);  // the store file and its log
    EXPECT_EQ(ReadAll(aside[0]), garbage);
    EXPECT_EQ(ReadAll(aside[0].string() + "-wal"), "stale log");
    EXPECT_TRUE(log.Contains(aside[0].string()));

    // The fresh store works and keeps what is written.
    Prefs::SetInt("M", 5);
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetInt("M"), 5);

    // A second bad file (within the same second, as a rule) does not overwrite the first.
    Prefs::Close();
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << "second garbage file, long enough to matter";
    ASSERT_TRUE(Prefs::Open(path_));
    aside = AsideFiles();
    // Two files from the first round plus this store alone, which had no log beside it.
    ASSERT_EQ(aside.size(), 3u);
    // Compared by content, because which of the two sets sorts first is not settled here.
    std::vector<std::string> contents;
    for (const fs::path& p : aside) contents.push_back(ReadAll(p));
    EXPECT_EQ(std::count(contents.begin(), contents.end(), garbage), 1);
    EXPECT_EQ(std::count(contents.begin(), contents.end(), "second garbage file, long enough to matter"), 1);
}

TEST_F(PrefsTest, DamagedStoreIsMovedAside) {
    ASSERT_TRUE(Prefs::Open(path_));
    const std::string value(300, 'v');
    for (int i = 0; i < 300; ++i) Prefs::SetString("key" + std::to_string(i), value);
    // Closing merges the log into the file, so its size covers the 90,000 bytes of values (300
    // times 300).
    Prefs::Close();
    const auto size = fs::file_size(path_);
    // Above 8192 bytes, half the file is still more than 4096, which keeps the whole first page at
    // SQLite's default page size.
    ASSERT_GT(size, 8192u);
    fs::resize_file(path_, size / 2);  // a store cut short, with a valid header

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(Prefs::HasKey("key0"));
    ASSERT_EQ(AsideFiles().size(), 1u);
    EXPECT_EQ(fs::file_size(AsideFiles()[0]), size / 2);
}

TEST_F(PrefsTest, LogWithoutItsStoreFileIsKept) {
    // SQLite would drop a log that has no store pages beside it.
    for (bool emptyStore : {false, true}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (emptyStore) std::ofstream(path_, std::ios::binary).flush();
        std::ofstream(path_ + "-wal", std::ios::binary) << "orphan log";
        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        std::vector<fs::path> aside = AsideFiles();
        // With an empty store file both go aside; without one only the log does. In both cases the
        // log sorts last.
        ASSERT_EQ(aside.size(), emptyStore ? 2u : 1u);
        EXPECT_EQ(ReadAll(aside.back()), "orphan log");
        // The next round deletes the folder, so the store must be closed by then.
        Prefs::Close();
    }
}

TEST_F(PrefsTest, WrongSchemaIsMovedAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // A sound database, but its prefs table has the columns name and data instead of the key and
    // value that Prefs uses.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES ('M', 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    ASSERT_EQ(AsideFiles().size(), 1u);
    EXPECT_EQ(QueryOther(AsideFiles()[0].string(), "SELECT data FROM prefs"), "x");
    Prefs::SetString("M", "1");
    EXPECT_EQ(Prefs::GetString("M"), "1");
}

TEST_F(PrefsTest, WithoutStoreReadsGiveDefaultsAndWritesWarnOnce) {
    Prefs::Close();
    LogCapture log;
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetString("k", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("k", 3), 3);
    EXPECT_FALSE(Prefs::HasKey("k"));
    // Reads without a store stay silent; the four changes below share a single warning.
    EXPECT_EQ(log.Entries().size(), 0u);
    Prefs::SetString("k", "v");
    Prefs::SetInt("k", 1);
    Prefs::DeleteKey("k");
    Prefs::DeleteAll();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(Prefs::GetString("k", "d"), "d");

    // Opening a store and closing it again warns again on the next write.
    Prefs::OpenTemporary();
    Prefs::Close();
    Prefs::SetInt("k", 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
}

TEST_F(PrefsTest, TemporaryStoreIsRemovedAtClose) {
    Prefs::OpenTemporary();
    // Taken now because Path() is empty once the store is closed.
    const fs::path folder = fs::path(Prefs::Path()).parent_path();
    Prefs::SetInt("k", 1);
    EXPECT_TRUE(fs::exists(Prefs::Path()));
    Prefs::Close();
    EXPECT_FALSE(fs::exists(folder));

    Prefs::OpenTemporary();
    EXPECT_FALSE(Prefs::HasKey("k"));  // each temporary store starts fresh
}

// A store whose log holds committed data, left behind as a killed game leaves it (copied while
// open, so the log is not merged into the file): the three files and their bytes.
struct StoreFiles {
    std::string file, wal, shm;
    // The three files are read while the store is open and written back after Close, because Close
    // merges the log into the file. Checks use EXPECT, since a failed ASSERT returns without a
    // value and cannot stand in a function that has a result.
    static StoreFiles Make(const std::string& dir) {
        const std::string path = dir + "/prefs.sqlite3";
        const std::string value(300, 'v');
        EXPECT_TRUE(Prefs::Open(path));
        // Numbers 1000 to 1199 give every key the same length; 200 values of 300 bytes fill 60,000
        // bytes, enough pages for a damage case to hit one in the middle.
        for (int i = 0; i < 200; ++i) Prefs::SetString("key" + std::to_string(1000 + i), value);
        Prefs::Close();  // checkpointed into the file
        EXPECT_TRUE(Prefs::Open(path));
        Prefs::SetString("late", "in the log only");
        StoreFiles f{ReadAll(path), ReadAll(path + "-wal"), ReadAll(path + "-shm")};
        Prefs::Close();
        for (auto [suffix, bytes] : {std::pair<const char*, const std::string*>{"", &f.file}, {"-wal", &f.wal},
                                     {"-shm", &f.shm}})
            std::ofstream(path + suffix, std::ios::binary | std::ios::trunc) << *bytes;
        return f;
    }
};

// A damaged store goes aside with its log and index exactly as they were: SQLite never opens it,
// so it cannot merge the log into the damaged file and delete the log.
TEST_F(PrefsTest, ADamagedStoreGoesAsideByteForByteWithItsLog) {
    struct Case {
        const char* name;
        void (*damage)(std::string& file);
    };
    const Case cases[] = {
        {"a page of the file overwritten",
         [](std::string& f) {
             // More than 24,576 bytes, so page 5, which starts at offset 16,384, lies inside the
             // file. The 64 bytes overwritten are the start of that page.
             ASSERT_GT(f.size(), 6u * 4096);
             for (size_t i = 0; i < 64; ++i) f[4 * 4096 + i] = char(0xEE);  // page 5, not in the log
         }},
        {"the file cut below one page", [](std::string& f) { f.resize(1000); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        StoreFiles before = StoreFiles::Make(dir_);
        // 32 bytes are the log's own header. A frame adds a 24-byte header and one page, so a
        // single frame with a 4096-byte page gives 4152, above the limit of 4128.
        ASSERT_GT(before.wal.size(), 32u + 4096u) << "the log holds at least one frame";
        c.damage(before.file);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << before.file;

        LogCapture log;
        ASSERT_TRUE(Prefs::Open(path_)) << c.name;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.name;
        // The value lived only in the log, so finding it here would mean the old log had been
        // applied to the new store.
        EXPECT_FALSE(Prefs::HasKey("late")) << c.name;
        Prefs::Close();
        std::vector<fs::path> aside = AsideFiles();
        ASSERT_EQ(aside.size(), 3u) << c.name;
        EXPECT_TRUE(ReadAll(aside[0]) == before.file) << c.name;
        EXPECT_TRUE(ReadAll(aside[0].string() + "-wal") == before.wal) << c.name;
        EXPECT_TRUE(ReadAll(aside[0].string() + "-shm") == before.shm) << c.name;
    }
    // The same files undamaged are a good store: the late value is read from the log.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    StoreFiles::Make(dir_);
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_EQ(Prefs::GetString("late"), "in the log only");
    EXPECT_EQ(Prefs::GetString("key1000").size(), 300u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(AsideFiles().empty());
}

// Root reads and writes whatever the modes say: as root the permission cases run in a child
// process as the unprivileged user "nobody", after the folder is handed to it.
class PrefsPermissions : public PrefsTest {
protected:
    static constexpr uid_t kNobody = 65534;
    // When not root, the files already belong to the user who runs the tests and nothing changes.
    void Own(const std::string& p) {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0) << p;
        }
    }
    // Runs the body (false on a failed check, reported to stderr) as an unprivileged user.
    static void RunUnprivileged(bool (*body)(const std::string& dir), const std::string& dir) {
        // The body is a plain function pointer, so the lambdas passed in capture nothing and get
        // the folder as argument. Groups are dropped before the user id, since after setuid the
        // process may no longer change them. Exit code 0 is a pass, 1 a failed check, 2 a failed
        // change of user. _exit skips destructors, so the child does not delete the folder the
        // parent still uses.
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                    std::fprintf(stderr, "cannot become nobody\n");
                    _exit(2);
                }
                _exit(body(dir) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Callers write Check(...) && ok, with the check first, so later checks still run and report
    // after one has failed.
    static bool Check(bool ok, const char* what) {
        if (!ok) std::fprintf(stderr, "failed: %s\n", what);
        return ok;
    }
    // Every name in the folder, to see that nothing was moved or added.
    static std::vector<std::string> Names(const std::string& dir) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(PrefsPermissions, AStoreInAReadOnlyFolderIsReadAndEveryWriteReported) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetString("Settings", "<Settings/>");
    Prefs::SetInt("M", 7);
    Prefs::Close();
    // Ownership changes after Close, when the store is done writing, and before the mode is set,
    // whose owner bits then apply to the child's user.
    Own(dir_);
    for (const std::string& n : Names(dir_)) Own(dir_ + "/" + n);
    const std::string bytes = ReadAll(path_);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    RunUnprivileged(
        [](const std::string& dir) {
            const std::string path = dir + "/prefs.sqlite3";
            const std::vector<std::string> names = Names(dir);
            LogCapture log;
            bool ok = Check(Prefs::Open(path), "the store opens");
            ok = Check(Prefs::GetString("Settings") == "<Settings/>" && Prefs::GetInt("M") == 7, "its values read") && ok;
            ok = Check(log.Count(LogLevel::Error) == 1 && log.Contains(LogLevel::Error, "cannot be written"),
                       "one error says it cannot be written") && ok;
            Prefs::SetString("Settings", "<Changed/>");
            Prefs::SetInt("M", 8);
            Prefs::DeleteKey("M");
            // One error from opening plus three failed changes (two sets and a delete) makes 4;
            // unlike a closed store, which warns once, this one reports each.
            ok = Check(log.Count(LogLevel::Error) == 4, "every failed write is reported") && ok;
            ok = Check(log.Contains(LogLevel::Error, "cannot write \"Settings\""), "the write names its key") && ok;
            Prefs::Close();
            ok = Check(Names(dir) == names, "nothing is moved aside or added") && ok;
            return ok;
        },
        dir_);
    // Without write permission on the folder an ordinary user could not delete its files at
    // teardown.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(ReadAll(path_), bytes);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsPermissions, AStoreThatCannotBeReadIsLeftWhereItIs) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetString("Settings", "<Settings/>");
    Prefs::Close();
    Own(dir_);
    for (const std::string& n : Names(dir_)) Own(dir_ + "/" + n);
    const std::string bytes = ReadAll(path_);
    fs::permissions(path_, fs::perms::none);
    RunUnprivileged(
        [](const std::string& dir) {
            const std::string path = dir + "/prefs.sqlite3";
            const std::vector<std::string> names = Names(dir);
            LogCapture log;
            // Unreadable is not treated as damaged: Open fails instead of moving the file aside
            // and starting empty.
            bool ok = Check(!Prefs::Open(path), "the store does not open");
            ok = Check(log.Count(LogLevel::Error) == 1 && log.Contains(LogLevel::Error, "cannot read " + path),
                       "one error says it cannot be read") && ok;
            ok = Check(Names(dir) == names, "nothing is moved aside or added") && ok;
            return ok;
        },
        dir_);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(path_), bytes);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsTest, DefaultDirectoryFollowsXdgDataHome) {
    const char* oldXdg = getenv("XDG_DATA_HOME");
    const char* oldHome = getenv("HOME");
    // Copied because setenv may invalidate what getenv returned; below, the old pointers only tell
    // whether a variable was set at all.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Prefs::DefaultDirectory(), "/data/xdg/quorvane");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::DefaultDirectory(), "/home/player/.local/share/quorvane");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Prefs::DefaultDirectory(), "/home/player/.local/share/quorvane");
    EXPECT_EQ(Prefs::FileIn("/data/xdg/quorvane"), "/data/xdg/quorvane/prefs.sqlite3");

    // Reached even after a failed check, because EXPECT does not leave the test. A variable that
    // was unset is unset again rather than left empty.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace eng
