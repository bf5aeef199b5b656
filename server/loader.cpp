// Game configuration loader: the header section, one section per item, and
// the tables of server/main.h filled in record order.
#include "server/loader.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/text_encoding.h"
#include "common/utils.h"
#include "server/game_document.h"
#include "server/game_warnings.h"
#include "server/paths.h"
#include "server/graphics.h"
#include "server/items.h"

namespace {

// The folders pictures and fonts are looked up in, for the load under way.
struct Folders {
    // Filled from the server options at each LoadGameConfig, and an empty string when the option
    // is unset. load_font and the graphics loaders read it.
    std::string fonts;
    std::string images;
} folders;

// Bounds every count checked here, so the four top-level counts together stay within MAX_ITEMS.
constexpr uint32_t MAX_COUNT = 16;  // largest count in the header or a game bar
// Passed as the atlas dictionary for timers and counters.
constexpr const char *DIGIT_DICT = "0123456789 -+:.";
// Passed to load_graphics in place of a caption; the padded caption plays the same part for texts.
constexpr const char *TIMER_TEMPLATE = " 99 99:99.99 ";
constexpr const char *COUNTER_TEMPLATE = " 9999 ";

// Section name of timer/counter/text number idx, with the "gamebar_%u_"
// prefix when the item is attached.
std::string item_section(const uItem *item, const char *kind, uint32_t idx) {
    char prefix[32] = "";
    // parent_idx holds game_bar_id, which is the configuration number plus one. Example: timer 1
    // of the bar with id 3 gives gamebar_2_timer_1, and the same timer at top level gives timer_1.
    if (item->parent != nullptr) snprintf(prefix, sizeof(prefix), "gamebar_%u_", item->parent_idx - 1);
    char section[96];
    snprintf(section, sizeof(section), "%s%s_%u", prefix, kind, idx);
    return section;
}

// A value shown on screen or as a window title, in UTF-8 (Latin-1 values are
// converted); `fallback` when the key is absent. A heap string, null when
// memory runs out.
char *read_shown_text(INIFILE *ini, const char *group, const char *key, const char *fallback) {
    const char *value = INI_get(ini, group, key);
    // The fallback is converted the same way as a value found in the file.
    return text_to_utf8(value != nullptr ? value : fallback);
}

// Window, background and atlas of a loaded timer, counter or text.
int load_graphics(uItem *item, const char *templ, const char *dict) {
    // The background is loaded first; when it fails, the font is never tried.
    if (do_background_load(item, &item->common, &item->font, &item->window, folders.images.c_str()) != 0) return 1;
    return do_font_load(item, templ, dict, &item->common, &item->font);
}

// Takes the next free record for an attached item of game bar `gb` and
// appends it to the kind table `table`; null after logging when a table is
// full.
uItem *attach_record(uItem *gb, uItem **table, uint32_t *count, const char *kind, uint32_t j) {
    // Both limits are checked before anything changes, so a refused item leaves the counts and the
    // bar untouched.
    uint32_t idx = GetLastIndex();
    if (idx >= MAX_ITEMS) {
        LOG_ERROR_MSG("No room for gamebar_%u_%s_%u: a show holds at most %u items\n", gb->t.game_bar.game_bar_id - 1,
                      kind, j, MAX_ITEMS);
        return nullptr;
    }
    if (*count >= MAX_KIND_ITEMS) {
        LOG_ERROR_MSG("No room for gamebar_%u_%s_%u: a show holds at most %u of that kind\n",
                      gb->t.game_bar.game_bar_id - 1, kind, j, MAX_KIND_ITEMS);
        return nullptr;
    }
    uItem *record = &items[idx];
    // The parent link is set before the loader runs, because item_section reads it to name the
    // section.
    record->parent_idx = gb->t.game_bar.game_bar_id;
    record->parent = gb;
    // child_count cannot pass MAX_ATTACHED_ITEMS here, since load_gamebar_children refuses larger
    // sums before attaching.
    gb->t.game_bar.attached_items[gb->t.game_bar.child_count++] = record;
    table[(*count)++] = record;
    // total_count grows with each attached record, so shutdown releases the record even if its
    // loader fails.
    total_count++;
    return record;
}

typedef int (*ItemLoader)(INIFILE *, uint32_t, uItem *);

// Loads `n` attached items of one kind; the result of the last loader, or 0.
int load_attached(INIFILE *ini, uItem *gb, uint32_t n, uItem **table, uint32_t *count, const char *kind,
                  ItemLoader loader) {
    int rc = 0;
    // Stops after the first loader that fails and returns its result.
    for (uint32_t j = 0; j < n && rc == 0; j++) {
        uItem *record = attach_record(gb, table, count, kind, j);
        if (record == nullptr) return 1;
        rc = loader(ini, j, record);
    }
    return rc;
}

// Loads `n` top-level items of one kind into the records from `first` on.
int load_top_level(uint32_t first, uint32_t n, uItem **table, ItemLoader loader) {
    for (uint32_t i = 0; i < n; i++) {
        // Top-level records sit at fixed indices, starting at `first`.
        table[i] = &items[first + i];
        if (loader(config_ini, i, table[i]) != 0) return 1;
    }
    return 0;
}

// The loaded game bars, top-level counts included, with their records placed
// after all top-level items.
int load_gamebars(void) {
    for (uint32_t g = 0; g < gamebar_count; g++) {
        // Runs after all top-level items are typed, so each bar takes the first free record and
        // its attached items follow it. Example: with 2 timers, 1 counter and no texts, gamebar_0
        // takes record 3, its two counters take 4 and 5, and gamebar_1 takes record 6.
        uint32_t idx = GetLastIndex();
        if (idx >= MAX_ITEMS) {
            LOG_ERROR_MSG("No room for gamebar_%u: a show holds at most %u items\n", g, MAX_ITEMS);
            return 1;
        }
        gamebars[g] = &items[idx];
        if (LoadGameBar(config_ini, static_cast<int>(g), gamebars[g]) != 0) return 1;
    }
    return 0;
}

// The attached-item array, the window title and the picture name.
int load_gamebar_keys(INIFILE *ini, const char *group, uItem *item) {
    // Sized to MAX_ATTACHED_ITEMS slots, the limit that load_gamebar_children checks against.
    item->t.game_bar.attached_items = static_cast<uItem **>(calloc(MAX_ATTACHED_ITEMS, sizeof(uItem *)));
    item->t.game_bar.child_count = 0;
    if (item->t.game_bar.attached_items == nullptr) return 1;
    // A bar's window title comes from its "name" key, or the section name when that key is absent.
    item->common.window_title = read_shown_text(ini, group, "name", group);
    // A bar without a picture name fails the whole load.
    item->t.game_bar.filename = INI_getcopy(ini, group, "background");
    if (item->t.game_bar.filename == nullptr) {
        LOG_INFO_MSG("Gamebar background has no image\n");
        LOG_ERROR_MSG("%s has no \"background\" key naming its picture\n", group);
        return 1;
    }
    return 0;
}

// Attached counters, then timers, then texts; the first failure ends it.
int load_gamebar_children(INIFILE *ini, const char *group, uItem *item) {
    uint32_t n_counters = checked_number(ini, group, "counter_count", 0, MAX_COUNT, 0);
    uint32_t n_timers = checked_number(ini, group, "timer_count", 0, MAX_COUNT, 0);
    // Game bars read their text count from "text_counter", while the header uses "text_count".
    uint32_t n_texts = checked_number(ini, group, "text_counter", 0, MAX_COUNT, 0);
    std::string prefix = std::string(group) + "_";
    warn_count_mismatch(ini, group, "counter_count", n_counters, prefix.c_str(), "counter");
    warn_count_mismatch(ini, group, "timer_count", n_timers, prefix.c_str(), "timer");
    warn_count_mismatch(ini, group, "text_counter", n_texts, prefix.c_str(), "text");
    uint32_t attached = n_counters + n_timers + n_texts;
    // Checked before any record is taken. Each count is at most 16, so the sum cannot overflow.
    // Example: 8 counters, 6 timers and 3 texts make 17 and fail.
    if (attached > static_cast<uint32_t>(MAX_ATTACHED_ITEMS)) {
        LOG_ERROR_MSG("Gamebar %s has %u attached items; at most %d fit\n", group, attached, MAX_ATTACHED_ITEMS);
        return 1;
    }
    // Counters, then timers, then texts, so attached records lie in that order after the bar's
    // record.
    int rc = load_attached(ini, item, n_counters, counters, &counter_count, "counter", LoadCounter);
    if (rc == 0) rc = load_attached(ini, item, n_timers, timers, &timer_count, "timer", LoadTimer);
    if (rc == 0) rc = load_attached(ini, item, n_texts, texts, &text_count, "text", LoadText);
    return rc;
}

}  // namespace

