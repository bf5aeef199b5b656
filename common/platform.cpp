/*
 * Gathers the operating-system-specific console and file calls behind one set of functions, with a
 * Windows branch and a POSIX branch built from the same declarations. On Windows, each path is
 * first converted from UTF-8 to UTF-16 by widen. Most functions fall back to the narrow, code-page
 * form when that conversion or the wide call fails. The temporary-file functions share one name
 * form: folder, a dot, the target's name, TEMP_MARK and six letters or digits. is_temp_of
 * recognises exactly that form, so leftover cleanup removes only files a save could have made.
 */
#include "common/platform.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Shared by creation and cleanup; files made under a different mark would no longer be recognised
// as leftovers.
static const char *const TEMP_MARK = ".tmp-";

// True for prefix followed by exactly six letters or digits: the names
// plat_create_temp_beside gives the temporary files of one target.
static bool is_temp_of(const char *entry, const std::string &prefix) {
    // For example, with prefix ".a.txt.tmp-", the entry ".a.txt.tmp-Ab3x9Z" matches but
    // ".a.txt.tmp-Ab3x9Z~" does not. The loop below stops at a NUL, because isalnum is false for
    // it, so a short entry is never read past its end.
    if (strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
    const char *rest = entry + prefix.size();
    for (int i = 0; i < 6; i++)
        if (!isalnum(static_cast<unsigned char>(rest[i]))) return false;
    return rest[6] == '\0';
}

// The folder part of path (with its final separator) and the file name.
static void split_path(const std::string &path, std::string *folder, std::string *name) {
    // Walks back to the last separator: "dir/sub/f.txt" gives folder "dir/sub/" and name "f.txt",
    // while "f.txt" gives an empty folder.
    size_t cut = path.size();
    while (cut > 0 && !plat_is_separator(path[cut - 1])) cut--;
#ifdef _WIN32
    // "C:name" names a file in drive C's current folder.
    if (cut == 0 && path.size() >= 2 && path[1] == ':') cut = 2;
#endif
    *folder = path.substr(0, cut);
    *name = path.substr(cut);
}

bool plat_should_hold_console(int status, unsigned long console_processes, bool stdio_on_console) {
    // For example, status 1 with a count of 1 and console stdio holds the window; a count of 2 or
    // 0, or a status of 0, does not.
    return status != 0 && console_processes == 1 && stdio_on_console;
}

#ifdef _WIN32

// ---- Windows -----------------------------------------------------------------

// The UTF-16 form Windows' file functions take; false when text is not UTF-8.
static bool widen(const char *text, std::wstring *out) {
    // A length of -1 makes the count include the terminating NUL; the null output asks only for
    // that count.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    out->assign(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &(*out)[0], n) != n) return false;
    // Drops the NUL counted in n, so the string's length is the text's own.
    out->resize(static_cast<size_t>(n - 1));
    return true;
}

void plat_console_setup(void) {
    // The C run-time has no line buffering (_IOLBF means full buffering).
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
}

void plat_hold_console_before_exit(int status) {
    // Room for two: all that matters is whether there is more than one.
    DWORD ids[2];
    DWORD count = GetConsoleProcessList(ids, 2);
    DWORD mode;
    // GetConsoleMode fails on a pipe or file, so both handles must be console handles.
    bool on_console = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
    if (!plat_should_hold_console(status, count, on_console)) return;
    fputs("Press Enter to close this window.\n", stdout);
    fflush(stdout);
    int c;
    // Stops at end of input as well as at a newline, so closed input cannot make it wait forever.
    do c = getchar();
    while (c != EOF && c != '\n');
}

FILE *plat_fopen(const char *path, const char *mode) {
    std::wstring wpath, wmode;
    // Text that is not UTF-8, or a wide open that fails, gets a second try with the bytes as
    // given.
    if (widen(path, &wpath) && widen(mode, &wmode)) {
        FILE *fp = _wfopen(wpath.c_str(), wmode.c_str());
        if (fp != nullptr) return fp;
    }
    return fopen(path, mode);
}

bool plat_exists(const char *path) {
    std::wstring wpath;
    if (widen(path, &wpath) && GetFileAttributesW(wpath.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool plat_make_folder(const char *path) {
    std::wstring wpath;
    if (!widen(path, &wpath)) return false;
    if (_wmkdir(wpath.c_str()) == 0 || errno == EEXIST) return true;
    return false;
}

bool plat_is_separator(char c) { return c == '/' || c == '\\'; }

// Links are rare on Windows and replacing one needs other rights; the
// path is used as given.
std::string plat_save_target(const char *fname) { return fname; }

// Six characters that differ between calls, processes and moments; a name
// that is taken anyway is detected by the exclusive create and drawn again.
static std::string random_suffix(void) {
    static uint64_t calls = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The call counter makes draws within one counter tick differ, and the process id in the high
    // bits keeps processes apart.
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                 (++calls * 0x9E3779B97F4A7C15ull);
    // splitmix64 finaliser: every input bit reaches every character.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    // Each character takes x modulo 62 before x is divided by 62, so six characters use about 36
    // bits of the mixed value.
    for (int i = 0; i < 6; i++, x /= 62) s += digits[x % 62];
    return s;
}

FILE *plat_create_temp_beside(const char *target, std::string *tmp_path) {
    std::string folder, name;
    split_path(target, &folder, &name);
    // Only EEXIST draws a new name; any other open error ends the attempt at once with errno set.
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string path = folder + "." + name + TEMP_MARK + random_suffix();
        std::wstring wpath;
        // _O_EXCL ensures that an existing file of the drawn name is never opened or truncated.
        int fd = widen(path.c_str(), &wpath)
                     ? _wopen(wpath.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE)
                     : _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE *fp = _fdopen(fd, "wb");
        if (fp == nullptr) {
            _close(fd);
            // Deletes the just-created empty file so that a failure leaves nothing behind.
            plat_remove(path.c_str());
            return nullptr;
        }
        *tmp_path = path;
        return fp;
    }
    return nullptr;
}

// fflush hands the C buffer to the system and _commit then writes it to disk; the && skips _commit
// when the flush fails.
bool plat_sync(FILE *fp) { return fflush(fp) == 0 && _commit(_fileno(fp)) == 0; }

// rename() refuses an existing target on Windows; MoveFileEx replaces it in
// one step and, failing, leaves it as it was.
// The errno-style reason for the calling thread's last Windows error.
static int errno_of_last_error(void) {
    // Maps the common Windows errors to errno values; every other error reads as EIO.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

bool plat_replace(const char *tmp_path, const char *target) {
    // With MOVEFILE_WRITE_THROUGH, the call returns only once the move has reached the disk.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    std::wstring wtmp, wtarget;
    // The narrow form is used when either path fails to widen.
    BOOL moved = widen(tmp_path, &wtmp) && widen(target, &wtarget) ? MoveFileExW(wtmp.c_str(), wtarget.c_str(), flags)
                                                                   : MoveFileExA(tmp_path, target, flags);
    if (!moved) errno = errno_of_last_error();
    return moved;
}

void plat_remove(const char *path) {
    // Restoring errno lets cleanup after a failure keep that failure's reason for the caller.
    int saved = errno;
    std::wstring wpath;
    if (widen(path, &wpath))
        DeleteFileW(wpath.c_str());
    else
        DeleteFileA(path);
    errno = saved;
}

void plat_remove_temp_leftovers(const char *target) {
    std::string folder, name;
    split_path(target, &folder, &name);
    std::string prefix = "." + name + TEMP_MARK;
    std::wstring pattern;
    // The "*" matches a tail of any length, so is_temp_of still checks for exactly six characters.
    if (!widen((folder + prefix + "*").c_str(), &pattern)) return;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // cFileName holds MAX_PATH UTF-16 units, and no unit needs more than 3 UTF-8 bytes, so
        // four bytes per unit always fit.
        char entry[MAX_PATH * 4];
        if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, entry, sizeof(entry), nullptr, nullptr) <= 0) continue;
        if (is_temp_of(entry, prefix)) plat_remove((folder + entry).c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

int plat_file_id(const char *path, PlatFileId *id) {
    std::wstring wpath;
    if (!widen(path, &wpath)) return EINVAL;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wpath.c_str(), GetFileExInfoStandard, &data)) return errno_of_last_error();
    *id = PlatFileId();
    id->folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id->regular = !id->folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    id->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    uint64_t t =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns ticks from 1601, so the result is nanoseconds from that epoch;
    // comparing two ids still works.
    id->mtime_ns = static_cast<int64_t>(t) * 100;  // 100 ns units
    return 0;
}

#else

// ---- POSIX -------------------------------------------------------------------

// Line-buffered on a terminal, flushed at exit elsewhere: as it always was.
void plat_console_setup(void) {}

// A terminal outlives the programs it runs.
void plat_hold_console_before_exit(int) {}

FILE *plat_fopen(const char *path, const char *mode) { return fopen(path, mode); }

bool plat_exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// mkdir narrows 0777 by the process umask.
bool plat_make_folder(const char *path) { return mkdir(path, 0777) == 0 || errno == EEXIST; }

bool plat_is_separator(char c) { return c == '/'; }

std::string plat_save_target(const char *fname) {
    // Passing null makes realpath allocate the result. It yields null for a missing file, and then
    // fname is used as given so that a new file can still be saved.
    char *resolved = realpath(fname, nullptr);
    std::string target = resolved ? resolved : fname;
    free(resolved);
    return target;
}

// Permission bits for the new file: the old file's, or what a plain create
// would give.
static mode_t target_mode(const char *fname) {
    struct stat st;
    // Masking with 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    if (stat(fname, &st) == 0) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is restored at once; for example, a umask of
    // 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FILE *plat_create_temp_beside(const char *target, std::string *tmp_path) {
    std::string folder, name;
    split_path(target, &folder, &name);
    std::string path = folder + "." + name + TEMP_MARK + "XXXXXX";
    // mkstemp fills in the XXXXXX in place and creates the file exclusively; fchmod then gives it
    // the target's bits.
    int fd = mkstemp(&path[0]);
    if (fd < 0) return nullptr;
    FILE *fp = fchmod(fd, target_mode(target)) == 0 ? fdopen(fd, "w") : nullptr;
    if (fp == nullptr) {
        close(fd);
        unlink(path.c_str());
        return nullptr;
    }
    *tmp_path = path;
    return fp;
}

bool plat_sync(FILE *fp) { return fflush(fp) == 0 && fsync(fileno(fp)) == 0; }

// Because the temporary file sits in the target's folder, rename stays on one file system and
// swaps the file in one step.
bool plat_replace(const char *tmp_path, const char *target) { return rename(tmp_path, target) == 0; }

void plat_remove(const char *path) {
    int saved = errno;
    unlink(path);
    errno = saved;
}

void plat_remove_temp_leftovers(const char *target) {
    std::string folder, name;
    split_path(target, &folder, &name);
    std::string prefix = "." + name + TEMP_MARK;
    // An empty folder part means the current directory.
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent *e = readdir(dir)) {
        if (!is_temp_of(e->d_name, prefix)) continue;
        std::string path = folder + e->d_name;
        struct stat st;
        // lstat does not follow links, so a link with a matching name is left alone; only regular
        // files are deleted.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) plat_remove(path.c_str());
    }
    closedir(dir);
}

int plat_file_id(const char *path, PlatFileId *id) {
    struct stat st;
    if (stat(path, &st) != 0) return errno;
    *id = PlatFileId();
    id->regular = S_ISREG(st.st_mode);
    id->folder = S_ISDIR(st.st_mode);
    id->volume = static_cast<uint64_t>(st.st_dev);
    id->index = static_cast<uint64_t>(st.st_ino);
    id->size = static_cast<uint64_t>(st.st_size);
    // Whole seconds are scaled to nanoseconds before the nanosecond part is added.
    id->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id->ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return 0;
}

#endif
