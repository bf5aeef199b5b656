// The game document: reading the game file, the stored values, and saves
// that keep the user's own edits of the file.
#include "server/game_document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/utils.h"

INIFILE *config_ini = nullptr;

namespace {

// What tells a file apart from an edited one: an edit in place changes the
// size or the times, a save through a new file the inode as well.
struct FileIdentity {
    bool known = false;
    PlatFileId id = {};
};

std::string strGameFile;
FileIdentity idGameFile;
bool bGameDocument = false;

void remember_identity(void) {
    FileIdentity id;
    id.known = plat_file_id(strGameFile.c_str(), &id.id) == 0;
    idGameFile = id;
}

// True when the file is there and is not the one remembered. A file that
// was never seen, or is gone, is simply written.
bool changed_on_disk(void) {
    if (!idGameFile.known) return false;
    PlatFileId now;
    int err = plat_file_id(strGameFile.c_str(), &now);
    if (err == ENOENT) return false;
    if (err != 0) return true;
    const PlatFileId &b = idGameFile.id;
    return now.volume != b.volume || now.index != b.index || now.size != b.size || now.mtime_ns != b.mtime_ns ||
           now.ctime_ns != b.ctime_ns;
}

void report_failure(const char *why) {
    LOG_ERROR_MSG("Could not save the game file %s: %s\n", strGameFile.c_str(), why);
}

// The game file as a document; null after saying why it cannot be read. A
// folder opens like a file on some systems and only fails on reading.
INIFILE *read_document(const char *path) {
    FILE *fp = plat_fopen(path, "rb");
    if (fp == nullptr) {
        LOG_ERROR_MSG("Cannot open game file '%s': %s\n", path, strerror(errno));
        return nullptr;
    }
    if (fgetc(fp) == EOF && ferror(fp)) {
        LOG_ERROR_MSG("Cannot open game file '%s': %s\n", path, strerror(errno));
        fclose(fp);
        return nullptr;
    }
    rewind(fp);
    INIFILE *ini = INI_load_filepointer(fp);
    fclose(fp);
    if (ini == nullptr) LOG_ERROR_MSG("Cannot open game file '%s': out of memory\n", path);
    return ini;
}

void copy_value(INIFILE *from, INIFILE *into, const char *group, const char *key) {
    if (group == nullptr) return;
    const char *value = INI_get(from, group, key);
    if (value != nullptr) INI_UpdateItem(into, group, key, value);
}

// The file as it is on disk now, with the values written into it, replaces
// it and becomes the document.
bool save_merged(void) {
    const char *path = strGameFile.c_str();
    PlatFileId st;
    int err = plat_file_id(path, &st);
    if (err != 0) {
        report_failure(strerror(err));
        return false;
    }
    if (!st.regular) {
        report_failure(strerror(st.folder ? EISDIR : EINVAL));
        return false;
    }
    INIFILE *disk = INI_load(path);
    if (disk == nullptr) {
        report_failure(strerror(errno != 0 ? errno : EIO));
        return false;
    }
    if (!INI_has_group(disk, GAME_HEADER_GROUP)) {
        INI_unload(disk);
        report_failure("it was changed and is no longer a game file (no [tickboard_game] section); left as it is");
        return false;
    }
    merge_values(config_ini, disk);
    if (INI_save(path, disk) != 0) {
        int save_err = errno;
        INI_unload(disk);
        report_failure(strerror(save_err));
        return false;
    }
    INI_unload(config_ini);
    config_ini = disk;
    return true;
}

// Blanks, then an optional sign, then digits, as the C library's number
// conversions read them. *negative and *fits as found; the value wraps.
uint64_t read_signed_decimal(const char *value, bool *negative, bool *fits) {
    const char *p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    *negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    uint64_t v = 0;
    const char *end = p;
    *fits = scan_digits(p, UINT64_MAX, &v, &end) || end == p;
    return v;
}

void store_value(const uItem *item, const char *key, uint64_t value) {
    char buff[32];
    snprintf(buff, sizeof(buff), "0x%llX", static_cast<unsigned long long>(value));
    if (config_ini != nullptr && item->common.ini_group != nullptr)
        INI_UpdateItem(config_ini, item->common.ini_group, key, buff);
}

}  // namespace

