/*
 * Turns an SDL key into a virtual-key code by trying the keypad table first, then the letter,
 * digit and function-key ranges, and last the table of named keys. The first match wins.
 */
#include "platform/sdl/KeyMap.h"

#include "platform/VirtualKeys.h"

#include <SDL.h>

namespace {

struct KeyPair {
    int sdl;
    int virtualKey;
};

// Here the sdl field holds a scancode, while in NAMED it holds a keycode. The two numberings are
// unrelated, so an entry must go in the table that fits its constant.
constexpr KeyPair KEYPAD[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},      {SDL_SCANCODE_KP_1, VK_NUMPAD1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2},      {SDL_SCANCODE_KP_3, VK_NUMPAD3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4},      {SDL_SCANCODE_KP_5, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6},      {SDL_SCANCODE_KP_7, VK_NUMPAD7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8},      {SDL_SCANCODE_KP_9, VK_NUMPAD9},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},  {SDL_SCANCODE_KP_ENTER, VK_RETURN},
};

// Left and right modifiers share one code, so the receiver cannot tell them apart.
constexpr KeyPair NAMED[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT},   {SDLK_RSHIFT, VK_SHIFT},  {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},  {SDLK_LALT, VK_MENU},     {SDLK_RALT, VK_MENU},
    {SDLK_ESCAPE, VK_ESCAPE},  {SDLK_SPACE, VK_SPACE},   {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},  {SDLK_END, VK_END},       {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},      {SDLK_UP, VK_UP},         {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},      {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE},
};

} // namespace

int virtualKeyFromSdl(std::int32_t keycode, int scancode) {
    for (const KeyPair& key : KEYPAD) {
        if (key.sdl == scancode) {
            return key.virtualKey;
        }
    }
    // SDL's letter keycodes are lower-case ASCII and virtual keys are upper-case: SDLK_c lies 2
    // above SDLK_a and gives 'C'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + (keycode - SDLK_a);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        return '0' + (keycode - SDLK_0);
    }
    // F1 to F12 are consecutive in both numberings, so F5 becomes VK_F1 + 4.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
        return VK_F1 + (keycode - SDLK_F1);
    }
    for (const KeyPair& key : NAMED) {
        if (key.sdl == keycode) {
            return key.virtualKey;
        }
    }
    return -1;
}
