// Autosave, the save on quit and the rescue of values a quit could not save.
#include "server/safekeeping.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/logwrite.h"
#include "common/platform.h"
#include "server/game_document.h"
#include "server/paths.h"

namespace {

uint32_t autosave_ms_interval = 0;  // 0: autosave off
// The longest a pass of the loop takes (its frame): an autosave comes in the
// last pass that still ends within its interval.
uint64_t pass_ms = 0;
int64_t saved_counters[MAX_KIND_ITEMS];
uint64_t saved_ticks[MAX_KIND_ITEMS];
uint64_t first_unsaved_ms = 0;  // 0: every value saved
bool quit_requested = false;
bool shutdown_saved = false;
bool shutdown_failed = false;
bool quit_saved = false;   // save_on_quit ran
bool quit_result = true;   // and what it answered

bool values_unsaved(void) {
    for (uint32_t i = 0; i < timer_count && i < MAX_KIND_ITEMS; i++)
        if (timers[i]->t.timer.status == eSTATUS_RUNNING || timers[i]->t.timer.ticks != saved_ticks[i]) return true;
    for (uint32_t i = 0; i < counter_count && i < MAX_KIND_ITEMS; i++)
        if (counters[i]->t.counter.counter != saved_counters[i]) return true;
    return false;
}

// "show" for ".../show.ini": the rescue file's name starts with it.
std::string file_stem(const char *path) {
    std::string name = path;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name.empty() ? "show" : name;
}

// A new file in the per-user data folder's "rescued" folder holding the
// whole document; its path, or empty when it could not be written.
std::string write_rescue_file(void) {
    char *folder = GetConfigFilepath("rescued");
    if (folder == nullptr) return "";
    std::string dir = folder;
    free(folder);
    if (!plat_make_folder(dir.c_str())) return "";
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string base = dir + "/" + file_stem(game_document_path()) + "-" + stamp;
    // Never over an earlier rescue.
    std::string path = base + ".ini";
    for (int n = 2; plat_exists(path.c_str()) && n < 100; n++) path = base + "-" + std::to_string(n) + ".ini";
    if (plat_exists(path.c_str()) || INI_save(path.c_str(), config_ini) != 0) return "";
    return path;
}

void print_values(void) {
    for (uint32_t i = 0; i < counter_count; i++)
        fprintf(stderr, "[%s] %s = 0x%llX\n", counters[i]->common.ini_group, KEY_CURRENT_COUNTER,
                static_cast<unsigned long long>(counters[i]->t.counter.counter));
    for (uint32_t i = 0; i < timer_count; i++)
        fprintf(stderr, "[%s] %s = 0x%llX\n", timers[i]->common.ini_group, KEY_CURRENT_TIME,
                static_cast<unsigned long long>(timers[i]->t.timer.ticks));
    fflush(stderr);
}

// The values of a quit whose save failed: into a rescue file, or printed.
void rescue_values(void) {
    std::string path = write_rescue_file();
    if (!path.empty()) {
        LOG_ERROR_MSG("The values could not be saved into %s; they were written to %s\n", game_document_path(),
                      path.c_str());
        return;
    }
    LOG_ERROR_MSG("The values could not be saved into %s, nor into a rescue file in the data folder; here they "
                  "are:\n",
                  game_document_path());
    print_values();
}

}  // namespace

void safekeeping_start(uint32_t autosave_seconds, uint32_t frame_ms) {
    autosave_ms_interval = autosave_seconds * 1000u;
    pass_ms = frame_ms;
    note_values_saved();
    first_unsaved_ms = 0;
}

bool save_all_values(void) {
    for (uint32_t i = 0; i < timer_count; i++) store_timer_value(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) store_counter_value(counters[i]);
    if (!save_game_document()) return false;
    note_values_saved();
    return true;
}

void note_values_saved(void) {
    for (uint32_t i = 0; i < timer_count && i < MAX_KIND_ITEMS; i++) saved_ticks[i] = timers[i]->t.timer.ticks;
    for (uint32_t i = 0; i < counter_count && i < MAX_KIND_ITEMS; i++)
        saved_counters[i] = counters[i]->t.counter.counter;
}

void autosave_tick(uint64_t now_ms) {
    if (autosave_ms_interval == 0) return;
    if (!values_unsaved()) {
        first_unsaved_ms = 0;
        return;
    }
    if (first_unsaved_ms == 0) first_unsaved_ms = now_ms != 0 ? now_ms : 1;
    if (now_ms - first_unsaved_ms + pass_ms < autosave_ms_interval) return;
    save_all_values();
    // After a failure the next try waits a whole interval again.
    first_unsaved_ms = 0;
}

uint64_t autosave_wait_ms(uint64_t now_ms) {
    if (autosave_ms_interval == 0 || first_unsaved_ms == 0) return UINT64_MAX;
    uint64_t due = first_unsaved_ms + autosave_ms_interval - pass_ms;
    return due > now_ms ? due - now_ms : 0;
}

void note_quit_request(void) { quit_requested = true; }

void note_shutdown_save(bool ok) {
    shutdown_saved = true;
    shutdown_failed = !ok;
}

bool save_on_quit(void) {
    if (quit_saved) return quit_result;
    quit_saved = true;
    bool failed = shutdown_saved && shutdown_failed;
    if (quit_requested && autosave_ms_interval != 0) failed = !save_all_values();
    // A file that is not a game file holds no values to lose.
    if (!failed || !is_game_document()) return true;
    rescue_values();
    quit_result = false;
    return false;
}

bool autosave_on(void) { return autosave_ms_interval != 0; }

void release_safekeeping(void) {
    autosave_ms_interval = 0;
    first_unsaved_ms = 0;
    quit_requested = false;
    shutdown_saved = false;
    shutdown_failed = false;
    quit_saved = false;
    quit_result = true;
}
