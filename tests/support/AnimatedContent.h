#pragma once
// A world with the animation pass for tests of animated content templates: clones a template
// (checking that it loads cleanly) and runs the game clock by seconds.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/AnimationModule.h"
#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "support/TestWorld.h"

namespace eng::test {

class AnimatedContent {
public:
    AnimatedContent() { tw.engine().AddModule(&anim_); }
    ~AnimatedContent() { tw.engine().RemoveModule(&anim_); }
    // A clone of the content template; the template loads without errors.
    SceneObject* Clone(const char* name) {
        LogCapture log;
        SceneObject* t = Content::Template(tw.world(), name);
        EXPECT_TRUE(t) << name;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << name;
        return t ? tw.world().Clone(t) : nullptr;
    }
    // Frames of 1/60 s for that long.
    void Seconds(float s) { tw.Step(int(std::lround(s * 60)), 1.0f / 60); }
    TestWorld tw;

private:
    AnimationModule anim_;
};

}  // namespace eng::test
