// Item windows, background textures and glyph atlases.
#include "server/graphics.h"

#include <SDL_image.h>

#include <cstdlib>

#include "common/logwrite.h"
#include "server/paths.h"
#include "server/items.h"

namespace {

// Frees an SDL surface when it goes out of scope.
struct SurfaceGuard {
    // Owned surface, possibly null; SDL_FreeSurface ignores null, so a failed render still unwinds
    // through the destructor. Copying is deleted so each surface is freed exactly once.
    SDL_Surface *s;
    explicit SurfaceGuard(SDL_Surface *surface) : s(surface) {}
    ~SurfaceGuard() { SDL_FreeSurface(s); }
    SurfaceGuard(const SurfaceGuard &) = delete;
    SurfaceGuard &operator=(const SurfaceGuard &) = delete;
};

// Glyph of byte c (read as Latin-1); null after logging which item and
// character the font cannot draw.
SDL_Surface *render_glyph(const uItem *item, const uFont *font, unsigned char c) {
    // The byte goes to the renderer unchanged as a 32-bit code point, which is what makes the
    // dictionary Latin-1: byte 0xE9 asks the font for U+00E9.
    SDL_Surface *glyph = TTF_RenderGlyph32_Blended(font->ttf, c, glyph_colour(font->colour));
    if (glyph == nullptr) {
        // Control bytes below 32 print as '?' so the log line stays readable; the numeric value is
        // still shown by %u.
        LOG_ERROR_MSG("Font %s cannot draw character %u ('%c') for %s (%s): %s\n", font->font_name, c,
                      c >= 32 ? c : '?', item->common.ini_group, item->common.name, SDL_GetError());
    }
    return glyph;
}

// Width of all glyphs of dict side by side and the tallest height.
int measure_dict(const uItem *item, const uFont *font, const char *dict, int *sum, int *height) {
    *sum = 0;
    *height = 0;
    // The loop ends at the terminating NUL, so byte 0 can never be in a dictionary, and an empty
    // dictionary leaves sum and height at 0. Each glyph is rendered only to be measured and freed;
    // place_glyphs renders it again.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(dict); *p; p++) {
        SurfaceGuard glyph(render_glyph(item, font, *p));
        // Returns with *sum and *height partly filled; the caller gives up on the whole font. For
        // "ab" with glyphs 7x14 and 8x15, the result is sum 15 and height 15.
        if (glyph.s == nullptr) return 1;
        *sum += glyph.s->w;
        if (glyph.s->h > *height) *height = glyph.s->h;
    }
    return 0;
}

// Copies every glyph of dict into the atlas and fills the index tables.
int place_glyphs(const uItem *item, uFont *font, const char *dict, SDL_Surface *atlas) {
    // Left edge of the next glyph, kept in 16 bits because it is stored in the 16-bit dict_offset
    // table.
    uint16_t x = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(dict); *p; p++) {
        SurfaceGuard glyph(render_glyph(item, font, *p));
        if (glyph.s == nullptr) return 1;
        // A byte that appears twice is rendered twice, and this later write wins, so the tables
        // point at its last copy.
        font->dict_offset[*p] = x;
        font->dict_width[*p] = static_cast<uint16_t>(glyph.s->w);
        // Stops before any blit would write past the atlas's right edge, which is sum plus the 16
        // spare pixels.
        if (atlas->w < x + glyph.s->w) {
            LOG_ERROR_MSG("font width calculation is busted!!! tell author\n");
            return 1;
        }
        // A straight copy: blending onto the transparent atlas would darken
        // the glyph's soft edges.
        SDL_SetSurfaceBlendMode(glyph.s, SDL_BLENDMODE_NONE);
        // Every glyph sits on row 0, so shorter glyphs leave transparent rows below them, down to
        // dict_height.
        SDL_Rect dst = {x, 0, glyph.s->w, glyph.s->h};
        SDL_UpperBlit(glyph.s, nullptr, atlas, &dst);
        // Example: widths 7 and 8 give offsets 0 and 7, and x ends at 15.
        x = static_cast<uint16_t>(x + glyph.s->w);
    }
    return 0;
}

