// The water plane sets the height below which a body has fallen out of the world, and takes it
// away again when it goes.
#include <gtest/gtest.h>

#include "frame/RQ_WaterSettings.h"
#include "support/TestWorld.h"

TEST(RQ_WaterSettings, ThePlanesWorldHeightSetsTheFallHeightUntilThePlaneGoes) {
    eng::test::TestWorld tw;
    ASSERT_EQ(RQ_WaterSettings::fallDown, -22);
    eng::SceneObject* edges = tw.world().CreateObject("Edges");
    edges->transform()->SetPosition({0, 1, 0});
    eng::SceneObject* water = tw.world().CreateObject("Water", edges->transform());
    water->transform()->SetLocalPosition({150, -1.5f, 0});
    auto* w = water->AddComponent<RQ_WaterSettings>();
    EXPECT_EQ(RQ_WaterSettings::me.get(), w);
    EXPECT_FLOAT_EQ(RQ_WaterSettings::y, -0.5f);
    EXPECT_FLOAT_EQ(RQ_WaterSettings::fallDown, -2.5f);
    tw.world().Destroy(water);
    tw.Step();
    EXPECT_EQ(RQ_WaterSettings::me.get(), nullptr);
    EXPECT_EQ(RQ_WaterSettings::y, -20);
    EXPECT_EQ(RQ_WaterSettings::fallDown, -22);
}
