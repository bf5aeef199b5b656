// Frame cost: loads a show the way the server does and times one frame's
// drawing and presenting (draw_and_present) against presenting the same
// windows with nothing drawn.
// Usage: frame_bench GAME_FILE [FRAMES]
// Prints: "frame_us <mean> present_only_us <mean> windows <n> records <n>".
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/logwrite.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/loop.h"
#include "server/options.h"

namespace {

double now_us() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1e6 / static_cast<double>(SDL_GetPerformanceFrequency());
}

void present_only() {
    for (uint32_t i = 0; i < total_count; i++)
        if (items[i].window.renderer != nullptr) SDL_RenderPresent(items[i].window.renderer);
}

int window_count() {
    int n = 0;
    for (uint32_t i = 0; i < total_count; i++) n += items[i].window.renderer != nullptr;
    return n;
}

// Mean time of one call of f over frames calls, after a few warm-up calls.
double mean_us(void (*f)(), int frames) {
    for (int i = 0; i < 5; i++) f();
    double t0 = now_us();
    for (int i = 0; i < frames; i++) {
        f();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    return (now_us() - t0) / frames;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s GAME_FILE [FRAMES]\n", argv[0]);
        return 2;
    }
    int frames = argc > 2 ? atoi(argv[2]) : 200;
    if (frames < 1) frames = 1;
    LogWrite_Startup(0, LOG_ERROR | LOG_STDERR, 0);
    ServerOptions opts;
    opts.game_file = argv[1];
    bool started = SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == 0 && IMG_Init(IMG_INIT_PNG) != 0 && TTF_Init() == 0;
    if (!started || !check_options(&opts) || LoadGameConfig(opts) != 0) {
        fprintf(stderr, "frame_bench: could not load %s\n", argv[1]);
        return 1;
    }
    double frame = mean_us(draw_and_present, frames);
    double floor = mean_us(present_only, frames);
    printf("frame_us %.1f present_only_us %.1f windows %d records %u\n", frame, floor, window_count(), total_count);
    shutdown_server();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    LogWrite_Shutdown();
    return 0;
}
