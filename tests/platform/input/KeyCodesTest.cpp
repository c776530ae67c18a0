/*
 * Pins the numeric key codes to fixed values, so a change to the code table or the SDL mapping
 * shows up as a failure. The first two tests go from code to name and back through KeyCodes, first
 * for chosen anchors and then over the whole range. The last test sends SDL key and button numbers
 * through SdlInput and compares them with literal codes, without using the names. The tests share
 * no state.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/input/KeyCodes.h"
#include "platform/input/backend/SdlInput.h"

using namespace eng;

TEST(KeyCodes, FixedNamesOfTheCodeSpace) {
    const std::pair<int, const char*> table[] = {
        {0, "None"},          {8, "Backspace"},         {13, "Return"},          {27, "Escape"},
        {32, "Space"},        {48, "Alpha0"},           {57, "Alpha9"},          {96, "BackQuote"},
        {97, "A"},            {122, "Z"},               {256, "Keypad0"},        {271, "KeypadEnter"},
        {270, "KeypadPlus"},  {269, "KeypadMinus"},     {273, "UpArrow"},        {276, "LeftArrow"},
        {282, "F1"},          {296, "F15"},             {303, "RightShift"},     {304, "LeftShift"},
        {306, "LeftControl"}, {308, "LeftAlt"},         {323, "Mouse0"},         {329, "Mouse6"},
        {330, "JoystickButton0"}, {349, "JoystickButton19"}, {350, "Joystick1Button0"},
        {353, "Joystick1Button3"}, {370, "Joystick2Button0"}, {509, "Joystick8Button19"},
    };
    for (auto [code, name] : table) {
        EXPECT_EQ(KeyCodes::Name(code), name) << code;
        // Starts at a value that is no code, so a Parse that returns true without writing is
        // caught even for None, which is 0.
        int parsed = -1;
        EXPECT_TRUE(KeyCodes::Parse(name, parsed)) << name;
        EXPECT_EQ(parsed, code) << name;
    }
    // The pad argument counts from 0 but the names from 1, with 20 codes per pad: 350 + 2 * 20 + 5
    // = 395.
    EXPECT_EQ(KeyCodes::PadButton(0, 3), 353);
    EXPECT_EQ(KeyCodes::PadButton(2, 5), 395);
    EXPECT_EQ(KeyCodes::kCount, 510);
}

TEST(KeyCodes, EveryNameRoundTripsAndNamesAreUnique) {
    std::set<std::string> seen;
    int named = 0;
    for (int c = 0; c < KeyCodes::kCount; ++c) {
        std::string_view n = KeyCodes::Name(c);
        if (n.empty()) continue;
        ++named;
        EXPECT_TRUE(seen.insert(std::string(n)).second) << "duplicate name " << n;
        int back = -1;
        ASSERT_TRUE(KeyCodes::Parse(n, back)) << n;
        EXPECT_EQ(back, c) << n;
    }
    // The loop skips unnamed codes, so a table without names would otherwise pass.
    EXPECT_GT(named, 300);
    // Parsing is exact; unlisted and out-of-range read nothing and leave the code alone.
    int code = 77;
    for (const char* bad : {"", "space", "SPACE", "Joystick0Button0", "Joystick9Button0", "Joystick1Button20", "Mouse7"})
        EXPECT_FALSE(KeyCodes::Parse(bad, code)) << bad;
    EXPECT_EQ(code, 77);
    EXPECT_EQ(KeyCodes::Name(-1), "");
    EXPECT_EQ(KeyCodes::Name(KeyCodes::kCount), "");
    EXPECT_EQ(KeyCodes::Name(200), "");
}

TEST(KeyCodes, SdlKeysMapToTheClassicNumbers) {
    const std::pair<int, int> table[] = {
        {SDLK_a, 97},          {SDLK_z, 122},        {SDLK_SPACE, 32},     {SDLK_RETURN, 13},
        {SDLK_ESCAPE, 27},     {SDLK_BACKQUOTE, 96}, {SDLK_0, 48},         {SDLK_KP_0, 256},
        {SDLK_KP_1, 257},      {SDLK_KP_9, 265},     {SDLK_KP_ENTER, 271}, {SDLK_UP, 273},
        {SDLK_DOWN, 274},      {SDLK_RIGHT, 275},    {SDLK_LEFT, 276},     {SDLK_F1, 282},
        {SDLK_F12, 293},       {SDLK_F15, 296},      {SDLK_RSHIFT, 303},   {SDLK_LSHIFT, 304},
        {SDLK_RCTRL, 305},     {SDLK_LCTRL, 306},    {SDLK_RALT, 307},     {SDLK_LALT, 308},
        {SDLK_DELETE, 127},    {SDLK_VOLUMEUP, 0},
    };
    for (auto [sdl, code] : table) EXPECT_EQ(SdlInput::MapKey(sdl), code) << SDL_GetKeyName(sdl);
    EXPECT_EQ(SdlInput::MapMouseButton(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(SdlInput::MapMouseButton(SDL_BUTTON_RIGHT), 1);
    // SDL numbers middle 2 and right 3, so these two swap rather than shift down by one. An
    // unknown button gives -1, because 0 is the left button.
    EXPECT_EQ(SdlInput::MapMouseButton(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(SdlInput::MapMouseButton(SDL_BUTTON_X2), 4);
    EXPECT_EQ(SdlInput::MapMouseButton(8), -1);
}