int load_common(INIFILE *passed_ini_in, const char *group, uCommon *common) {
    // Every key is read before the name check, so even a nameless item keeps its strings in the
    // record, where shutdown frees them.
    common->ini_group = strdup(group);
    common->name = INI_getcopy(passed_ini_in, group, "name");
    common->window_title = read_shown_text(passed_ini_in, group, "window_title", group);
    common->bg_colour = checked_colour(passed_ini_in, group, "bg_colour", 0);
    common->background_image = INI_getcopy(passed_ini_in, group, "image");
    // The offsets pass 0 and 8192 as bounds and 0 as the fallback to checked_number.
    common->print_col = checked_number(passed_ini_in, group, "text_offset_col", 0, 8192, 0);
    common->print_row = checked_number(passed_ini_in, group, "text_offset_row", 0, 8192, 0);
    if (common->name == nullptr) {
        LOG_INFO_MSG("Component %s has no name!\n", group);
        return 1;
    }
    // Names are compared ignoring ASCII case, among records already counted in total_count.
    // Records not yet loaded have no name and are skipped, and the pointer test skips the item
    // itself.
    for (uint32_t i = 0; items != nullptr && i < total_count && i < MAX_ITEMS; i++) {
        const uCommon *other = &items[i].common;
        if (other == common || other->name == nullptr) continue;
        if (ascii_casecmp(other->name, common->name) == 0) {
            LOG_INFO_MSG("Duplicate name : %s\n", common->name);
            return 1;
        }
    }
    return 0;
}

