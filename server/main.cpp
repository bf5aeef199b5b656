// tickboard_server: start-up, the frame loop and shutdown.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/version.h"
#include "server/args.h"
#include "server/commands.h"
#include "server/paths.h"
#include "server/frame.h"
#include "server/loader.h"
#include "server/live.h"
#include "server/net.h"
#include "server/random.h"
#include "server/safekeeping.h"
#include "server/settings.h"
#include "server/web.h"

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
        web_after_pass();
        autosave_tick(SDL_GetTicks64());
        frame_delay(ts, SDL_GetTicks64());
    }
}

// A failure before the frame loop ends the run with status 1 after its
// message; every way out after the command line goes through the same
// teardown.
static int run_server(void) {
    if (do_init() != 0) return 1;
    log_paths();
    remember_game_file();
    if (LoadGameConfig() != 0) return 1;
    safekeeping_start();
    if (!bind_server_port()) {
        printf("Port Error: %s\n", SDLNet_GetError());
        return 1;
    }
    log_listening();
    if (!web_start(http_port, http_bind)) return 1;
    log_frame_mode();
    if (live_mode)
        run_live_frames();
    else
        run_frames();
    web_stop();
    save_on_quit();
    return 0;
}

int main(int argc, char *argv[]) {
    plat_console_setup();
    int lflags = LOG_INFO | LOG_ERROR | LOG_STDERR;
    if (take_debug_switch(argc, argv)) lflags |= LOG_DEBUG;
    LogWrite_Startup(0, lflags, 0);
    seed_random();
    LOG_INFO_MSG("tickboard server v%u.%02u - SilentMarten\n\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);
    LoadDefaults();
    int rc = do_args(argc, argv);
    if (rc == 0 && !apply_settings_allow_list()) rc = 1;
    if (rc == 0) rc = run_server();
    shutdown_server();
    return rc;
}
