// make_city: writes the city into the content folder, or checks that the committed
// content is what the generator writes.
//
//   make_city [--seed N] [--check] [CONTENT_DIR]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CityGen.h"
#include "platform/core/App.h"

// Exits with 0 when the city is written or up to date, or for --help, 1 when files differ or
// writing fails, and 2 for a bad option.
int main(int argc, char** argv) {
    uint32_t seed = citygen::kDefaultSeed;
    bool check = false;
    std::string dir = eng::App::ContentDir();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A --seed with nothing after it falls through to the usage branch, as does any unknown
        // option. That branch returns before any file is written.
        if (a == "--check") check = true;
        else if (a == "--seed" && i + 1 < argc) seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--help" || a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: make_city [--seed N] [--check] [CONTENT_DIR]\n");
            return a == "--help" ? 0 : 2;
        } else dir = a;
    }
    if (check) {
        std::vector<std::string> differ;
        // The comparison uses the given seed, so a city written with another --seed needs the same
        // one here.
        if (citygen::Check(dir, seed, &differ)) {
            std::printf("the city in %s is up to date\n", dir.c_str());
            return 0;
        }
        for (const std::string& f : differ) std::fprintf(stderr, "differs from the generator: %s\n", f.c_str());
        std::fprintf(stderr, "run make_city to write the city again\n");
        return 1;
    }
    std::string error;
    if (!citygen::WriteAll(dir, seed, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("the city is written to %s\n", dir.c_str());
    return 0;
}
