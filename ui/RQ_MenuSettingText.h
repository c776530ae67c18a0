#pragma once
// A choice-list widget: steps through its values (localization keys).
#include <string>
#include <vector>

#include "ui/RQ_MenuButton.h"

class RQ_MenuSettingText : public RQ_MenuButton {
public:
    std::vector<std::string> values;

    static void Describe(eng::Fields& f) {
        RQ_MenuButton::Describe(f);
        f.Add("values", &RQ_MenuSettingText::values);
    }
};
