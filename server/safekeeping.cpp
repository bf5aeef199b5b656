// Autosave, the save on quit, reported save failures and saves that keep
// the user's own edits of the game file.
#include "server/safekeeping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/utils.h"
#include "server/args.h"
#include "server/loader.h"
#include "server/items.h"

uint32_t autosave_seconds = 0;

namespace {

constexpr uint64_t FRAME_MS = 250;
constexpr const char *HEADER_GROUP = "tickboard_game";

// What tells a file apart from an edited one: an edit in place changes the
// size or the times, a save through a new file the inode as well.
struct FileIdentity {
    bool known = false;
    std::string path;
    PlatFileId id = {};
};

FileIdentity idGameFile;
int64_t saved_counters[MAX_KIND_ITEMS];
uint64_t saved_ticks[MAX_KIND_ITEMS];
uint64_t first_unsaved_ms = 0;  // 0: every value saved
bool quit_requested = false;

// 0 and the identity, or the reason it cannot be had.
int identity_of(const char *path, FileIdentity *id) {
    int err = plat_file_id(path, &id->id);
    id->known = err == 0;
    return err;
}

void remember(const char *path) {
    FileIdentity id;
    if (identity_of(path, &id) != 0) {
        idGameFile = FileIdentity();
        return;
    }
    id.path = path;
    idGameFile = id;
}

// True when the file is there and is not the one remembered. A file that
// was never seen, or is gone, is simply written.
bool changed_on_disk(const char *path) {
    if (!idGameFile.known || idGameFile.path != path) return false;
    FileIdentity now;
    int err = identity_of(path, &now);
    if (err == ENOENT) return false;
    if (err != 0) return true;
    const PlatFileId &a = now.id, &b = idGameFile.id;
    return a.volume != b.volume || a.index != b.index || a.size != b.size || a.mtime_ns != b.mtime_ns ||
           a.ctime_ns != b.ctime_ns;
}

void report_failure(const char *why) { LOG_ERROR_MSG("Could not save the game file %s: %s\n", game_file, why); }

void copy_value(INIFILE *from, INIFILE *into, const char *group, const char *key) {
    if (group == nullptr) return;
    const char *value = INI_get(from, group, key);
    if (value != nullptr) INI_UpdateItem(into, group, key, value);
}

// The file as it is on disk now, with the values written into it, replaces
// it and becomes the document.
bool save_merged(void) {
    PlatFileId st;
    int err = plat_file_id(game_file, &st);
    if (err != 0) {
        report_failure(strerror(err));
        return false;
    }
    if (!st.regular) {
        report_failure(strerror(st.folder ? EISDIR : EINVAL));
        return false;
    }
    INIFILE *disk = INI_load(game_file);
    if (disk == nullptr) {
        report_failure(strerror(errno != 0 ? errno : EIO));
        return false;
    }
    if (!INI_has_group(disk, HEADER_GROUP)) {
        INI_unload(disk);
        report_failure("it was changed and is no longer a game file (no [tickboard_game] section); left as it is");
        return false;
    }
    merge_values(config_ini, disk);
    if (INI_save(game_file, disk) != 0) {
        int err = errno;
        INI_unload(disk);
        report_failure(strerror(err));
        return false;
    }
    INI_unload(config_ini);
    config_ini = disk;
    return true;
}

bool values_unsaved(void) {
    for (uint32_t i = 0; i < timer_count && i < MAX_KIND_ITEMS; i++)
        if (timers[i]->t.timer.status == eSTATUS_RUNNING || timers[i]->t.timer.ticks != saved_ticks[i]) return true;
    for (uint32_t i = 0; i < counter_count && i < MAX_KIND_ITEMS; i++)
        if (counters[i]->t.counter.counter != saved_counters[i]) return true;
    return false;
}

}  // namespace

bool parse_autosave_seconds(const char *text, uint32_t *seconds) {
    return parse_plain_decimal(text, AUTOSAVE_MAX_SECONDS, seconds);
}

void remember_game_file(void) {
    if (game_file != nullptr) remember(game_file);
}

void safekeeping_start(void) {
    note_values_saved();
    first_unsaved_ms = 0;
}

void merge_values(INIFILE *from, INIFILE *into) {
    if (from == nullptr || into == nullptr) return;
    for (uint32_t i = 0; i < timer_count; i++) copy_value(from, into, timers[i]->common.ini_group, "current_time");
    for (uint32_t i = 0; i < counter_count; i++)
        copy_value(from, into, counters[i]->common.ini_group, "current_counter");
}

bool save_game_document(void) {
    if (config_ini == nullptr || game_file == nullptr) return false;
    bool ok;
    if (changed_on_disk(game_file)) {
        ok = save_merged();
    } else {
        ok = INI_save(game_file, config_ini) == 0;
        if (!ok) report_failure(strerror(errno));
    }
    if (ok) remember(game_file);
    return ok;
}

static void store_value(uItem *item, const char *key, uint64_t value) {
    char buff[32];
    snprintf(buff, sizeof(buff), "0x%llX", static_cast<unsigned long long>(value));
    if (config_ini != nullptr && item->common.ini_group != nullptr)
        INI_UpdateItem(config_ini, item->common.ini_group, key, buff);
}

void store_timer_value(uItem *item) { store_value(item, "current_time", item->t.timer.ticks); }

void store_counter_value(uItem *item) {
    store_value(item, "current_counter", static_cast<uint64_t>(item->t.counter.counter));
}

void save_all_values(void) {
    for (uint32_t i = 0; i < timer_count; i++) store_timer_value(timers[i]);
    for (uint32_t i = 0; i < counter_count; i++) store_counter_value(counters[i]);
    if (save_game_document()) note_values_saved();
}

void note_values_saved(void) {
    for (uint32_t i = 0; i < timer_count && i < MAX_KIND_ITEMS; i++) saved_ticks[i] = timers[i]->t.timer.ticks;
    for (uint32_t i = 0; i < counter_count && i < MAX_KIND_ITEMS; i++)
        saved_counters[i] = counters[i]->t.counter.counter;
}

void autosave_tick(uint64_t now_ms) {
    if (autosave_seconds == 0) return;
    if (!values_unsaved()) {
        first_unsaved_ms = 0;
        return;
    }
    if (first_unsaved_ms == 0) first_unsaved_ms = now_ms != 0 ? now_ms : 1;
    // The save comes in the last frame that still ends within the interval.
    if (now_ms - first_unsaved_ms + FRAME_MS < autosave_seconds * 1000ull) return;
    save_all_values();
    // After a failure the next try waits a whole interval again.
    first_unsaved_ms = 0;
}

void note_quit_request(void) { quit_requested = true; }

void save_on_quit(void) {
    if (quit_requested && autosave_seconds != 0) save_all_values();
}

void release_safekeeping(void) {
    idGameFile = FileIdentity();
    first_unsaved_ms = 0;
    quit_requested = false;
    autosave_seconds = 0;
}
