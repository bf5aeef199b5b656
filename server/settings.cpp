// The settings file "server.ini": defaults, created on first start.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ini.h"
#include "common/wire.h"
#include "server/allow.h"
#include "server/args.h"
#include "server/paths.h"
#include "server/live.h"
#include "server/net.h"
#include "server/safekeeping.h"

static const char *const SETTINGS_GROUP = "tickboard_server";
// The settings file's "allow", checked once the command line is known.
static std::string strSettingsAllow;
static std::string strSettingsPath;

// Writes the default settings file at path; nothing is reported on failure.
static void write_default_settings(const char *path) {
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

void LoadDefaults(void) {
    memset(&ctx, 0, sizeof(ctx));
    live_mode = false;
    http_port = 0;
    SetServerPort(DEFAULT_PORT);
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
    SetServerPort(static_cast<uint16_t>(INI_get_unumber(ini, SETTINGS_GROUP, "port", 0, 65535, DEFAULT_PORT)));
    replace_setting(&font_dir, INI_get(ini, SETTINGS_GROUP, "fontdir"));
    replace_setting(&image_dir, INI_get(ini, SETTINGS_GROUP, "imagedir"));
    autosave_seconds = INI_get_unumber(ini, SETTINGS_GROUP, "autosave", 0, AUTOSAVE_MAX_SECONDS, 0);
    const char *allow = INI_get(ini, SETTINGS_GROUP, "allow");
    strSettingsAllow = allow != nullptr ? allow : "";
    strSettingsPath = path;
    live_from_settings(INI_get(ini, SETTINGS_GROUP, "live"), path);
    http_port = static_cast<uint16_t>(INI_get_unumber(ini, SETTINGS_GROUP, "http", 0, 65535, 0));
    replace_setting(&http_bind, INI_get(ini, SETTINGS_GROUP, "http_bind"));
    INI_unload(ini);
    free(path);
}

bool apply_settings_allow_list(void) {
    if (allow_from_command_line) return true;
    std::string bad;
    if (allow_list_set(strSettingsAllow.c_str(), &bad)) return true;
    printf("allow in %s: \"%s\" is not an IPv4 address or address block\n", strSettingsPath.c_str(), bad.c_str());
    return false;
}
