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
        tmp_.reset();
    }
    void Write(const std::string& name, const std::string& xml) {
        std::ofstream(dir_ / "physicmaterials" / (name + ".xml")) << xml;
    }
    std::string saved_;
    std::unique_ptr<test::TempDir> tmp_;
    std::filesystem::path dir_;
};

TEST_F(PhysicMaterialAssets, LoadsOnceAndSharesTheInstance) {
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
    LogCapture log;
    auto ice = Assets::Get<PhysicMaterial>("Ice");
    ASSERT_NE(ice, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "field \"dynamicFriction\": bad value \"slippery\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "field \"bounceCombine\": bad value \"Sideways\""));
    std::string err;
    EXPECT_EQ(Assets::Get<PhysicMaterial>("Nothing", &err), nullptr);
    EXPECT_NE(err.find("no physic material file"), std::string::npos) << err;
    EXPECT_EQ(Assets::Get<PhysicMaterial>("../physicmaterials/Ice", &err), nullptr);
    EXPECT_NE(err.find("path"), std::string::npos) << err;
}

}  // namespace
