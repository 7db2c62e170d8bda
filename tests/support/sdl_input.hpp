#pragma once
// Real SDL events queued as the player would make them, with the pointer placed by hand first.
#include "platform/Sources.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace test_support {

class SdlInput {
protected:
    static void push(const SDL_Event& e)
    {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    void release(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        pointer.set({x, y});
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void press(int x, int y)
    {
        pointer.set({x, y});
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    static void wheel(int amount)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = amount;
        push(e);
    }
    // A key press; `repeat` marks the key-downs a desktop sends again while the key stays held.
    static void key(SDL_Keycode sym, bool repeat = false)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        push(e);
    }
    static void typed(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        push(e);
    }

    plat::ManualMouse pointer;
};

} // namespace test_support
