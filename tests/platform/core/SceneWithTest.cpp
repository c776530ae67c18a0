// A scene that plays in another one: the other scene loads first, into the same scene id; a
// missing one is reported and the scene itself still loads.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

using namespace eng;

TEST(SceneWith, TheSceneItPlaysInLoadsFirst) {
    test::TestWorld tw;
    Layers::Load(App::ContentDir() + "/layers.xml");
    LogCapture log;
    std::vector<SceneObject*> own = Content::LoadSceneText(
        tw.world(), "<scene with=\"TestGround\"><object name=\"Mine\"/></scene>", "Test", 3);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->name, "Mine");
    const std::vector<SceneObject*> roots = tw.world().RootObjects();
    ASSERT_GT(roots.size(), 1u);
    // The other scene's objects came first and belong to the same scene.
    EXPECT_EQ(roots.back(), own[0]);
    for (SceneObject* r : roots) EXPECT_EQ(r->SceneId(), 3);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST(SceneWith, AMissingSceneIsReportedAndTheRestLoads) {
    test::TestWorld tw;
    LogCapture log;
    std::vector<SceneObject*> own =
        Content::LoadSceneText(tw.world(), "<scene with=\"NoSuchPlace\"><object name=\"Mine\"/></scene>", "Test", 1);
    EXPECT_EQ(own.size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchPlace"));
}
