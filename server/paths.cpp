// Path helpers: files in the preference or program folder, and separator
// clean-up for the paths the loaders build.
#include "server/paths.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform.h"

// Takes ownership of folder and frees it with SDL_free on every path, even when calloc fails. A
// null folder yields null. SDL's folders end in a separator, so none is inserted here.
static char *join_sdl_path(char *folder, const char *fn) {
    if (folder == nullptr) return nullptr;
    if (fn == nullptr) fn = "";
    size_t len = strlen(folder) + strlen(fn) + 8;
    char *out = static_cast<char *>(calloc(len, 1));
    if (out != nullptr) {
        strcpy(out, folder);
        strcat(out, fn);
    }
    SDL_free(folder);
    return out;
}

char *GetConfigFilepath(const char *fn) { return join_sdl_path(SDL_GetPrefPath("PlumHarborLabs", "tickboard"), fn); }

char *GetExecFilepath(const char *fn) { return join_sdl_path(SDL_GetBasePath(), fn); }

bool has_samba_root_prefix(const char *f) { return f != nullptr && f[0] == '\\' && f[1] == '\\'; }

bool has_unix_root_prefix(const char *f) { return f != nullptr && f[0] == '/'; }

bool has_localfile_prefix(const char *f) { return f != nullptr && f[0] == '.'; }

// The f[0] test stops an empty string being read past its terminator. For example, "C:x" counts as
// a drive path.
bool has_windows_driveletter(const char *f) { return f != nullptr && f[0] != 0 && f[1] == ':'; }

// The name is tried relative to the current folder, whatever it starts with.
bool is_local_file(const char *f) {
    if (f == nullptr) return false;
    std::string path = std::string("./") + f;
    return plat_exists(path.c_str());
}

// Example: "a\.\b//c" becomes "a/./b//c" in the first pass. In the second pass each "/" swallows
// one following "./" or "/", giving "a/b/c". Writing never overtakes reading, so the work can be
// done in place.
char *depathsep_string(char *f) {
    if (f == nullptr) return nullptr;
    // A "\\server" share prefix keeps its two backslashes.
    size_t start = has_samba_root_prefix(f) ? 2 : 0;
    for (char *p = f + start; *p; p++)
        if (*p == '\\') *p = '/';
    size_t r = 0, w = 0;
    while (f[r] != 0) {
        char c = f[r++];
        f[w++] = c;
        if (c != '/') continue;
        if (f[r] == '.' && f[r + 1] == '/')
            r += 2;
        else if (f[r] == '/')
            r += 1;
    }
    f[w] = 0;
    return f;
}

// Example: ("fonts", "a.ttf") and ("fonts\", "a.ttf") both keep a single separator, giving
// "fonts/a.ttf" and "fonts\a.ttf" before normalising.
char *join_folder(const char *folder, const char *name) {
    std::string path;
    if (folder != nullptr && folder[0] != '\0') {
        path = folder;
        char last = path.back();
        if (last != '/' && last != '\\') path += '/';
    }
    path += name;
    return strdup(path.c_str());
}

char *resolve_picture_name(const char *folder, const char *value) {
    // value must not be null, since value[0] is read directly. The single leading "\" test also
    // covers "\\server" shares.
    bool absolute = has_unix_root_prefix(value) || value[0] == '\\' || has_windows_driveletter(value);
    char *path = absolute ? strdup(value) : join_folder(folder, value);
    return depathsep_string(path);
}

char *resolve_font_name(const char *folder, const char *value) {
    while (*value == ' ' || *value == '\t') value++;
    char *path = nullptr;
    // A file that opens as named, relative to the current folder or absolute, wins over the copy
    // inside folder.
    FILE *fp = plat_fopen(value, "r");
    if (fp != nullptr) {
        fclose(fp);
        path = strdup(value);
    } else {
        path = join_folder(folder, value);
    }
    return depathsep_string(path);
}

// Examples: "a/b/c.ini" gives "a/b", "C:\x" gives "C:", and "/x" or "x" gives "./".
char *folder_of(const char *path) {
    std::string dir = path != nullptr ? path : "";
    size_t cut = dir.find_last_of("/\\");
    // A separator only in the first place leaves nothing before it.
    if (cut == std::string::npos || cut == 0) return strdup("./");
    return strdup(dir.substr(0, cut).c_str());
}
