#pragma once
// The preference store: string and integer values by key, kept in one SQLite file. Every write is
// its own transaction, so nothing waits for a flush. A file that cannot be read as a store is
// moved aside (never deleted, byte for byte) and a fresh store takes its place, so the game
// starts on defaults.
//
// Main thread only.
#include <string>
#include <string_view>

namespace eng {

class Prefs {
public:
    // Opens (or creates) the store file, creating its folder when missing. Closes any store that
    // was open. An existing store is first checked as a private copy, so SQLite never touches a
    // damaged one: a file that is not a readable store is renamed, exactly as it was, to path +
    // ".corrupt-YYYYmmdd-HHMMSS" (with its "-wal" and "-shm" companions), an error is logged and a
    // fresh store is created. Permission problems are not damage and nothing is moved for them: a
    // store that can be read but not written is read (every write is then logged as an error and
    // not kept); one that cannot be read leaves the game on defaults. Returns false, with an error
    // logged and no store open, when no store can be opened at path (an empty path, a folder that
    // is not writable, a file that cannot be read, a file another program holds locked, a bad file
    // that cannot be renamed).
    static bool Open(const std::string& path);
    // A fresh store in a new temporary folder, which Close removes.
    static void OpenTemporary();
    static void Close();
    static bool IsOpen();
    // The file of the open store; empty when none is open.
    static std::string Path();

    // A key that is missing or holds the other kind of value reads as def.
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetString(std::string_view key, std::string_view value);
    static int GetInt(std::string_view key, int def = 0);
    static void SetInt(std::string_view key, int value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Every write is already durable; kept for callers that save explicitly.
    static void Save();

    // $XDG_DATA_HOME/quorvane, or $HOME/.local/share/quorvane.
    static std::string DefaultDirectory();
    // The store file inside a data folder.
    static std::string FileIn(std::string_view directory);
};

}  // namespace eng