// A window sized to the template (UTF-8) rendered in the item's font,
// cleared and shown once.
int create_template_window(uItem *item, const char *templ) {
    // Rendered only to learn the template's size; the surface is freed as soon as width and height
    // are read.
    SDL_Surface *sample = TTF_RenderUTF8_Blended(item->font.ttf, templ, glyph_colour(item->font.colour));
    if (sample == nullptr) {
        LOG_ERROR_MSG("Font %s cannot draw the window template \"%s\" for %s (%s): %s\n", item->font.font_name, templ,
                      item->common.ini_group, item->common.name, SDL_GetError());
        return 1;
    }
    int width = sample->w;
    int height = sample->h;
    SDL_FreeSurface(sample);
    // The window gets exactly the rendered template's size, so a template that renders 120x30
    // opens a 120x30 window.
    if (create_item_window(item->common.window_title, width, height, &item->window) != 0) return 1;
    // SDL events name windows by this id.
    item->window.window_id = SDL_GetWindowID(item->window.window);
    SDL_RenderClear(item->window.renderer);
    SDL_RenderPresent(item->window.renderer);
    return 0;
}

}  // namespace

// Example: 0xFF8000 gives r 255, g 128, b 0, a 255; bits above the low 24 are ignored.
SDL_Color glyph_colour(uint32_t rgb) {
    SDL_Color c;
    c.r = static_cast<Uint8>((rgb >> 16) & 0xFF);
    c.g = static_cast<Uint8>((rgb >> 8) & 0xFF);
    c.b = static_cast<Uint8>(rgb & 0xFF);
    c.a = 255;
    return c;
}

int create_item_window(const char *title, int width, int height, uWindow *window) {
    // The size is recorded before creation, so it stays set even when creation fails.
    window->width = static_cast<uint32_t>(width);
    window->height = static_cast<uint32_t>(height);
    // A null title becomes an empty string.
    window->window = SDL_CreateWindow(title ? title : "", 0, 0, width, height, 0);
    if (window->window == nullptr) {
        LOG_ERROR_MSG("SDL_CreateWindow failed to set %ix%i %s video: %s\n", width, height, "windowed", SDL_GetError());
        return 1;
    }
    window->renderer = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // Falls back to a software renderer, which has no SDL_RENDERER_TARGETTEXTURE request.
    if (window->renderer == nullptr) window->renderer = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_SOFTWARE);
    if (window->renderer == nullptr) {
        LOG_ERROR_MSG("Could not create renderer: %s\n", SDL_GetError());
        return 1;
    }
    return 0;
}

// Returns 0 without doing anything when no background image is configured. The resolved path is
// freed with free on every path after it is obtained.
int do_background_load(uItem *item, uCommon *common, uFont *, uWindow *window, const char *image_dir) {
    if (common->background_image == nullptr) return 0;
    char *path = resolve_picture_name(image_dir, common->background_image);
    if (path == nullptr) return 1;
    LOG_INFO_MSG("Loading %s\n", path);
    SurfaceGuard picture(IMG_Load(path));
    if (picture.s == nullptr) {
        LOG_ERROR_MSG("Failed to load background image : %s\n", path);
        LOG_ERROR_MSG("The picture %s of %s cannot be loaded: %s\n", path,
                      common->ini_group != nullptr ? common->ini_group : "", IMG_GetError());
        free(path);
        return 1;
    }
    free(path);
    // An item with a parent, or one that already has a window, keeps that window; only a top-level
    // item without one gets a window of the picture's size.
    if (item->parent != nullptr || window->window != nullptr) {
        LOG_INFO_MSG("window is not null\n");
    } else {
        LOG_INFO_MSG("create window\n");
        if (create_item_window(common->window_title, picture.s->w, picture.s->h, window) != 0) return 1;
    }
    // Made with GetWindow(item)'s renderer, so a child item's texture belongs to its parent's
    // renderer. The guard frees the picture surface on return.
    common->background = SDL_CreateTextureFromSurface(GetWindow(item)->renderer, picture.s);
    if (common->background == nullptr) {
        LOG_ERROR_MSG("Cannot make the background texture of %s from '%s': %s\n", common->ini_group,
                      common->background_image, SDL_GetError());
        return 1;
    }
    return 0;
}

