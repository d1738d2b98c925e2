/*
 * Checks virtualKeyFromSdl, which turns SDL's keycode and scancode for one key into a virtual key
 * code. Letters are decided by the keycode, so they follow the keyboard layout, while keypad keys
 * are decided by the scancode, so Num Lock makes no difference. A key without a counterpart gives
 * -1. The tests pass plain constants, so they need no window and no SDL event.
 */
#include "platform/sdl/KeyMap.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyMap, TheControlsKeysGetTheirVirtualKeyCodes) {
    struct Case {
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        int expected;
    };
    // Letters expect the upper-case character: SDLK_c is 'c' (99), the result must be 'C' (67).
    // Left Shift and right Ctrl expect the codes that name no side.
    const Case cases[] = {
        {SDLK_c, SDL_SCANCODE_C, 'C'},
        {SDLK_q, SDL_SCANCODE_Q, 'Q'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_1, SDL_SCANCODE_1, '1'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {SDLK_F2, SDL_SCANCODE_F2, VK_F2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKeyFromSdl(c.keycode, c.scancode), c.expected)
            << SDL_GetKeyName(c.keycode);
    }
}

// With Num Lock off the keypad keys report navigation symbols; they still steer the light.
TEST(KeyMap, KeypadKeysGoByTheKeyWithNumLockOnOrOff) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode numLockOn;
        SDL_Keycode numLockOff;
        int expected;
    };
    const Case cases[] = {
        {SDL_SCANCODE_KP_2, SDLK_KP_2, SDLK_DOWN, VK_NUMPAD2},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, SDLK_LEFT, VK_NUMPAD4},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, SDLK_CLEAR, VK_NUMPAD5},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, SDLK_RIGHT, VK_NUMPAD6},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, SDLK_HOME, VK_NUMPAD7},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, SDLK_UP, VK_NUMPAD8},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, SDLK_PAGEUP, VK_NUMPAD9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKeyFromSdl(c.numLockOn, c.scancode), c.expected);
        // With Num Lock off, keypad 4 has the arrow key's keycode, SDLK_LEFT. Only the scancode
        // tells the two apart, so the answer must be VK_NUMPAD4 and not VK_LEFT.
        EXPECT_EQ(virtualKeyFromSdl(c.numLockOff, c.scancode), c.expected);
    }
}

TEST(KeyMap, LettersFollowTheLayoutAndUnknownKeysHaveNoCode) {
    // On a layout where the key at Q's place types A, it is the A key.
    EXPECT_EQ(virtualKeyFromSdl(SDLK_a, SDL_SCANCODE_Q), 'A');
    // A real key that has no mapping gives the same -1 as SDL's unknown key.
    EXPECT_EQ(virtualKeyFromSdl(SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP), -1);
    EXPECT_EQ(virtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), -1);
}

} // namespace
