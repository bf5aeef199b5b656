// The settings file "server.ini": defaults, created on first start.
#include "server/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ini.h"
#include "server/args.h"
#include "server/file_stuff.h"
#include "server/net.h"

static const char *const SETTINGS_GROUP = "tickboard_server";

// Writes the default settings file at path; nothing is reported on failure.
static void write_default_settings(const char *path) {
    INIFILE *ini = INI_EmptyINF();
    if (ini == nullptr) return;
    INI_UpdateItem(ini, SETTINGS_GROUP, "port", "32500");
    const char *sysroot = getenv("SYSTEMROOT");
    if (sysroot != nullptr) {
        std::string fonts = std::string(sysroot) + "\\fonts";
        INI_UpdateItem(ini, SETTINGS_GROUP, "fontdir", fonts.c_str());
    }
    INI_save(path, ini);
    INI_unload(ini);
}

// Replaces *slot with a copy of the setting, or null when it is absent.
static void take_setting(INIFILE *ini, const char *key, char **slot) {
    free(*slot);
    *slot = INI_getcopy(ini, SETTINGS_GROUP, key);
}

void LoadDefaults(void) {
    memset(&ctx, 0, sizeof(ctx));
    ctx.port = 32500;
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
    SetServerPort(static_cast<uint16_t>(INI_get_unumber(ini, SETTINGS_GROUP, "port", 0, 65535, 32500)));
    take_setting(ini, "fontdir", &font_dir);
    take_setting(ini, "imagedir", &image_dir);
    INI_unload(ini);
    free(path);
}
