// A small SDL2 program that the Windows tests start, standing for an SDL2 DOSBox (DOSBox
// Staging is one): opens a window titled "Wisp SDL child", takes the focus and writes one
// line "scancode keycode" per key press SDL reports (repeats left out) to the file named by
// WISP_CHILD_OUT; ends on Escape or after WISP_CHILD_MILLIS milliseconds. Exit status 0, or
// 2 when SDL or the window cannot start, 3 when the file cannot be written.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

int main() {
    SDL_SetMainReady();
    const char* out = std::getenv("WISP_CHILD_OUT");
    const char* millis = std::getenv("WISP_CHILD_MILLIS");
    if (out == nullptr || SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 2;
    }
    SDL_Window* window = SDL_CreateWindow("Wisp SDL child", 0, 0, 200, 150, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        return 2;
    }
    std::FILE* keys = std::fopen(out, "w");
    if (keys == nullptr) {
        return 3;
    }
    SDL_RaiseWindow(window);
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(millis != nullptr ? std::atoi(millis) : 30000);
    bool done = false;
    while (!done && !SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) == 0) {
            continue;
        }
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            std::fprintf(keys, "%d %d\n", static_cast<int>(event.key.keysym.scancode),
                         static_cast<int>(event.key.keysym.sym));
            std::fflush(keys);
            done = event.key.keysym.sym == SDLK_ESCAPE;
        }
    }
    std::fclose(keys);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
