// The preference store on one SQLite file: opening and checking it, moving a damaged file aside,
// and every read and write as a statement of its own.
#include "platform/prefs/Prefs.h"

#include "platform/core/Log.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace eng {
namespace {

enum Kind : int { kString = 0, kInt = 1 };

struct Store {
    sqlite3* db = nullptr;
    std::string path;
    std::string tempDir;  // removed at Close when the store is temporary
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    bool warnedClosed = false;
    bool readOnly = false;  // read from a private copy: the real store cannot be written
};

Store& S() {
    static Store store;
    return store;
}

// Why opening a file as a store failed.
struct OpenFailure {
    int code = SQLITE_OK;
    std::string why;
};

const char* Ptr(std::string_view s) { return s.empty() ? "" : s.data(); }

void FinalizeAll(Store& s) {
    for (sqlite3_stmt** st : {&s.get, &s.set, &s.del, &s.delAll}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

void CloseDb(Store& s) {
    FinalizeAll(s);
    if (s.db) sqlite3_close_v2(s.db);
    s.db = nullptr;
}

// Runs a statement that returns at most one row and gives that row's first column as text.
bool QueryText(sqlite3* db, const char* sql, std::string& result, OpenFailure& fail) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            result = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            result.clear();
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        fail.code = rc;
        fail.why = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

bool Exec(sqlite3* db, const char* sql, OpenFailure& fail) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fail.code = rc;
        fail.why = sqlite3_errmsg(db);
    }
    return rc == SQLITE_OK;
}

// The table must be exactly (key TEXT PRIMARY KEY, kind INTEGER, value).
bool SchemaMatches(sqlite3* db, OpenFailure& fail) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        fail.code = rc;
        fail.why = sqlite3_errmsg(db);
        return false;
    }
    struct Column {
        const char* name;
        const char* type;  // nullptr: any
        bool key;
    };
    const Column expected[] = {{"key", "TEXT", true}, {"kind", "INTEGER", false}, {"value", nullptr, false}};
    int n = 0;
    bool ok = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (n >= 3) {
            ok = false;
            break;
        }
        const Column& c = expected[n++];
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(st, col);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        if (sqlite3_stricmp(text(1).c_str(), c.name) != 0) ok = false;
        if (c.type && sqlite3_stricmp(text(2).c_str(), c.type) != 0) ok = false;
        if ((sqlite3_column_int(st, 5) == 1) != c.key) ok = false;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail.code = rc;
        fail.why = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    if (!ok || n != 3) {
        fail.code = SQLITE_SCHEMA;
        fail.why = "the table \"prefs\" has the wrong columns";
        return false;
    }
    return true;
}

bool Prepare(Store& s, OpenFailure& fail) {
    struct {
        sqlite3_stmt** st;
        const char* sql;
    } const list[] = {
        {&s.get, "SELECT kind, value FROM prefs WHERE key = ?1"},
        {&s.set,
         "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&s.del, "DELETE FROM prefs WHERE key = ?1"},
        {&s.delAll, "DELETE FROM prefs"},
    };
    for (const auto& e : list) {
        int rc = sqlite3_prepare_v3(s.db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.st, nullptr);
        if (rc != SQLITE_OK) {
            fail.code = rc;
            fail.why = sqlite3_errmsg(s.db);
            return false;
        }
    }
    return true;
}

// Opens path as the store into s; on failure leaves s closed.
bool OpenDb(Store& s, const std::string& path, OpenFailure& fail) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        fail.code = rc;
        fail.why = s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc);
        CloseDb(s);
        return false;
    }
    sqlite3_extended_result_codes(s.db, 0);
    sqlite3_busy_timeout(s.db, 2000);
    std::string text;
    bool ok = QueryText(s.db, "PRAGMA journal_mode = WAL", text, fail);
    if (ok && text != "wal") Log::Warning("Preferences: " + path + " cannot use a write-ahead log; using " + text);
    ok = ok && Exec(s.db, "PRAGMA synchronous = NORMAL", fail) && QueryText(s.db, "PRAGMA quick_check", text, fail);
    if (ok && text != "ok") {
        fail.code = SQLITE_CORRUPT;
        fail.why = "integrity check failed: " + text;
        ok = false;
    }
    if (ok) ok = QueryText(s.db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                           text, fail);
    if (ok && text == "0") {
        ok = QueryText(s.db, "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'", text, fail);
        if (ok && text != "0") {
            fail.code = SQLITE_SCHEMA;
            fail.why = "the file holds other tables but no \"prefs\" table";
            ok = false;
        }
        if (ok)
            ok = Exec(s.db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                      fail);
    } else if (ok) {
        ok = SchemaMatches(s.db, fail);
    }
    if (ok) ok = Prepare(s, fail);
    if (!ok) {
        CloseDb(s);
        return false;
    }
    s.path = path;
    s.warnedClosed = false;
    return true;
}

