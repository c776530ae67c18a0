// Physic materials named in content load once and are shared; bad values are reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/App.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "support/TempDir.h"

using namespace eng;

namespace {

// Runs each test against a content folder of its own, so materials come from XML the test has just
// written and not from the real content. Write puts a file in the physicmaterials subfolder, and
// Assets::Get then loads it by its bare name. The content directory and the asset cache outlive a
// single test, so SetUp and TearDown clear the cache and swap the directory in and back out.
class PhysicMaterialAssets : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = App::ContentDir();
        tmp_ = std::make_unique<test::TempDir>("quorvane-physmat-test");
        dir_ = tmp_->path();
        std::filesystem::create_directories(dir_ / "physicmaterials");
        App::SetContentDir(dir_.string());
        Assets::Clear();
    }
    void TearDown() override {
        Assets::Clear();
        App::SetContentDir(saved_);
        // Released last, once the content directory no longer points into it.
        tmp_.reset();
    }
    void Write(const std::string& name, const std::string& xml) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a test loads it.
        std::ofstream(dir_ / "physicmaterials" / (name + ".xml")) << xml;
    }
    std::string saved_;
    std::unique_ptr<test::TempDir> tmp_;
    std::filesystem::path dir_;
};

TEST_F(PhysicMaterialAssets, LoadsOnceAndSharesTheInstance) {
    // The decimal comma in "0,5" is deliberate: it must read as 0.5, just as a point would.
    Write("Mud", R"(<PhysicMaterial dynamicFriction="0.4" staticFriction="0,5" bounciness="0.1" frictionCombine="Minimum"/>)");
    auto a = Assets::Get<PhysicMaterial>("Mud");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->dynamicFriction, 0.4f);
    EXPECT_FLOAT_EQ(a->staticFriction, 0.5f);
    EXPECT_FLOAT_EQ(a->bounciness, 0.1f);
    EXPECT_EQ(a->frictionCombine, CombineMode::Minimum);
    EXPECT_EQ(Assets::Get<PhysicMaterial>("Mud"), a);  // the key surface data is found by
}

TEST_F(PhysicMaterialAssets, BadValuesAreReportedMissingFilesAndPathsRefused) {
    Write("Ice", R"(<PhysicMaterial dynamicFriction="slippery" bounceCombine="Sideways"/>)");
    // Capturing has to start before the load, since the errors are logged while the file is read.
    LogCapture log;
    auto ice = Assets::Get<PhysicMaterial>("Ice");
    ASSERT_NE(ice, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "field \"dynamicFriction\": bad value \"slippery\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "field \"bounceCombine\": bad value \"Sideways\""));
    std::string err;
    EXPECT_EQ(Assets::Get<PhysicMaterial>("Nothing", &err), nullptr);
    EXPECT_NE(err.find("no physic material file"), std::string::npos) << err;
    // This path leads back to the Ice.xml written above, so a null result shows the name itself
    // was refused, not that a file was missing.
    EXPECT_EQ(Assets::Get<PhysicMaterial>("../physicmaterials/Ice", &err), nullptr);
    EXPECT_NE(err.find("path"), std::string::npos) << err;
}

// Values the simulation cannot use and a file that is no physic material are reported naming the
// file and the field; the material still exists (colliders share it) with the default values.
TEST_F(PhysicMaterialAssets, OutOfRangeValuesAndAWrongRootTakeTheDefaults) {
    struct Case {
        const char* xml;
        const char* message;
        float dynamicFriction, staticFriction, bounciness;
    };
    // Only the bad field falls back: in the first row -0.7 becomes 0.6 while the valid 0.8 stays.
    // A wrong root discards every value, so -3 and 9 are never judged.
    const Case cases[] = {
        {R"(<PhysicMaterial dynamicFriction="-0.7" staticFriction="0.8"/>)",
         "field \"dynamicFriction\": -0.7 is not at least 0; using 0.6", 0.6f, 0.8f, 0},
        {R"(<PhysicMaterial staticFriction="-1" bounciness="0.2"/>)",
         "field \"staticFriction\": -1 is not at least 0; using 0.6", 0.6f, 0.6f, 0.2f},
        {R"(<PhysicMaterial bounciness="-0.5"/>)", "field \"bounciness\": -0.5 is not from 0 to 1; using 0", 0.6f, 0.6f,
         0},
        {R"(<PhysicMaterial bounciness="2"/>)", "field \"bounciness\": 2 is not from 0 to 1; using 0", 0.6f, 0.6f, 0},
        {R"(<Material dynamicFriction="-3" bounciness="9"/>)",
         "the root element is <Material>, not <PhysicMaterial>; using the default friction and bounciness", 0.6f, 0.6f,
         0},
    };
    for (const Case& c : cases) {
        // Every case reuses the name Odd; without this, the second case would get the first one's
        // cached material.
        Assets::Clear();
        Write("Odd", c.xml);
        LogCapture log;
        auto m = Assets::Get<PhysicMaterial>("Odd");
        ASSERT_NE(m, nullptr) << c.xml;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "physicmaterials/Odd.xml: " + std::string(c.message)))
            << c.xml;
        // Exactly one error also proves that the wrong root's out-of-range fields add no messages
        // of their own.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.xml;
        EXPECT_FLOAT_EQ(m->dynamicFriction, c.dynamicFriction) << c.xml;
        EXPECT_FLOAT_EQ(m->staticFriction, c.staticFriction) << c.xml;
        EXPECT_FLOAT_EQ(m->bounciness, c.bounciness) << c.xml;
    }
}

}  // namespace
