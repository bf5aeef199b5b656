// Path helpers.
#ifndef TICKBOARD_SERVER_FILE_STUFF_H
#define TICKBOARD_SERVER_FILE_STUFF_H

// New heap strings (caller frees): the preference folder, or the program's
// own folder, followed by fn; null when SDL cannot give the folder.
char *GetConfigFilepath(const char *fn);
char *GetExecFilepath(const char *fn);
// Normalises separators in place ("\" to "/", doubled "/" and "/./"
// dropped; a leading "\\" kept) and returns f.
char *depathsep_string(char *f);

bool has_samba_root_prefix(const char *f);
bool has_unix_root_prefix(const char *f);
bool has_localfile_prefix(const char *f);
bool has_windows_driveletter(const char *f);
bool is_local_file(const char *f);

#endif
