// The display server's item model: item records, the item table and the
// kind tables, and the timer's clock. The network context lives in
// server/net.h, the parsed command in server/protocol.h.
#ifndef TICKBOARD_SERVER_ITEMS_H
#define TICKBOARD_SERVER_ITEMS_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

// Size limits of the item model.
constexpr uint32_t MAX_ITEMS = 256;       // records in `items`
constexpr uint32_t MAX_KIND_ITEMS = 256;  // entries in each kind table
constexpr int MAX_ATTACHED_ITEMS = 16;    // attached items per game bar
// Longest countdown: 99 days 23:59:59, the most a timer's day field shows.
constexpr uint64_t MAX_COUNTDOWN_MS = 8639999000ULL;

enum eItemType {
    eType_Counter = 1,
    eType_Timer = 2,
    eType_GameBar = 3,
    eType_Text = 4,
};

enum eStatus {
    eSTATUS_STOPPED = 0,
    eSTATUS_RUNNING = 1,
};

typedef struct udtWindow {
    uint32_t width;
    uint32_t height;
    SDL_Window *window;
    SDL_Renderer *renderer;
    uint32_t window_id;  // only for windows sized from the font template
} uWindow;

typedef struct udtFont {
    int font_size;
    char *font_name;  // resolved path, null when the item names no font
    TTF_Font *ttf;
    SDL_Texture *font;  // glyph atlas: the dictionary's glyphs in one row
    uint32_t colour;    // 0xRRGGBB
    uint16_t dict_height;
    uint16_t dict_width[256];
    uint16_t dict_offset[256];
} uFont;

typedef struct udtCommon {
    char *ini_group;     // section name; null for game bars
    char *name;          // null for game bars
    char *window_title;  // UTF-8, whatever the file held
    uint32_t print_row;
    uint32_t print_col;
    uint32_t bg_colour;  // 0xRRGGBB
    char *background_image;
    SDL_Texture *background;
} uCommon;

struct udtItem;

typedef struct udtGameBarData {
    uint32_t game_bar_id;  // configuration number + 1, never 0
    char *filename;
    SDL_Texture *bar;
    int child_count;
    struct udtItem **attached_items;  // MAX_ATTACHED_ITEMS entries
} uGameBarData;

typedef struct udtTextData {
    char *text;  // the caption in UTF-8, whatever the file held
    SDL_Texture *texture;
} uTextData;

typedef struct udtTimerData {
    uint64_t ticks;  // elapsed milliseconds
    int status;      // eStatus
    bool dont_display_days;
    uint64_t start_ticks;  // SDL_GetTicks64 when ticks was last brought up to date
    uint64_t countdown;    // duration in milliseconds; 0: an ordinary timer
} uTimerData;

typedef struct udtCounterData {
    bool lead_zeroes;
    int64_t counter;
} uCounterData;

typedef struct udtItem {
    int item_type;  // eItemType; 0 marks a free record
    uCommon common;
    uFont font;
    uWindow window;
    uint32_t parent_idx;  // game_bar_id of the parent, 0 when top-level
    struct udtItem *parent;
    union {
        uGameBarData game_bar;
        uTextData text;
        uTimerData timer;
        uCounterData counter;
    } t;
} uItem;

// The item table and the kind tables (pointers into `items`), owned here.
// Created by create_item_tables, filled by the loader, released by
// shutdown_counters_and_timers.
extern uItem *items;
extern uint32_t total_count;
extern uItem **timers;
extern uItem **counters;
extern uItem **texts;
extern uItem **gamebars;
extern uint32_t timer_count;
extern uint32_t counter_count;
extern uint32_t text_count;
extern uint32_t gamebar_count;



// Empty tables (any earlier ones released first); false when memory runs
// out, in which case shutdown_counters_and_timers still frees what was made.
bool create_item_tables(void);
// The window an item draws into: its game bar's for attached items.
uWindow *GetWindow(uItem *item);
// The first record's window of the show (the window system is reached
// through it); null when no item has a window.
SDL_Window *first_item_window(void);
// Index of the first free record (the number of records in use while loading).
uint32_t GetLastIndex(void);
// Exact, case-sensitive lookups; -1 when no item bears the name.
int64_t NamedCounterToIndex(const char *name);
int64_t NamedTimerToIndex(const char *name);

// Timers and countdowns. A timer's `ticks` is its elapsed time; a countdown
// (`countdown` > 0) shows what is left of its duration instead.

// Brings a running timer's elapsed time up to `now` (SDL_GetTicks64
// milliseconds). A countdown whose time has run out holds at exactly its
// duration and reports it: true then, and the caller (the loop) stops and
// saves it. A stopped timer is left as it is. Nothing here touches the disk.
bool advance_timer(uItem *item, uint64_t now);
// The timer as advance_timer would leave it, without changing it; *ran_out
// as advance_timer would answer.
uTimerData timer_as_of(const uTimerData *timer, uint64_t now, bool *ran_out);
// Milliseconds left of a countdown as of its last advance, never below 0;
// 0 for an ordinary timer.
uint64_t timer_left_ms(const uTimerData *timer);
// The time the timer shows, in milliseconds, as of its last advance: the
// elapsed time, or for a countdown the time left rounded up to the second.
uint64_t timer_shown_ms(const uTimerData *timer);
// Milliseconds from its last advance until the shown text of a running timer
// changes (for a countdown this includes running out); UINT64_MAX for a
// stopped timer, whose text never changes by itself.
uint64_t ms_until_timer_changes(const uTimerData *timer);

void release_font(uFont *font);
void release_window(uWindow *window);
void release_common(uCommon *common);
// Releases every record (textures before renderers) and frees the tables.
void shutdown_counters_and_timers(void);
// Drops every record's window, renderer and textures without
// releasing them: after the window system is gone, releasing them would
// call into it. The rest is released as usual afterwards.
void forget_window_system_objects(void);

#endif
