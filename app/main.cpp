// quorvane: the game's executable.
#include <cstdio>

#include "app/Runner.h"
#include "platform/core/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    quorvane::Options o = quorvane::ParseOptions(args);
    // Checked before --help, so a bad command line exits with 2 even when help was asked for; a
    // failed run exits with 1.
    if (!o.error.empty()) {
        std::fprintf(stderr, "quorvane: %s\n%s", o.error.c_str(), quorvane::UsageText().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(quorvane::UsageText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s %s\n", eng::App::ProductName().c_str(), eng::App::Version().c_str());
        return 0;
    }
    quorvane::RunSummary s = quorvane::Run(o);
    // A headless run that failed before its first frame prints no summary; one that only missed a
    // screenshot prints both summary and failure.
    if (o.headless && (s.frames > 0 || s.failure.empty())) std::fputs(s.Text().c_str(), stdout);
    if (!s.failure.empty()) {
        std::fprintf(stderr, "quorvane: %s\n", s.failure.c_str());
        return 1;
    }
    return 0;
}
