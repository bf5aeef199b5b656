// Operating-system differences, kept in this one module so that the rest of
// the code is the same on Linux and Windows. Paths are UTF-8 on both (SDL
// hands the programs UTF-8 command lines and folders on Windows too).
#ifndef TICKBOARD_COMMON_PLATFORM_H
#define TICKBOARD_COMMON_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

// Makes standard output reach a console or pipe line by line, as standard
// error already does: on Windows both are left fully buffered on a pipe.
void plat_console_setup(void);

// A program double-clicked in Explorer gets a console window of its own,
// which closes the moment the program ends, taking its last words with it.
// True when a program that ends with status should keep that window open
// until Enter: status is not 0 (the help or a failure), the program is the
// only process attached to its console (console_processes, as
// GetConsoleProcessList counts them; 0 without a console) and its standard
// input and output are that console (stdio_on_console). Started from a
// Command Prompt, a script or with redirected streams, it never waits.
bool plat_should_hold_console(int status, unsigned long console_processes, bool stdio_on_console);
// On Windows, when plat_should_hold_console holds for this process: prints
// "Press Enter to close this window." and waits for Enter (or the end of
// standard input). Elsewhere it does nothing.
void plat_hold_console_before_exit(int status);

// fopen for a UTF-8 path (on Windows also for a path the system's code page
// can spell but UTF-8 cannot). Null on failure, like fopen.
FILE *plat_fopen(const char *path, const char *mode);
// True when path names something that exists (file or folder).
bool plat_exists(const char *path);
// Makes the folder path (its parent must exist); true when it is there
// afterwards, also when it already was. The reason is left in errno.
bool plat_make_folder(const char *path);
// True for a character that separates folders in a path: "/", and on
// Windows also a backslash.
bool plat_is_separator(char c);

// The file a save should replace: on Linux a symbolic link is followed, so
// the link stays and its target gets the new text; elsewhere fname itself.
std::string plat_save_target(const char *fname);

// Every function below that fails leaves the reason in errno.

// Creates and opens for writing (binary) a new file beside target, named
// ".NAME.tmp-XXXXXX" with NAME the target's file name and XXXXXX random,
// with the target's permission bits where the system has them (those a
// plain create gives when the target is missing). Fills *tmp_path and
// returns the stream; null (with nothing left behind) on failure.
FILE *plat_create_temp_beside(const char *target, std::string *tmp_path);
// Flushes fp and waits until its bytes are on the disk. False on failure.
bool plat_sync(FILE *fp);
// Puts the file tmp_path in the place of target in one step, replacing an
// existing target. False on failure; the old target is then left whole.
bool plat_replace(const char *tmp_path, const char *target);
// Deletes a file; nothing is reported and errno is left as it was.
void plat_remove(const char *path);
// Deletes the temporary files that interrupted saves of target left beside
// it (regular files named ".NAME.tmp-" and six letters or digits) and
// nothing else.
void plat_remove_temp_leftovers(const char *target);

// What tells a file apart from an edited or replaced one.
struct PlatFileId {
    bool regular;  // a plain file (not a folder or device)
    bool folder;
    uint64_t volume;  // device or volume serial
    uint64_t index;   // inode or file index; 0 where the system has none
    uint64_t size;
    int64_t mtime_ns;  // last change of the content
    int64_t ctime_ns;  // last change of the entry (Linux); 0 elsewhere
};
// Fills *id for path; 0, or the errno-style reason (ENOENT for a missing
// file).
int plat_file_id(const char *path, PlatFileId *id);

#endif
