// scripts/deps against stand-ins for the package tools: an install that another program's lock
// holds up is waited for, not failed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempDir.h"

namespace {

void Script(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

TEST(DepsScript, WaitsForThePackageLockInsteadOfFailing) {
    eng::test::TempDir dir("quorvane-deps-test");
    const std::string bin = dir.str() + "/bin", log = dir.str() + "/apt.log";
    std::filesystem::create_directories(bin);
    // Every package reads as missing; apt-get fails on the held lock unless told to wait for it.
    Script(bin + "/dpkg-query", "echo 'deinstall ok config-files'\n");
    Script(bin + "/sudo", "exec \"$@\"\n");
    Script(bin + "/apt-get",
           "echo \"$*\" >> '" + log + "'\n"
           "case \" $* \" in *' DPkg::Lock::Timeout='*) exit 0;; esac\n"
           "echo 'E: Could not get lock /var/lib/dpkg/lock-frontend' >&2\nexit 100\n");
    const std::string cmd = "PATH='" + bin + "':\"$PATH\" bash '" + std::string(QV_SOURCE_DIR) +
                            "/scripts/deps' >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    std::ifstream in(log);
    const std::string calls{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(calls.find("DPkg::Lock::Timeout=600 update"), std::string::npos) << calls;
    EXPECT_NE(calls.find("DPkg::Lock::Timeout=600 install"), std::string::npos) << calls;
}

}  // namespace
