#pragma once
// The player's money: one amount shared by all local players, loaded from the preference "M" on
// first use and saved after every change.
#include <string_view>

class RQ_Money {
public:
    static inline int value = 0;
    static inline bool isInit = false;
    static constexpr int kStart = 6000;  // when nothing is saved
    static constexpr const char* kPrefKey = "M";

    static int Count();
    // Adds, saves and announces the amount on player 1's popup; from is a free-text reason.
    static void Add(int amount, std::string_view from);
    // Subtracts and saves; there is no floor (callers that must not overdraw check Count).
    static void Minus(int amount, std::string_view where);
    // "+ 5 000 $" for 5000.
    static std::string AddedText(int amount);

private:
    static void Load();
    static void Save();
};