std::string TimeStamp() {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &t);
    return buf;
}

bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames the store file and its companions aside; gives the new name of the store file.
bool MoveAside(const std::string& path, std::string& aside, std::string& why) {
    const std::string base = path + ".corrupt-" + TimeStamp();
    aside = base;
    for (int i = 2; Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-shm"); ++i)
        aside = base + "-" + std::to_string(i);
    // The store file first: a log left behind without it is moved on the next start.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (!Exists(path + suffix)) continue;
        std::error_code ec;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            why = "cannot rename " + path + suffix + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Looks at an existing file before SQLite does: SQLite treats a store file shorter than one page
// as empty and deletes the log beside it, which must not happen to a file that is moved aside.
bool LooksLikeStore(const std::string& path, std::string& why) {
    std::error_code ec;
    const bool haveLog = fs::file_size(path + "-wal", ec) > 0 && !ec;
    if (!Exists(path) || (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)) {
        if (haveLog) {
            why = "a log without its store file";
            return false;
        }
        return true;
    }
    if (!fs::is_regular_file(path, ec)) return true;  // SQLite reports what is wrong
    static const char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return true;  // unreadable: SQLite reports it
    in.read(header, sizeof header);
    if (in.gcount() != sizeof header || std::memcmp(header, kHeader, sizeof header) != 0) {
        why = "file is not a database";
        return false;
    }
    // SQLite writes whole pages: a file that is not a whole number of pages was cut short (the
    // page size is the big-endian 16-bit value at offset 16, 1 meaning 65536).
    unsigned char size[2] = {};
    in.read(reinterpret_cast<char*>(size), 2);
    const uint32_t page = in.gcount() == 2 ? (size[0] << 8 | size[1]) : 0;
    const uint32_t pageSize = page == 1 ? 65536 : page;
    const auto length = fs::file_size(path, ec);
    if (!ec && (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || length % pageSize != 0)) {
        why = "the file is cut short (" + std::to_string(length) + " bytes, not whole pages)";
        return false;
    }
    return true;
}

bool Denied(const std::string& p, int mode) {
    if (access(p.c_str(), mode) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

std::string Folder(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Permission problems are not damage: such a store is read when it can be, never moved aside.
bool CannotRead(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        if (Exists(path + suffix) && Denied(path + suffix, R_OK)) return true;
    return false;
}
bool CannotWrite(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        if (Exists(path + suffix) && Denied(path + suffix, W_OK)) return true;
    return Denied(Folder(path), W_OK | X_OK);
}

// A byte copy of the store file and its companions in a private folder. SQLite first opens the
// copy: the real files are touched only once they are known to be a store, so a damaged one is
// moved aside exactly as it was (opening it would merge its log into it and delete the log).
struct Snapshot {
    std::string dir;   // empty when no copy was made
    std::string file;  // the copied store file
    ~Snapshot() { Drop(); }
    void Drop() {
        if (dir.empty()) return;
        std::error_code ec;
        fs::remove_all(dir, ec);
        dir.clear();
    }
    std::string Release() {
        std::string d = dir;
        dir.clear();
        return d;
    }
    bool Take(const std::string& path, std::string& why) {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "quorvane-prefs-check-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            why = "cannot create a folder in " + base.string();
            return false;
        }
        dir = pattern;
        file = (fs::path(dir) / "prefs.sqlite3").string();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (!Exists(path + suffix)) continue;
            fs::copy_file(path + suffix, file + suffix, ec);
            if (ec) {
                why = "cannot copy " + path + suffix + ": " + ec.message();
                Drop();
                return false;
            }
        }
        return true;
    }
};

bool IsLockFailure(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }

// A write with the store open, or a warning (once until a store opens) without one. A store that
// is only read reports every write it cannot keep.
bool CanWrite(std::string_view what) {
    Store& s = S();
    if (s.db && s.readOnly) {
        Log::Error("Preferences: cannot " + std::string(what) + ": " + s.path + " cannot be written");
        return false;
    }
    if (s.db) return true;
    if (!s.warnedClosed) {
        s.warnedClosed = true;
        Log::Warning("Preferences: no store is open; changes are not saved");
    }
    return false;
}

void StepWrite(sqlite3_stmt* st, std::string_view what) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE)
        Log::Error("Preferences: cannot " + std::string(what) + ": " + sqlite3_errmsg(S().db));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// Looks a key up; gives false when it is missing. Leaves the statement on the row: call
// sqlite3_reset after reading.
bool Find(std::string_view key) {
    Store& s = S();
    if (!s.db) return false;
    sqlite3_bind_text(s.get, 1, Ptr(key), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s.get);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE)
        Log::Error("Preferences: cannot read \"" + std::string(key) + "\": " + sqlite3_errmsg(s.db));
    sqlite3_reset(s.get);
    return false;
}

}  // namespace