int load_font(INIFILE *passed_ini_in, const char *group, uFont *font) {
    const char *value = INI_get(passed_ini_in, group, "font");
    // font_name stays null without the key. LoadTimer rejects that, while counters and texts go on
    // to load_graphics with it.
    if (value != nullptr) font->font_name = resolve_font_name(folders.fonts.c_str(), value);
    // Size between 8 and 256, 12 by fallback; colour 0xFFFFFF by fallback.
    font->font_size = static_cast<int>(checked_number(passed_ini_in, group, "size", 8, 256, 12));
    font->colour = checked_colour(passed_ini_in, group, "colour", 0xFFFFFF);
    return 0;
}

int LoadBaseItem(INIFILE *passed_ini_in, const char *group, uItem *item) {
    // The font is loaded only after the common part succeeds.
    if (load_common(passed_ini_in, group, &item->common) != 0) return 1;
    return load_font(passed_ini_in, group, &item->font);
}

int LoadTimer(INIFILE *passed_ini_in, uint32_t idx, uItem *item) {
    // item_type is set first, so GetLastIndex and release_kind see the record as a timer even when
    // loading stops early.
    item->item_type = eType_Timer;
    std::string group = item_section(item, "timer", idx);
    LOG_INFO_MSG("load %s\n", group.c_str());
    if (LoadBaseItem(passed_ini_in, group.c_str(), item) != 0) return 1;
    warn_unreachable_name(group.c_str(), item->common.name);
    item->t.timer.dont_display_days = checked_bool(passed_ini_in, group.c_str(), "no_days", false);
    // The elapsed time is restored from the saved key, and the countdown is limited to
    // MAX_COUNTDOWN_MS.
    item->t.timer.ticks =
        checked_milliseconds(passed_ini_in, group.c_str(), KEY_CURRENT_TIME, parse_stored_unsigned, UINT64_MAX);
    item->t.timer.countdown =
        checked_milliseconds(passed_ini_in, group.c_str(), "countdown", parse_countdown, MAX_COUNTDOWN_MS);
    // Checked after the timer keys are read, so the failure is reported with the timer's name.
    if (item->font.font_name == nullptr) {
        LOG_ERROR_MSG("Missing font file\n");
        LOG_ERROR_MSG("The timer %s (%s) has no \"font\" key; a timer needs one\n", group.c_str(), item->common.name);
        return 1;
    }
    LOG_INFO_MSG("\tLoading (%s)\n", item->common.name);
    return load_graphics(item, TIMER_TEMPLATE, DIGIT_DICT);
}

int LoadCounter(INIFILE *passed_ini_in, uint32_t idx, uItem *item) {
    item->item_type = eType_Counter;
    std::string group = item_section(item, "counter", idx);
    LOG_INFO_MSG("load %s\n", group.c_str());
    if (LoadBaseItem(passed_ini_in, group.c_str(), item) != 0) return 1;
    warn_unreachable_name(group.c_str(), item->common.name);
    item->t.counter.lead_zeroes = checked_bool(passed_ini_in, group.c_str(), "lead_zeroes", false);
    item->t.counter.counter =
        checked_whole_number(passed_ini_in, group.c_str(), KEY_CURRENT_COUNTER, parse_stored_signed);
    LOG_INFO_MSG("\tLoading (%s)\n", item->common.name);
    return load_graphics(item, COUNTER_TEMPLATE, DIGIT_DICT);
}

