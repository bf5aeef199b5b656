// The settings file "server.ini": defaults, created on first start.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "common/ini.h"
#include "common/logwrite.h"
#include "common/utils.h"
#include "server/paths.h"

namespace {

constexpr const char *SETTINGS_GROUP = "tickboard_server";

// Writes the default settings file at path; nothing is reported on failure.
void write_default_settings(const char *path) {
    INIFILE *ini = INI_EmptyINF();
    if (ini == nullptr) return;
    INI_UpdateItem(ini, SETTINGS_GROUP, "port", std::to_string(DEFAULT_PORT).c_str());
    const char *sysroot = getenv("SYSTEMROOT");
    if (sysroot != nullptr) {
        std::string fonts = std::string(sysroot) + "\\fonts";
        INI_UpdateItem(ini, SETTINGS_GROUP, "fontdir", fonts.c_str());
    }
    INI_save(path, ini);
    INI_unload(ini);
}

// The "live" value (null or empty when absent): yes turns live mode on, no
// leaves it off; anything else is reported, naming the file, and leaves it
// off.
void read_live(const char *value, const char *path, ServerOptions *opts) {
    if (value == nullptr || *value == 0) return;
    if (ascii_casecmp(value, "yes") == 0) {
        opts->live = true;
    } else if (ascii_casecmp(value, "no") != 0) {
        LOG_ERROR_MSG("%s: live = %s is neither yes nor no; the default mode runs unless --live is given\n", path,
                      value);
    }
}

std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    lowercase(&s[0]);
    return s;
}

// The settings file is read first-wins: only the first [tickboard_server]
// section, and in it the first of each key. A key that this leaves unread is
// named: an "allow" (which would leave the allow-list silently off) stops the
// start, any other gets a warning naming the value used.
void check_repeats(const char *path, INIFILE *ini, ServerOptions *opts) {
    FILE *fp = fopen(path, "rb");
    if (fp == nullptr) return;
    int sections = 0;  // [tickboard_server] sections seen so far
    bool inside = false;
    std::set<std::string> seen;
    char buf[1024];
    for (int line = 1; fgets(buf, sizeof(buf), fp) != nullptr; line++) {
        std::string text = trimmed(buf);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text[0] == '[') {
            size_t close = text.find(']');
            inside = close != std::string::npos && lower(trimmed(text.substr(1, close - 1))) == SETTINGS_GROUP;
            if (inside) sections++;
            continue;
        }
        size_t eq = text.find('=');
        if (!inside || eq == std::string::npos) continue;
        std::string key = lower(trimmed(text.substr(0, eq)));
        std::string value = trimmed(text.substr(eq + 1));
        bool repeat = sections > 1 || !seen.insert(key).second;
        if (!repeat) continue;
        const char *why = sections > 1 ? "only the first [tickboard_server] section is read"
                                       : "only the first of a key is read";
        if (key == "allow") {
            if (opts->settings_error.empty())
                opts->settings_error = std::string(path) + " line " + std::to_string(line) + ": allow = " + value +
                                       " would be ignored (" + why + "); write one allow list in the first "
                                       "[tickboard_server] section";
            continue;
        }
        const char *used = INI_get(ini, SETTINGS_GROUP, key.c_str());
        std::string used_text = used != nullptr ? std::string(key) + " = " + used : "the built-in default";
        LOG_ERROR_MSG("Warning: %s line %d: %s = %s is not read (%s); %s is used\n", path, line, key.c_str(),
                      value.c_str(), why, used_text.c_str());
    }
    fclose(fp);
}

// A number key that the reader cannot take as written keeps the documented
// fallback, and is named with it.
uint32_t read_number(INIFILE *ini, const char *path, const char *key, uint32_t max, uint32_t def, const char *what) {
    uint32_t got = INI_get_unumber(ini, SETTINGS_GROUP, key, 0, max, def);
    const char *value = INI_get(ini, SETTINGS_GROUP, key);
    if (value == nullptr) return got;
    uint64_t v = 0;
    bool hex = value[0] == '0' && value[1] == 'x';
    const char *digits = hex ? value + 2 : value;
    bool ok = hex ? (*digits != 0 && strspn(digits, "0123456789abcdefABCDEF") == strlen(digits) &&
                     strlen(digits) <= 8 && strtoul(digits, nullptr, 16) <= max)
                  : parse_digits(value, max, &v);
    if (!ok)
        LOG_ERROR_MSG("Warning: %s: %s = %s is not %s; using %u\n", path, key, value, what,
                      static_cast<unsigned>(got));
    return got;
}

void read_folder(INIFILE *ini, const char *key, std::optional<std::string> *slot) {
    const char *value = INI_get(ini, SETTINGS_GROUP, key);
    if (value != nullptr) *slot = value;
}

}  // namespace

void load_settings(ServerOptions *opts) {
    char *path = GetConfigFilepath("server.ini");
    if (path == nullptr) return;
    INIFILE *ini = INI_load(path);
    if (ini == nullptr) {
        write_default_settings(path);
        ini = INI_load(path);
        if (ini == nullptr) {
            free(path);
            return;
        }
    }
    check_repeats(path, ini, opts);
    opts->port = static_cast<uint16_t>(read_number(ini, path, "port", 65535, DEFAULT_PORT, "a port number 0 to 65535"));
    read_folder(ini, "fontdir", &opts->font_dir);
    read_folder(ini, "imagedir", &opts->image_dir);
    opts->autosave_seconds =
        read_number(ini, path, "autosave", AUTOSAVE_MAX_SECONDS, 0, "a number of seconds 0 to 3600");
    const char *allow = INI_get(ini, SETTINGS_GROUP, "allow");
    opts->settings_allow = allow != nullptr ? allow : "";
    opts->settings_path = path;
    read_live(INI_get(ini, SETTINGS_GROUP, "live"), path, opts);
    opts->http_port = static_cast<uint16_t>(read_number(ini, path, "http", 65535, 0, "a port number 0 to 65535"));
    const char *bind = INI_get(ini, SETTINGS_GROUP, "http_bind");
    if (bind != nullptr) opts->http_bind = bind;
    INI_unload(ini);
    free(path);
}
