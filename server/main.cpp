// tickboard_server: start-up, the frame loop and shutdown.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/version.h"
#include "server/args.h"
#include "server/file_stuff.h"
#include "server/frame.h"
#include "server/ini_stuff.h"
#include "server/items.h"
#include "server/net.h"
#include "server/random.h"
#include "server/settings.h"

// "--debug" anywhere after the program name turns on the debug trace; the
// word is emptied so the option parser skips it.
static int take_debug_switch(int argc, char **argv) {
    int lflags = LOG_INFO | LOG_ERROR | LOG_STDERR;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--debug") == 0) {
            argv[i][0] = 0;
            lflags |= LOG_DEBUG;
        }
    }
    return lflags;
}

static void log_paths(void) {
    char *data_path = GetConfigFilepath("");
    LOG_INFO_MSG("Data Path: %s\n", data_path != nullptr ? data_path : "");
    free(data_path);
    LOG_INFO_MSG("Font Path : %s\n", font_dir != nullptr ? font_dir : "");
    LOG_INFO_MSG("Image Path : %s\n", image_dir != nullptr ? image_dir : "");
}

static void log_listening(void) {
    uint32_t ip = net != nullptr ? net->ip : 0;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&ip);
    LOG_INFO_MSG("Listening for UDP on (%s) %u.%u.%u.%u:%u\n", net != nullptr ? net->name : "", b[0], b[1], b[2], b[3],
                 static_cast<unsigned>(ctx.port));
}

static void run_frames(void) {
    do_loops = true;
    while (do_loops) {
        uint64_t ts = SDL_GetTicks64();
        do_loops = process_sdl_events();
        receive_and_process();
        draw_and_present();
        frame_delay(ts, SDL_GetTicks64());
    }
}

// Everything the run owns, textures before renderers.
static void shutdown_server(void) {
    shutdown_counters_and_timers();
    close_server_port();
    INI_unload(config_ini);
    config_ini = nullptr;
    if (net != nullptr) free(net->name);
    free(net);
    net = nullptr;
    release_settings();
}

int main(int argc, char *argv[]) {
    plat_console_setup();
    int lflags = take_debug_switch(argc, argv);
    LogWrite_Startup(0, lflags, 0);
    seed_random();
    LOG_INFO_MSG("tickboard server v%u.%02u - SilentMarten\n\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);
    LoadDefaults();
    int rc = do_args(argc, argv);
    if (rc != 0) exit(rc);
    if (do_init() != 0) exit(rc);
    log_paths();
    if (LoadGameConfig() != 0) exit(rc);
    if (!bind_server_port()) {
        printf("Port Error: %s\n", SDLNet_GetError());
        rc = 1;
        exit(rc);
    }
    log_listening();
    run_frames();
    shutdown_server();
    exit(rc);
}