bool open_game_document(const char *path) {
    release_game_document();
    strGameFile = path != nullptr ? path : "";
    remember_identity();
    config_ini = read_document(strGameFile.c_str());
    if (config_ini == nullptr) return false;
    bGameDocument = INI_has_group(config_ini, GAME_HEADER_GROUP);
    return true;
}

const char *game_document_path(void) { return strGameFile.c_str(); }

bool is_game_document(void) { return config_ini != nullptr && bGameDocument; }

void release_game_document(void) {
    INI_unload(config_ini);
    config_ini = nullptr;
    strGameFile.clear();
    idGameFile = FileIdentity();
    bGameDocument = false;
}

uint64_t parse_stored_unsigned(const char *value) {
    if (value == nullptr) return 0;
    if (value[0] != '\0' && value[1] == 'x') {
        uint64_t v = 0;
        for (const char *p = value + 2; *p; p++) {
            int digit;
            if (*p >= '0' && *p <= '9')
                digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                digit = *p - 'A' + 10;
            else
                break;
            if (v > (UINT64_MAX >> 4)) return UINT64_MAX;
            v = (v << 4) | static_cast<uint64_t>(digit);
        }
        return v;
    }
    bool negative = false, fits = true;
    uint64_t v = read_signed_decimal(value, &negative, &fits);
    if (!fits) return UINT64_MAX;
    return negative ? 0 - v : v;
}

int64_t parse_stored_signed(const char *value) {
    if (value == nullptr) return 0;
    if (value[0] != '\0' && value[1] == 'x') return static_cast<int64_t>(parse_stored_unsigned(value));
    bool negative = false, fits = true;
    uint64_t v = read_signed_decimal(value, &negative, &fits);
    if (negative) {
        if (!fits || v > static_cast<uint64_t>(INT64_MAX) + 1) return INT64_MIN;
        return static_cast<int64_t>(0 - v);
    }
    if (!fits || v > static_cast<uint64_t>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(v);
}

uint64_t parse_countdown(const char *value) {
    if (value == nullptr) return 0;
    uint64_t v = 0;
    if (value[0] == '0' && value[1] == 'x') {
        v = parse_stored_unsigned(value);
    } else {
        const char *end = value;
        if (!scan_digits(value, UINT64_MAX, &v, &end) && end != value) return MAX_COUNTDOWN_MS;
    }
    return v > MAX_COUNTDOWN_MS ? MAX_COUNTDOWN_MS : v;
}

void store_timer_value(const uItem *item) { store_value(item, KEY_CURRENT_TIME, item->t.timer.ticks); }

void store_counter_value(const uItem *item) {
    store_value(item, KEY_CURRENT_COUNTER, static_cast<uint64_t>(item->t.counter.counter));
}

void merge_values(INIFILE *from, INIFILE *into) {
    if (from == nullptr || into == nullptr) return;
    for (uint32_t i = 0; i < timer_count; i++) copy_value(from, into, timers[i]->common.ini_group, KEY_CURRENT_TIME);
    for (uint32_t i = 0; i < counter_count; i++)
        copy_value(from, into, counters[i]->common.ini_group, KEY_CURRENT_COUNTER);
}

bool save_game_document(void) {
    if (config_ini == nullptr) return false;
    if (!bGameDocument) {
        LOG_ERROR_MSG("Not saving into %s: it is not a game file (no [tickboard_game] section), so nothing is written "
                      "into it\n",
                      strGameFile.c_str());
        return false;
    }
    bool ok;
    if (changed_on_disk()) {
        ok = save_merged();
    } else {
        ok = INI_save(strGameFile.c_str(), config_ini) == 0;
        if (!ok) report_failure(strerror(errno));
    }
    if (ok) remember_identity();
    return ok;
}