int LoadText(INIFILE *passed_ini_in, uint32_t idx, uItem *item) {
    item->item_type = eType_Text;
    std::string group = item_section(item, "text", idx);
    LOG_INFO_MSG("load %s\n", group.c_str());
    if (LoadBaseItem(passed_ini_in, group.c_str(), item) != 0) return 1;
    // An absent text key gives an empty caption; only a failed conversion ends the load.
    item->t.text.text = read_shown_text(passed_ini_in, group.c_str(), "text", "");
    if (item->t.text.text == nullptr) return 1;
    LOG_INFO_MSG("\tLoading %s\n", item->common.name);
    // The padded caption sizes the window; its characters that a byte can
    // index make the atlas dictionary.
    std::string padded = std::string(" ") + item->t.text.text + " ";
    char *dict = utf8_latin1_subset(padded.c_str());
    if (dict == nullptr) return 1;
    int rc = load_graphics(item, padded.c_str(), dict);
    // The dictionary is freed after load_graphics returns and before the caption texture is made.
    free(dict);
    if (rc != 0) return 1;
    // The caption texture comes last, after the window and atlas exist.
    return create_caption_texture(item);
}

int LoadGameBar(INIFILE *passed_ini_in, int idx, uItem *item) {
    item->item_type = eType_GameBar;
    // Numbered from 1, so that parent_idx 0 can mean top-level.
    item->t.game_bar.game_bar_id = static_cast<uint32_t>(idx) + 1;
    char group[32];
    snprintf(group, sizeof(group), "gamebar_%u", static_cast<uint32_t>(idx));
    if (load_gamebar_keys(passed_ini_in, group, item) != 0) return 1;
    // The bar's window is created before its attached items load.
    if (create_gamebar_window(item, group, folders.images.c_str()) != 0) return 1;
    return load_gamebar_children(passed_ini_in, group, item);
}

int LoadGameConfig(const ServerOptions &opts) {
    // The folders are set before any loader runs, since load_font and load_graphics read them.
    folders.fonts = opts.font_dir.value_or("");
    folders.images = opts.image_dir.value_or("");
    if (!open_game_document(opts.game_file.c_str())) return 1;
    // A document without the header only draws a warning; the counts below then take their
    // fallback of 0.
    if (!is_game_document())
        LOG_INFO_MSG("Warning: game file '%s' has no [%s] section, so nothing is shown\n", opts.game_file.c_str(),
                     GAME_HEADER_GROUP);
    // Releases any earlier show before the new tables are made.
    if (!create_item_tables()) {
        LOG_INFO_MSG("Error loading game configs\n");
        return 1;
    }
    const char *description = INI_get(config_ini, GAME_HEADER_GROUP, "description");
    if (description != nullptr) LOG_INFO_MSG("Loading : %s\n", description);
    timer_count = checked_number(config_ini, GAME_HEADER_GROUP, "timer_count", 0, MAX_COUNT, 0);
    counter_count = checked_number(config_ini, GAME_HEADER_GROUP, "counter_count", 0, MAX_COUNT, 0);
    gamebar_count = checked_number(config_ini, GAME_HEADER_GROUP, "gamebar_count", 0, MAX_COUNT, 0);
    text_count = checked_number(config_ini, GAME_HEADER_GROUP, "text_count", 0, MAX_COUNT, 0);
    // Without the header nothing is shown, as its own warning says.
    if (INI_has_group(config_ini, GAME_HEADER_GROUP)) {
        warn_count_mismatch(config_ini, nullptr, "timer_count", timer_count, "", "timer");
        warn_count_mismatch(config_ini, nullptr, "counter_count", counter_count, "", "counter");
        warn_count_mismatch(config_ini, nullptr, "text_count", text_count, "", "text");
        warn_count_mismatch(config_ini, nullptr, "gamebar_count", gamebar_count, "", "gamebar");
    }
    // Set to the top-level total before loading, so a failure part-way still releases every
    // top-level record. Example: 2 timers, 1 counter, 1 text and 1 bar give 5, with the text at
    // record 3 and the bar at record 4.
    total_count = timer_count + counter_count + gamebar_count + text_count;
    // Timers, counters and texts load in that order, each kind after the previous kind's records;
    // the first failure skips the rest.
    int rc = load_top_level(0, timer_count, timers, LoadTimer);
    if (rc == 0) rc = load_top_level(timer_count, counter_count, counters, LoadCounter);
    if (rc == 0) rc = load_top_level(timer_count + counter_count, text_count, texts, LoadText);
    if (rc == 0) rc = load_gamebars();
    // A failed load leaves the tables and partial records in place for
    // shutdown_counters_and_timers.
    if (rc != 0) {
        LOG_INFO_MSG("Error loading game configs\n");
        return 1;
    }
    return 0;
}