bool Prefs::Open(const std::string& path) {
    Close();
    Store& s = S();
    if (path.empty()) {
        Log::Error("Preferences: no store file given; running on defaults, changes are not saved");
        return false;
    }
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    const bool existed = Exists(path) || Exists(path + "-wal");
    if (existed && CannotRead(path)) {
        Log::Error("Preferences: cannot read " + path + " (permission denied); running on defaults, changes are not "
                   "saved");
        return false;
    }
    OpenFailure fail;
    bool damaged = !LooksLikeStore(path, fail.why);
    if (damaged) fail.code = SQLITE_NOTADB;

    // An existing store is first opened as a copy; only a good one is opened where it is.
    Snapshot snap;
    if (!damaged && existed && fs::is_regular_file(path, ec)) {
        std::string why;
        if (!snap.Take(path, why)) {
            Log::Warning("Preferences: cannot check a copy of " + path + " first (" + why + ")");
        } else {
            Store probe;
            if (OpenDb(probe, snap.file, fail)) CloseDb(probe);
            else damaged = !IsLockFailure(fail.code);
        }
    }
    if (!damaged) {
        if (OpenDb(s, path, fail)) return true;
        if (IsLockFailure(fail.code)) {
            Log::Error("Preferences: " + path + " is in use by another program (" + fail.why +
                       "); running on defaults, changes are not saved");
            return false;
        }
        if (existed && CannotWrite(path)) {
            // A store that cannot be written is read from the copy; every write is reported.
            OpenFailure copyFail;
            if (!snap.dir.empty() && OpenDb(s, snap.file, copyFail)) {
                s.readOnly = true;
                s.path = path;
                s.tempDir = snap.Release();
                Log::Error("Preferences: " + path + " cannot be written (" + fail.why +
                           "); reading it, changes are not saved");
                return true;
            }
            Log::Error("Preferences: " + path + " cannot be written (" + fail.why +
                       "); running on defaults, changes are not saved");
            return false;
        }
        if (!existed) {
            Log::Error("Preferences: cannot create " + path + " (" + fail.why +
                       "); running on defaults, changes are not saved");
            return false;
        }
    }
    snap.Drop();
    std::string aside, why;
    if (!MoveAside(path, aside, why)) {
        Log::Error("Preferences: " + path + " is unreadable (" + fail.why + ") and cannot be moved aside (" +
                   why + "); running on defaults, changes are not saved");
        return false;
    }
    Log::Error("Preferences: " + path + " is unreadable (" + fail.why + "); moved it to " + aside +
               " and started on defaults");
    OpenFailure again;
    if (OpenDb(s, path, again)) return true;
    Log::Error("Preferences: cannot create " + path + " (" + again.why +
               "); running on defaults, changes are not saved");
    return false;
}