int do_font_load(uItem *item, const char *templ, const char *dict, uCommon *common, uFont *font) {
    // Without a font name the item has no text, and this counts as success.
    if (font->font_name == nullptr) return 0;
    font->ttf = TTF_OpenFont(font->font_name, font->font_size);
    if (font->ttf == nullptr) {
        LOG_ERROR_MSG("Error loading font! :%s\n", SDL_GetError());
        LOG_ERROR_MSG("The font %s (size %d) of %s (%s) cannot be opened\n", font->font_name, font->font_size,
                      common->ini_group != nullptr ? common->ini_group : "", common->name != nullptr ? common->name : "");
        return 1;
    }
    int sum = 0;
    int height = 0;
    // Each step needs the previous one: the measured size makes the atlas, the atlas takes the
    // glyphs, and the texture at the end needs a window's renderer, which may only be created just
    // before it.
    if (measure_dict(item, font, dict, &sum, &height) != 0) return 1;
    // A 32-bit ARGB surface. Example: sum 15 and height 15 give a 31x15 atlas.
    SurfaceGuard atlas(SDL_CreateRGBSurface(0, sum + 16, height, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
    if (atlas.s == nullptr) {
        LOG_ERROR_MSG("Cannot make a %ix%i glyph atlas for %s: %s\n", sum + 16, height, common->ini_group,
                      SDL_GetError());
        return 1;
    }
    font->dict_height = static_cast<uint16_t>(height);
    // Zero in every channel, alpha included, makes the atlas fully transparent wherever no glyph
    // lands.
    SDL_FillRect(atlas.s, nullptr, 0);
    if (place_glyphs(item, font, dict, atlas.s) != 0) return 1;
    // A window made earlier, for example by do_background_load, is kept; only a top-level item
    // still without one gets a window sized to its template.
    if (item->parent == nullptr && item->window.window == nullptr) {
        if (create_template_window(item, templ) != 0) return 1;
    }
    SDL_Renderer *renderer = GetWindow(item)->renderer;
    // Opaque black becomes the colour this renderer uses for later clears.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Uploads the atlas, then the guard frees the surface on return.
    font->font = SDL_CreateTextureFromSurface(renderer, atlas.s);
    if (font->font == nullptr) {
        LOG_ERROR_MSG("Cannot make the glyph atlas texture of %s: %s\n", common->ini_group, SDL_GetError());
        return 1;
    }
    return 0;
}

int create_caption_texture(uItem *item) {
    const char *caption = item->t.text.text;
    // A text without a font, or with a null or empty caption, gets no texture and still returns 0.
    if (item->font.ttf == nullptr || caption == nullptr || caption[0] == '\0') return 0;
    SurfaceGuard surface(TTF_RenderUTF8_Blended(item->font.ttf, caption, glyph_colour(item->font.colour)));
    if (surface.s == nullptr) {
        LOG_ERROR_MSG("Cannot render the caption of %s (%s): %s\n", item->common.ini_group, item->common.name,
                      SDL_GetError());
        return 1;
    }
    // Made with GetWindow(item)'s renderer, like every other texture of the item.
    item->t.text.texture = SDL_CreateTextureFromSurface(GetWindow(item)->renderer, surface.s);
    if (item->t.text.texture == nullptr) {
        LOG_ERROR_MSG("Cannot make the caption texture of %s (%s): %s\n", item->common.ini_group, item->common.name,
                      SDL_GetError());
        return 1;
    }
    return 0;
}

// Unlike do_background_load, this always opens a new window of the picture's size into
// item->window.
int create_gamebar_window(uItem *item, const char *group, const char *image_dir) {
    char *path = resolve_picture_name(image_dir, item->t.game_bar.filename);
    if (path == nullptr) return 1;
    LOG_INFO_MSG("Loading %s\n", path);
    SurfaceGuard picture(IMG_Load(path));
    if (picture.s == nullptr) {
        // The first message names the configured file name and the second the resolved path with
        // the image library's reason.
        LOG_INFO_MSG("Failed to load gamebar background '%s'\n", item->t.game_bar.filename);
        LOG_ERROR_MSG("The picture %s of %s cannot be loaded: %s\n", path, group, IMG_GetError());
        free(path);
        return 1;
    }
    free(path);
    if (create_item_window(item->common.window_title, picture.s->w, picture.s->h, &item->window) != 0) return 1;
    item->t.game_bar.bar = SDL_CreateTextureFromSurface(item->window.renderer, picture.s);
    if (item->t.game_bar.bar == nullptr) {
        LOG_ERROR_MSG("Cannot make the picture texture of %s from '%s': %s\n", group, item->t.game_bar.filename,
                      SDL_GetError());
        return 1;
    }
    return 0;
}
