#pragma once
// Sets a locale whose decimal separator is a comma for the C library and for C++ streams while it
// lives, and restores the previous ones. When the system has no such locale installed it builds
// one from the system's locale sources into a private folder; Active() says whether it worked.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace eng::test {

class CommaLocale {
public:
    CommaLocale() : previousC_(std::setlocale(LC_ALL, nullptr)) {
        if (!TrySet()) {
            // Not installed: build one from the system's locale sources into a private folder.
            localeDir_ = std::make_unique<test::TempDir>("quorvane-locales");
            const std::string dir = localeDir_->str();
            std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0 || std::filesystem::exists(dir + "/de_DE.UTF-8")) {
                setenv("LOCPATH", dir.c_str(), 1);
                TrySet();
                unsetenv("LOCPATH");
            }
        }
        if (!active_) std::setlocale(LC_ALL, previousC_.c_str());
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, previousC_.c_str());
        std::locale::global(previousCpp_);
    }
    bool Active() const { return active_; }

private:
    bool TrySet() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                try {
                    previousCpp_ = std::locale::global(std::locale(name));
                } catch (const std::runtime_error&) {
                }
                char buf[16];
                std::snprintf(buf, sizeof buf, "%g", 0.5);
                active_ = std::string(buf) == "0,5";
                if (active_) return true;
            }
        }
        return false;
    }
    std::string previousC_;
    std::locale previousCpp_ = std::locale();
    bool active_ = false;
    std::unique_ptr<test::TempDir> localeDir_;  // the built locale, when the system has none
};

}  // namespace eng::test
