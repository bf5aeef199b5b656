// The web server's pages, made from a copy of the show's layout: no item is
// read here, so the pages can be made on any thread. Everything returned is
// UTF-8. Nothing here throws: a page that cannot be made (memory) comes back
// empty.
#ifndef TICKBOARD_SERVER_WEBPAGE_H
#define TICKBOARD_SERVER_WEBPAGE_H

#include <cstdint>
#include <string>
#include <vector>

// A font or picture file the pages may load, served as /file/K where K is
// its place in uWebShow::files.
typedef struct udtServedFile {
    std::string path;
    std::string type;  // Content-Type
} uServedFile;

enum eWebElement {
    eWEB_PICTURE = 1,  // a picture stretched over x, y, w, h
    eWEB_CAPTION = 2,  // a caption of size w, h at x, y, scaled by sx, sy
    eWEB_SHOWN = 3,    // a counter's or timer's text from x, y on
};

// One thing drawn into a window, in drawing order.
typedef struct udtWebElement {
    int kind = 0;  // eWebElement
    int x = 0, y = 0, w = 0, h = 0;
    double sx = 1, sy = 1;
    int file = -1;  // picture or font: index into uWebShow::files
    int font_size = 0;
    uint32_t colour = 0;        // 0xRRGGBB
    int ascent = 0;             // baseline below the text's top
    std::string caption;        // bytes, drawn as Latin-1 like the window does
    uint32_t record = 0;        // eWEB_SHOWN: the item's record in `items`
    uint16_t widths[256] = {};  // eWEB_SHOWN: advance of each byte; 0 draws nothing
} uWebElement;

typedef struct udtWebWindow {
    std::string title;
    uint32_t width = 0, height = 0;
    uint32_t bg_colour = 0;
    std::vector<uWebElement> elements;
} uWebWindow;

// A counter or timer as the control page lists it.
typedef struct udtWebItem {
    std::string name;
    bool is_timer = false;
} uWebItem;

typedef struct udtWebShow {
    std::vector<uServedFile> files;
    std::vector<uWebWindow> windows;
    std::vector<uWebItem> items;
} uWebShow;

// Text as a JSON string with its quotes. Bytes are read as UTF-8 when they
// form valid UTF-8 and latin1 is false, otherwise as Latin-1; "<" is escaped
// too, so the result can stand inside a script element.
std::string json_string(const std::string &bytes, bool latin1);
// Text for HTML content or a quoted attribute, read as json_string reads it.
std::string html_text(const std::string &bytes, bool latin1);
// The Content-Type for a served file, from its name's extension.
const char *file_type(const std::string &path);

// GET /: the windows with titles, sizes, overlay addresses on `host` (as the
// request named it) and previews.
std::string index_page(const uWebShow &show, const std::string &host);
// GET /window/N; empty when there is no window N.
std::string window_page(const uWebShow &show, size_t n, bool transparent);
// GET /control.
std::string control_page(const uWebShow &show);
// GET /events.js: the shared worker that holds one event stream for all the
// pages of a browser.
const char *events_worker_script(void);
// One Server-Sent Event for the shown text of a record.
std::string text_event(uint32_t record, const std::string &text);

#endif
