// Log writer: one per process. A message is written only when every level
// bit it carries is enabled in the mask; it is prefixed with its source place
// when one is given and written to standard error at once (LOG_STDERR).
// Message texts bring their own "\n". Messages of any length are written
// whole: the buffers grow when one does not fit.
#ifndef TICKBOARD_LOGWRITE_H
#define TICKBOARD_LOGWRITE_H

#include <cstdint>

enum LogWrite_InfoType {
    LOG_INFO = 1,
    LOG_DEBUG = 2,
    LOG_ERROR = 4,
    LOG_STDERR = 8,
};

void LogWrite_Startup(int size, int flags, int LogLineCount);
void _LogWrite(const char *file, const char *func, uint32_t line, int flags, const char *strX, ...)
    __attribute__((format(printf, 5, 6)));
void LogWrite_SetFlags(int flags);
int LogWrite_GetFlags(void);
void LogWrite_Shutdown(void);

// Source file name without its folders, for the error and debug prefixes.
#define LOG_FILE_NAME (__builtin_strrchr(__FILE__, '/') ? __builtin_strrchr(__FILE__, '/') + 1 : __FILE__)
#define LOG_INFO_MSG(...) _LogWrite(nullptr, nullptr, __LINE__, LOG_INFO, __VA_ARGS__)
#define LOG_ERROR_MSG(...) _LogWrite(LOG_FILE_NAME, __func__, __LINE__, LOG_ERROR, __VA_ARGS__)
#define LOG_DEBUG_MSG(...) _LogWrite(LOG_FILE_NAME, __func__, __LINE__, LOG_DEBUG, __VA_ARGS__)

#endif
