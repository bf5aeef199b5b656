#include "common/logwrite.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dlist.h"

// Module state, one writer per process. strLogBuffer is null while the
// writer is not started. Both buffers are owned here; they grow when a
// message does not fit, so no text is ever cut or written past an end.
static int intLogFlags = 0;
static char *strLogBuffer = nullptr;   // message text, intLogSize bytes
static char *strLogBuffer2 = nullptr;  // composed line, intLineSize bytes
static size_t intLogSize = 0;
static size_t intLineSize = 0;
static DList *lstLog = nullptr;  // retained lines (heap copies), oldest first
static int intLineCount = 0;

static void FreeLog(void *x) { free(x); }

static void DropLogLine(void) {
    void *data = nullptr;
    if (dlist_remove(lstLog, lstLog->head, &data) == 0) FreeLog(data);
}

// Makes *buf hold at least need bytes; false (buffer kept) when it cannot.
static bool reserve(char **buf, size_t *size, size_t need) {
    if (need <= *size) return true;
    char *grown = static_cast<char *>(realloc(*buf, need));
    if (!grown) return false;
    *buf = grown;
    *size = need;
    return true;
}

void LogWrite_Startup(int size, int flags, int LogLineCount) {
    // A second start replaces the running writer as a shutdown would.
    LogWrite_Shutdown();
    intLineCount = LogLineCount;
    intLogFlags = flags;
    if (size < 1024) size = 1024;
    strLogBuffer = static_cast<char *>(calloc(static_cast<size_t>(size), 1));
    strLogBuffer2 = static_cast<char *>(calloc(static_cast<size_t>(size) + 256, 1));
    if (!strLogBuffer || !strLogBuffer2) {
        free(strLogBuffer);
        free(strLogBuffer2);
        strLogBuffer = nullptr;
        strLogBuffer2 = nullptr;
        return;
    }
    intLogSize = static_cast<size_t>(size);
    intLineSize = static_cast<size_t>(size) + 256;
    lstLog = nullptr;
    if (LogLineCount > 0) lstLog = NewDList(FreeLog);
}

// Formats into strLogBuffer, growing it when the text is longer; if growing
// fails the text is cut at the buffer's end.
static void format_message(const char *strX, va_list ap) {
    if (!strX) {
        strLogBuffer[0] = '\0';
        return;
    }
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(strLogBuffer, intLogSize, strX, ap);
    if (n >= 0 && static_cast<size_t>(n) >= intLogSize &&
        reserve(&strLogBuffer, &intLogSize, static_cast<size_t>(n) + 1))
        vsnprintf(strLogBuffer, intLogSize, strX, again);
    va_end(again);
    if (n < 0) strLogBuffer[0] = '\0';
}

static int compose(const char *file, const char *func, uint32_t line) {
    if (file && func) return snprintf(strLogBuffer2, intLineSize, "%s:%s(%u) : %s", file, func, line, strLogBuffer);
    if (file) return snprintf(strLogBuffer2, intLineSize, "%s:(%u) : %s", file, line, strLogBuffer);
    if (func) return snprintf(strLogBuffer2, intLineSize, "%s(%u) : %s", func, line, strLogBuffer);
    return snprintf(strLogBuffer2, intLineSize, "%s", strLogBuffer);
}

static void compose_line(const char *file, const char *func, uint32_t line) {
    int n = compose(file, func, line);
    if (n >= 0 && static_cast<size_t>(n) >= intLineSize &&
        reserve(&strLogBuffer2, &intLineSize, static_cast<size_t>(n) + 1))
        compose(file, func, line);
    if (n < 0) strLogBuffer2[0] = '\0';
}

static void retain_line(void) {
    if (!lstLog) return;
    char *copy = strdup(strLogBuffer2);
    if (!copy) return;
    if (dlist_ins_next(lstLog, lstLog->tail, copy) != 0) {
        FreeLog(copy);
        return;
    }
    if (lstLog->size > intLineCount) DropLogLine();
}

void _LogWrite(const char *file, const char *func, uint32_t line, int flags, const char *strX, ...) {
    if (!strLogBuffer) return;
    // Every level bit of the message must be enabled; LOG_STDERR is no level.
    if ((flags & intLogFlags & ~LOG_STDERR) != flags) return;
    va_list ap;
    va_start(ap, strX);
    format_message(strX, ap);
    va_end(ap);
    compose_line(file, func, line);
    if (intLogFlags & LOG_STDERR) {
        fputs(strLogBuffer2, stderr);
        fflush(stderr);
    }
    retain_line();
}

void LogWrite_SetFlags(int flags) { intLogFlags = flags & 0xF; }

int LogWrite_GetFlags(void) { return intLogFlags; }

void LogWrite_Shutdown(void) {
    free(strLogBuffer);
    free(strLogBuffer2);
    strLogBuffer = nullptr;
    strLogBuffer2 = nullptr;
    intLogSize = 0;
    intLineSize = 0;
    if (!lstLog) return;
    for (DLElement *e = lstLog->head; e; e = e->next) {
        fputs(static_cast<char *>(e->data), stderr);
        fflush(stderr);
    }
    FreeDList(lstLog);
    lstLog = nullptr;
}