void Prefs::OpenTemporary() {
    Close();
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "quorvane-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        Log::Error("Preferences: cannot create a temporary folder in " + base.string());
        return;
    }
    if (Open(FileIn(pattern))) {
        S().tempDir = pattern;
    } else {
        fs::remove_all(pattern, ec);
    }
}

void Prefs::Close() {
    Store& s = S();
    CloseDb(s);
    s.path.clear();
    s.readOnly = false;
    if (!s.tempDir.empty()) {
        std::error_code ec;
        fs::remove_all(s.tempDir, ec);
        s.tempDir.clear();
    }
}

bool Prefs::IsOpen() { return S().db != nullptr; }

std::string Prefs::Path() { return S().path; }

std::string Prefs::GetString(std::string_view key, std::string_view def) {
    if (!Find(key)) return std::string(def);
    sqlite3_stmt* st = S().get;
    std::string value(def);
    if (sqlite3_column_int(st, 0) == kString) {
        const unsigned char* t = sqlite3_column_text(st, 1);
        value.assign(t ? reinterpret_cast<const char*>(t) : "", size_t(sqlite3_column_bytes(st, 1)));
    }
    sqlite3_reset(st);
    return value;
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    if (!CanWrite("write \"" + std::string(key) + "\"")) return;
    sqlite3_stmt* st = S().set;
    sqlite3_bind_text(st, 1, Ptr(key), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, kString);
    sqlite3_bind_text(st, 3, Ptr(value), int(value.size()), SQLITE_TRANSIENT);
    StepWrite(st, "write \"" + std::string(key) + "\"");
}

int Prefs::GetInt(std::string_view key, int def) {
    if (!Find(key)) return def;
    sqlite3_stmt* st = S().get;
    int value = def;
    if (sqlite3_column_int(st, 0) == kInt) {
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        if (v >= INT_MIN && v <= INT_MAX) value = int(v);
    }
    sqlite3_reset(st);
    return value;
}

void Prefs::SetInt(std::string_view key, int value) {
    if (!CanWrite("write \"" + std::string(key) + "\"")) return;
    sqlite3_stmt* st = S().set;
    sqlite3_bind_text(st, 1, Ptr(key), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, kInt);
    sqlite3_bind_int64(st, 3, value);
    StepWrite(st, "write \"" + std::string(key) + "\"");
}

bool Prefs::HasKey(std::string_view key) {
    if (!Find(key)) return false;
    sqlite3_reset(S().get);
    return true;
}

void Prefs::DeleteKey(std::string_view key) {
    if (!CanWrite("delete \"" + std::string(key) + "\"")) return;
    sqlite3_stmt* st = S().del;
    sqlite3_bind_text(st, 1, Ptr(key), int(key.size()), SQLITE_TRANSIENT);
    StepWrite(st, "delete \"" + std::string(key) + "\"");
}

void Prefs::DeleteAll() {
    if (!CanWrite("delete all keys")) return;
    StepWrite(S().delAll, "delete all keys");
}

void Prefs::Save() {}

}  // namespace eng
