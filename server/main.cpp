// tickboard_server: start-up, the run loop and the one teardown.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_net.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/version.h"
#include "server/args.h"
#include "server/commands.h"
#include "server/display.h"
#include "server/game_document.h"
#include "server/hotkeys.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/loop.h"
#include "server/net.h"
#include "server/options.h"
#include "server/paths.h"
#include "server/random.h"
#include "server/safekeeping.h"
#include "server/settings.h"
#include "server/web.h"

namespace {

// The four SDL libraries, started in order and shut down in reverse by the
// one teardown; a library that did not start is not shut down.
struct Libraries {
    bool sdl = false, image = false, ttf = false, net = false;

    // 0, or 1 after a failure whose message was printed.
    int start(void) {
        if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
            printf("Could not init SDL: %s\n", SDL_GetError());
            return 1;
        }
        sdl = true;
        if (IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG) < 0) {
            printf("Couldn't initialize img: %s\n", SDL_GetError());
            return 1;
        }
        image = true;
        if (TTF_Init() < 0) {
            printf("Couldn't initialize TTF: %s\n", SDL_GetError());
            return 1;
        }
        ttf = true;
        if (SDLNet_Init() < 0) {
            printf("Couldn't initialize net: %s\n", SDLNet_GetError());
            return 1;
        }
        net = true;
        return 0;
    }

    // With the window system gone, SDL's own shut-down would wait on the dead
    // connection for good: the process ends without it.
    void stop(void) {
        if (net) SDLNet_Quit();
        if (ttf) TTF_Quit();
        if (image) IMG_Quit();
        if (sdl && !display_lost()) SDL_Quit();
        sdl = image = ttf = net = false;
    }
};

void log_paths(const ServerOptions &opts) {
    char *data_path = GetConfigFilepath("");
    LOG_INFO_MSG("Data Path: %s\n", data_path != nullptr ? data_path : "");
    free(data_path);
    LOG_INFO_MSG("Font Path : %s\n", opts.font_dir.value_or("").c_str());
    LOG_INFO_MSG("Image Path : %s\n", opts.image_dir.value_or("").c_str());
}

void log_listening(void) {
    uint32_t ip = net != nullptr ? net->ip : 0;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&ip);
    LOG_INFO_MSG("Listening for UDP on (%s) %u.%u.%u.%u:%u\n", net != nullptr ? net->name : "", b[0], b[1], b[2], b[3],
                 static_cast<unsigned>(ctx.port));
}

uint64_t timer_wait_ms(uint64_t) { return live_wait_ms(); }

// A key press of a shortcut runs its command as the same datagram from the
// local machine would (no allow-list, no answer). Nothing runs once a
// shutdown ended the loop, as with datagrams.
bool take_shortcut(const SDL_Event *e) {
    std::string command;
    if (!hotkeys_take_event(e, &command)) return false;
    if (!do_loops) return true;
    std::string answer;
    run_command_text(reinterpret_cast<const uint8_t *>(command.data()), static_cast<int>(command.size()),
                     SDL_GetTicks64(), &answer);
    return true;
}

// The open overlay pages follow each pass's changes.
void web_pass_done(uint64_t) { web_after_pass(); }

// The one line for the end of the window system, saying what became of the
// values.
void report_display_lost(bool kept) {
    const char *file = game_document_path();
    if (!kept)
        LOG_ERROR_MSG("The connection to the display was lost; the values could not be saved into %s\n", file);
    else if (autosave_on())
        LOG_ERROR_MSG("The connection to the display was lost; the values were saved into %s\n", file);
    else
        LOG_ERROR_MSG("The connection to the display was lost; values changed since the last save were not saved "
                      "into %s (autosave is off)\n",
                      file);
}

// A failure before the loop ends the run with status 1 after its message.
int run_server(const ServerOptions &opts) {
    log_paths(opts);
    if (LoadGameConfig(opts) != 0) return 1;
    if (!hotkeys_load(config_ini, opts.game_file.c_str())) return 1;
    hotkeys_grab();
    safekeeping_start(opts.autosave_seconds, FRAME_MS);
    if (!bind_server_port(opts.port)) {
        printf("Port Error: %s\n", SDLNet_GetError());
        return 1;
    }
    log_listening();
    log_frame_mode(opts.live);
    loop_add_source({nullptr, timer_wait_ms, nullptr});
    loop_add_source({nullptr, autosave_wait_ms, autosave_tick});
    loop_add_source({take_shortcut, nullptr, nullptr});
    if (!web_start(opts)) return 1;
    loop_add_source({web_take_event, nullptr, web_pass_done});
    display_watch_start();
    run_loop(opts.live, opts.allow);
    web_stop();
    bool kept = save_on_quit();
    if (!display_lost()) return kept ? 0 : 1;
    report_display_lost(kept);
    return 1;
}

}  // namespace

int main(int argc, char *argv[]) {
    plat_console_setup();
    int lflags = LOG_INFO | LOG_ERROR | LOG_STDERR;
    if (take_debug_switch(argc, argv)) lflags |= LOG_DEBUG;
    LogWrite_Startup(0, lflags, 0);
    seed_random();
    LOG_INFO_MSG("tickboard server v%u.%02u - SilentMarten\n\n", TICKBOARD_VERSION_MAJOR, TICKBOARD_VERSION_MINOR);
    ServerOptions opts;
    load_settings(&opts);
    int rc = parse_command_line(argc, argv, &opts);
    if (rc == 0 && !check_options(&opts)) rc = 1;
    Libraries libs;
    if (rc == 0) rc = libs.start();
    if (rc == 0) rc = run_server(opts);
    // The one teardown: what the run holds, then the libraries.
    if (display_lost())
        forget_window_system_objects();
    else
        hotkeys_release();  // before the windows go
    shutdown_server();
    libs.stop();
    bool gone = display_lost();
    display_watch_stop();
    plat_hold_console_before_exit(rc);
    if (gone) {
        // The graphics driver's own clean-up at exit would reach for the dead
        // connection: the process ends here, its output written.
        fflush(stdout);
        fflush(stderr);
        std::_Exit(rc);
    }
    return rc;
}
