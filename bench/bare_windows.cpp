// The floor for the server's idle processor use: a bare SDL program that
// opens the same number of windows with renderers and presents them every
// 250 ms, doing nothing else.
// Usage: bare_windows WINDOWS SECONDS
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s WINDOWS SECONDS\n", argv[0]);
        return 2;
    }
    int n = atoi(argv[1]);
    int seconds = atoi(argv[2]);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "bare_windows: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<SDL_Window *> windows;
    std::vector<SDL_Renderer *> renderers;
    for (int i = 0; i < n; i++) {
        SDL_Window *w = SDL_CreateWindow("bare", 0, 0, 320, 120, 0);
        if (w == nullptr) break;
        SDL_Renderer *r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
        if (r == nullptr) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
        windows.push_back(w);
        renderers.push_back(r);
    }
    printf("ready %zu\n", windows.size());
    fflush(stdout);
    Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds) * 1000;
    SDL_Event e;
    while (SDL_GetTicks64() < end) {
        while (SDL_PollEvent(&e)) {}
        for (SDL_Renderer *r : renderers)
            if (r != nullptr) SDL_RenderPresent(r);
        SDL_Delay(250);
    }
    for (SDL_Renderer *r : renderers)
        if (r != nullptr) SDL_DestroyRenderer(r);
    for (SDL_Window *w : windows) SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
