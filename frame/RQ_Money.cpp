/*
 * Keeps one running balance: Add and Minus load it if needed, change it within the int range, then
 * save it, which also refreshes the menu if one exists.
 */
#include "frame/RQ_Money.h"

#include <algorithm>
#include <limits>
#include <string>

#include "library/RQ_Zelqa_Help.h"
#include "platform/prefs/Prefs.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "ui/RQ_MenuEsc.h"

void RQ_Money::Load() {
    if (isInit) return;
    isInit = true;
    // A stored balance of 0 stays 0, since the key's presence and not the amount decides about
    // kStart.
    value = eng::Prefs::HasKey(kPrefKey) ? RQ_Zelqa_Help::ToIntFafe(eng::Prefs::GetString(kPrefKey, "")) : kStart;
}

void RQ_Money::Save() {
    eng::Prefs::SetString(kPrefKey, std::to_string(value));
    if (RQ_MenuEsc* m = RQ_MenuEsc::me.get()) m->UpMoneyCount();
}

int RQ_Money::Count() {
    Load();
    return value;
}

std::string RQ_Money::AddedText(int amount) {
    return "+ " + RQ_Zelqa_Help::SeparateByStep(std::to_string(amount), 3, " ", true) + " $";
}

namespace {
// Money never wraps around: a sum beyond the integer range stops at its end.
int Saturated(long long v) {
    return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

void RQ_Money::Add(int amount, std::string_view) {
    Load();
    // Summed in long long, as an int sum could overflow before Saturated sees it: 2147483647 + 1
    // stays 2147483647.
    value = Saturated((long long)value + amount);
    Save();
    if (RQ_InputControl* in = RQ_SplitScreen::GetUserInputByIndex(0)) in->ShowPopup(AddedText(amount), 2);
}

void RQ_Money::Minus(int amount, std::string_view) {
    Load();
    value = Saturated((long long)value - amount);
    Save();
}
