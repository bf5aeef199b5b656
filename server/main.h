// The display server's item model: item records and their tables. The
// network context lives in server/net.h, the parsed command in
// server/protocol.h.
#ifndef TICKBOARD_SERVER_MAIN_H
#define TICKBOARD_SERVER_MAIN_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>

// Size limits of the item model.
constexpr uint32_t MAX_ITEMS = 256;       // records in `items`
constexpr uint32_t MAX_KIND_ITEMS = 256;  // entries in each kind table
constexpr int MAX_ATTACHED_ITEMS = 16;    // attached items per game bar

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
    char *ini_group;  // section name; null for game bars
    char *name;       // null for game bars
    char *window_title;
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
    char *text;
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

// The item table and the kind tables (pointers into `items`). Created by
// create_item_tables, filled by LoadGameConfig, released by
// shutdown_counters_and_timers (server/items.h).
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

#endif
