// The settings file "server.ini": defaults, created on first start.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    opts->port = static_cast<uint16_t>(INI_get_unumber(ini, SETTINGS_GROUP, "port", 0, 65535, DEFAULT_PORT));
    read_folder(ini, "fontdir", &opts->font_dir);
    read_folder(ini, "imagedir", &opts->image_dir);
    opts->autosave_seconds = INI_get_unumber(ini, SETTINGS_GROUP, "autosave", 0, AUTOSAVE_MAX_SECONDS, 0);
    const char *allow = INI_get(ini, SETTINGS_GROUP, "allow");
    opts->settings_allow = allow != nullptr ? allow : "";
    opts->settings_path = path;
    read_live(INI_get(ini, SETTINGS_GROUP, "live"), path, opts);
    INI_unload(ini);
    free(path);
}
