// Path helpers.
#ifndef TICKBOARD_SERVER_PATHS_H
#define TICKBOARD_SERVER_PATHS_H

// New heap strings (caller frees): the preference folder, or the program's
// own folder, followed by fn; null when SDL cannot give the folder.
char *GetConfigFilepath(const char *fn);
char *GetExecFilepath(const char *fn);
// Normalises separators in place ("\" to "/", doubled "/" and "/./"
// dropped; a leading "\\" kept) and returns f.
char *depathsep_string(char *f);

// New heap string "folder/name", without doubling a separator already at the
// folder's end; an empty or null folder leaves the name alone. Null only when
// memory runs out.
char *join_folder(const char *folder, const char *name);
// Picture names: "/x", "\x" and "C:x" unchanged, anything else inside
// `folder`; normalised. New heap string, null only when memory runs out.
char *resolve_picture_name(const char *folder, const char *value);
// Font names: leading blanks skipped; a file that opens as named is used as
// it is, otherwise the name is looked up inside `folder`; normalised.
char *resolve_font_name(const char *folder, const char *value);
// Everything before the last "/" or "\" of path, or "./" when there is none
// (or only one, in the first place). New heap string.
char *folder_of(const char *path);

bool has_samba_root_prefix(const char *f);
bool has_unix_root_prefix(const char *f);
bool has_localfile_prefix(const char *f);
bool has_windows_driveletter(const char *f);
bool is_local_file(const char *f);

#endif
