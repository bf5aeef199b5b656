// The web server: libmicrohttpd with a thread per connection, the checks
// every request passes, and the hand-over of requests to the main thread.
#include "server/web.h"

#ifdef TICKBOARD_NO_WEB

#include <cstdio>

// This build has no web server: asking for one ends the start.
bool web_start(const ServerOptions &opts) {
    // Port 0 asks for no web server, so the start goes on. Any other port ends the start in this
    // build.
    if (opts.http_port == 0) return true;
    printf("HTTP port %u: this build of tickboard_server has no web server\n", static_cast<unsigned>(opts.http_port));
    return false;
}
// No event is ever the web's here, so the caller handles every event itself.
bool web_take_event(const SDL_Event *) { return false; }
void web_after_pass(void) {}
void web_stop(void) {}
bool web_running(void) { return false; }

#else

#include <SDL_ttf.h>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <microhttpd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/logwrite.h"
#include "common/platform.h"
#include "common/utils.h"
#include "server/allow.h"
#include "server/options.h"
#include "server/commands.h"
#include "server/items.h"
#include "server/paths.h"
#include "server/render.h"
#include "server/webpage.h"

namespace {

// Which answer the main thread makes for a handed-over request: the values as JSON, or the run of
// a command body.
enum eRequest {
    eREQ_VALUES = 1,
    eREQ_COMMAND = 2,
};

// A request waiting for the main thread; lives on the asking thread's stack
// until `done`.
struct uPending {
    int kind = 0;  // eRequest
    std::string body;
    // Set under mtxWeb, by web_take_event with the answer or by web_stop with a 503. hand_over
    // waits for it.
    bool done = false;
    unsigned status = 0;
    // The answer's Content-Type. Only the values answer replaces it with JSON.
    const char *type = "text/plain; charset=utf-8";
    std::string text;
};

// What a connection's request has shown so far; freed when it completes.
struct uConnection {
    // Set only once first_call has accepted a POST /command. A later call for any other request is
    // answered MHD_NO.
    bool is_command = false;
    // The body has passed WEB_MAX_BODY. The rest is still taken in but dropped, so that the 413
    // goes out after the upload.
    bool too_big = false;
    // on_completed lowers intAnswersInFlight only for connections that raised it.
    bool handed_over = false;  // counted in intAnswersInFlight
    std::string body;
};

// One open /events stream: what is still to be sent and the last change it
// has seen.
struct uStream {
    // Bytes gathered but not yet sent. `sent` is the offset already handed to libmicrohttpd.
    std::string out;
    size_t sent = 0;
    // The intShownVersion up to which this stream has gathered texts. A new stream starts at 0 and
    // so gets every text.
    uint64_t seen = 0;
};

// One counter's or timer's text for the pages. `version` is the intShownVersion value at its last
// change.
struct uShown {
    std::string text;
    uint64_t version = 0;
};

// Non-null exactly while serving. web_running, web_after_pass and web_stop test it.
MHD_Daemon *mhdDaemon = nullptr;
uint16_t intPort = 0;
std::string strBind;  // dotted address the port is bound to
std::vector<uAllowEntry> lstWebAllow;  // the options' allow-list, read by the web threads
std::string strImageDir;               // where picture names are looked up
bool boolBoundToAny = false;
// Registered once and kept across web_stop and web_start. hand_over and web_take_event refuse both
// sentinel values.
Uint32 intEventType = 0;  // 0 until registered; (Uint32)-1 when SDL has none left
// The show's layout, copied at start; read-only while the server runs.
uWebShow udtShow;

// Everything below is guarded by mtxWeb.
std::mutex mtxWeb;
std::condition_variable cvTexts;    // a shown text changed, or stopping
std::condition_variable cvAnswers;  // a request was answered, or stopping
bool boolStopping = false;
// Indexed by record number, as record_of gives it. Records that are neither counters nor timers
// keep empty entries.
std::vector<uShown> lstShown;  // by record index in `items`
uint64_t intShownVersion = 0;
// Request id to the waiting request on its thread's stack. hand_over removes its entry once it is
// done, before its frame returns.
std::map<uint64_t, uPending *> mapPending;
uint64_t intNextRequest = 0;
// Requests the main thread has answered whose answer is not sent yet: a
// stop lets them go out first, so "shutdown" is answered too.
int intAnswersInFlight = 0;
// The longest web_stop waits for answered requests to be sent.
constexpr int STOP_GRACE_MS = 2000;

// The main thread's own copy of the texts last handed over, so a pass that
// changed nothing takes no lock.
std::vector<std::string> lstLastTexts;

// ---- Reading the show (main thread) ----

uint32_t record_of(const uItem *item) { return static_cast<uint32_t>(item - items); }

// An attached item draws in its game bar's window, so it belongs to the bar's page.
uItem *window_owner(uItem *item) { return item->parent != nullptr ? item->parent : item; }

// The same characters the drawing functions copy from the atlas, so a page shows what the window
// shows. Anything that is not a timer is read as a counter.
std::string shown_text_of(const uItem *item) {
    uShownText t;
    if (item->item_type == eType_Timer)
        timer_shown_text(item, &t);
    else
        counter_shown_text(item, &t);
    return std::string(reinterpret_cast<const char *>(t.c), t.len);
}

// Each path is served once: a repeated path gets its earlier index. That index is the N of
// /file/N. Null gives -1.
int add_file(const char *path) {
    if (path == nullptr) return -1;
    for (size_t i = 0; i < udtShow.files.size(); i++)
        if (udtShow.files[i].path == path) return static_cast<int>(i);
    udtShow.files.push_back(uServedFile{path, file_type(path)});
    return static_cast<int>(udtShow.files.size() - 1);
}

// The name is resolved in the image folder. A name that does not resolve gives -1, and
// add_picture_element then adds nothing.
int add_picture(const char *name) {
    if (name == nullptr) return -1;
    char *path = resolve_picture_name(strImageDir.c_str(), name);
    if (path == nullptr) return -1;
    int k = add_file(path);
    free(path);
    return k;
}

// The picture covers the whole window from its corner.
void add_picture_element(uWebWindow *w, int file) {
    if (file < 0) return;
    uWebElement e;
    e.kind = eWEB_PICTURE;
    e.w = static_cast<int>(w->width);
    e.h = static_cast<int>(w->height);
    e.file = file;
    w->elements.push_back(e);
}

// The font file is served like a picture. The ascent is 0 when no TrueType font is loaded.
void set_font(uWebElement *e, const uItem *item) {
    e->file = add_file(item->font.font_name);
    e->font_size = item->font.font_size;
    e->colour = item->font.colour;
    e->ascent = item->font.ttf != nullptr ? TTF_FontAscent(item->font.ttf) : 0;
}

// A caption texture of size (tw, th) drawn into (x, y, dw, dh).
void add_caption(uWebWindow *w, const uItem *item, int x, int y, int dw, int dh) {
    // No element without both a texture and its text, or when the texture has no size.
    if (item->t.text.texture == nullptr || item->t.text.text == nullptr) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(item->t.text.texture, nullptr, nullptr, &tw, &th);
    if (tw <= 0 || th <= 0) return;
    uWebElement e;
    e.kind = eWEB_CAPTION;
    e.x = x;
    e.y = y;
    e.w = tw;
    e.h = th;
    // Scale from the texture to the drawn box: a 200 by 50 caption stretched over a 400 by 100
    // window gives sx 2 and sy 2.
    e.sx = static_cast<double>(dw) / tw;
    e.sy = static_cast<double>(dh) / th;
    e.caption = item->t.text.text;
    set_font(&e, item);
    w->elements.push_back(e);
}

void add_shown(uWebWindow *w, const uItem *item) {
    uWebElement e;
    e.kind = eWEB_SHOWN;
    e.x = static_cast<int>(item->common.print_col);
    e.y = static_cast<int>(item->common.print_row);
    e.h = item->font.dict_height;
    e.record = record_of(item);
    set_font(&e, item);
    // The glyph widths are copied only when the atlas font exists, so the page can step each
    // character as RenderDigit moves dr->x on.
    if (item->font.font != nullptr) memcpy(e.widths, item->font.dict_width, sizeof(e.widths));
    w->elements.push_back(e);
}

// One window in the order the loops draw it: the game bar's picture and
// texts or the caption, then its timers, then its counters (each counter's
// picture first).
void add_window(uItem *owner) {
    // Timers and counters are found by searching both tables for items whose window owner is this
    // record.
    uWebWindow w;
    w.title = owner->common.window_title != nullptr ? owner->common.window_title : "";
    w.width = owner->window.width;
    w.height = owner->window.height;
    w.bg_colour = owner->common.bg_colour;
    if (owner->item_type == eType_GameBar) {
        // The bar is cleared in whatever colour the renderer last drew with:
        // that of the last attached timer or counter, black before any.
        w.bg_colour = 0;
        add_picture_element(&w, add_picture(owner->t.game_bar.filename));
        for (int i = 0; i < owner->t.game_bar.child_count; i++) {
            const uItem *child = owner->t.game_bar.attached_items[i];
            if (child == nullptr || child->item_type != eType_Text) continue;
            int tw = 0, th = 0;
            // Inside the bar a caption keeps its own size, squeezed only when it is larger: a 300
            // wide texture in a 200 wide bar gets dw 200, so sx is 200/300.
            if (child->t.text.texture != nullptr) SDL_QueryTexture(child->t.text.texture, nullptr, nullptr, &tw, &th);
            add_caption(&w, child, static_cast<int>(child->common.print_col), static_cast<int>(child->common.print_row),
                        tw < static_cast<int>(w.width) ? tw : static_cast<int>(w.width),
                        th < static_cast<int>(w.height) ? th : static_cast<int>(w.height));
        }
    }
    // A caption of its own is stretched over the whole window.
    if (owner->item_type == eType_Text)
        add_caption(&w, owner, 0, 0, static_cast<int>(w.width), static_cast<int>(w.height));
    for (uint32_t i = 0; i < timer_count; i++) {
        if (window_owner(timers[i]) != owner) continue;
        add_shown(&w, timers[i]);
        // Each item in the bar replaces the colour, so the last one's colour is the one kept, as
        // the comment above says.
        if (owner->item_type == eType_GameBar) w.bg_colour = timers[i]->common.bg_colour;
    }
    for (uint32_t i = 0; i < counter_count; i++) {
        if (window_owner(counters[i]) != owner) continue;
        // The counter's picture is added only when its background texture was loaded, and comes
        // before the counter's text.
        if (counters[i]->common.background != nullptr)
            add_picture_element(&w, add_picture(counters[i]->common.background_image));
        add_shown(&w, counters[i]);
        if (owner->item_type == eType_GameBar) w.bg_colour = counters[i]->common.bg_colour;
    }
    udtShow.windows.push_back(w);
}

void read_show(void) {
    // Rebuilt from nothing. It runs in web_start before any web thread exists.
    udtShow = uWebShow();
    // Capped at MAX_ITEMS. Windows are added in record order, for records that own a window.
    uint32_t records = items == nullptr ? 0 : (total_count < MAX_ITEMS ? total_count : MAX_ITEMS);
    for (uint32_t i = 0; i < records; i++)
        if (items[i].window.window != nullptr) add_window(&items[i]);
    // The item list holds counters first, then timers.
    for (uint32_t i = 0; i < counter_count; i++) udtShow.items.push_back(uWebItem{counters[i]->common.name, false});
    for (uint32_t i = 0; i < timer_count; i++) udtShow.items.push_back(uWebItem{timers[i]->common.name, true});
    lstShown.assign(records, uShown());
    lstLastTexts.assign(records, std::string());
    intShownVersion = 0;
    for (uint32_t i = 0; i < counter_count; i++) {
        uint32_t r = record_of(counters[i]);
        // Every counter and timer gets its own version, 1 up to their count, so a new stream (seen
        // 0) gathers all of them at once.
        lstLastTexts[r] = lstShown[r].text = shown_text_of(counters[i]);
        lstShown[r].version = ++intShownVersion;
    }
    for (uint32_t i = 0; i < timer_count; i++) {
        uint32_t r = record_of(timers[i]);
        lstLastTexts[r] = lstShown[r].text = shown_text_of(timers[i]);
        lstShown[r].version = ++intShownVersion;
    }
}

// ---- Answers made on the main thread ----

std::string values_json(void) {
    // The separator depends on whether anything follows "[": a newline before the first entry,
    // ",\n" before each later one. With one counter and one timer the result is
    // "[\n{…},\n{…}\n]\n".
    std::string out = "[";
    char buf[160];
    for (uint32_t i = 0; i < counter_count; i++) {
        const uItem *item = counters[i];
        out += (out.size() > 1 ? ",\n" : "\n");
        out += "{\"name\":" + json_string(item->common.name, false) + ",\"kind\":\"counter\"";
        snprintf(buf, sizeof(buf), ",\"value\":%lld}", static_cast<long long>(item->t.counter.counter));
        out += buf;
    }
    uint64_t now = SDL_GetTicks64();
    for (uint32_t i = 0; i < timer_count; i++) {
        uItem *item = timers[i];
        // As get does: brought up to now, so a countdown that ran out is
        // answered stopped.
        advance_timer(item, now);
        const uTimerData *t = &item->t.timer;
        out += (out.size() > 1 ? ",\n" : "\n");
        out += "{\"name\":" + json_string(item->common.name, false) + ",\"kind\":\"timer\"";
        snprintf(buf, sizeof(buf),
                 ",\"value\":%llu,\"state\":\"%s\",\"left\":", static_cast<unsigned long long>(t->ticks),
                 t->status == eSTATUS_RUNNING ? "running" : "stopped");
        out += buf;
        // A countdown answers its milliseconds left. Any other timer answers null.
        if (t->countdown != 0) {
            snprintf(buf, sizeof(buf), "%llu}", static_cast<unsigned long long>(timer_left_ms(t)));
            out += buf;
        } else {
            out += "null}";
        }
    }
    return out + "\n]\n";
}

// Runs a command body as the datagram with the same bytes would run: 204,
// or the answer of hello and get as text.
void run_command(uPending *p) {
    std::string answer;
    run_command_text(reinterpret_cast<const uint8_t *>(p->body.data()), static_cast<int>(p->body.size()),
                     SDL_GetTicks64(), &answer);
    // An empty answer is sent as 204 No Content. Any text from hello or get is sent as 200.
    p->status = answer.empty() ? MHD_HTTP_NO_CONTENT : MHD_HTTP_OK;
    p->text = answer;
}

// ---- The web server's threads ----

MHD_Result queue(MHD_Connection *c, unsigned status, const std::string &body, const char *type) {
    // The body is copied, so the string may go away once this returns.
    MHD_Response *r =
        MHD_create_response_from_buffer(body.size(), const_cast<char *>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (r == nullptr) return MHD_NO;
    // A 204 carries no body, and so no Content-Type.
    if (status != MHD_HTTP_NO_CONTENT) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, HEAD, POST");
    MHD_Result ret = MHD_queue_response(c, status, r);
    // The connection keeps its own reference to the queued response, so this one is released at
    // once.
    MHD_destroy_response(r);
    return ret;
}

MHD_Result refuse(MHD_Connection *c, unsigned status, const std::string &why) {
    // Every refusal is one plain-text line.
    return queue(c, status, why + "\n", "text/plain; charset=utf-8");
}

// Hands a request to the main thread and waits for its answer.
void hand_over(uConnection *conn, uPending *p) {
    std::unique_lock<std::mutex> lock(mtxWeb);
    // Counted before the stopping check, so that a request refused here is also matched by
    // on_completed's decrement.
    conn->handed_over = true;
    intAnswersInFlight++;
    // While stopping, or with no usable event type, the request is answered 503 at once and
    // nothing is posted.
    if (boolStopping || intEventType == 0 || intEventType == static_cast<Uint32>(-1)) {
        p->status = MHD_HTTP_SERVICE_UNAVAILABLE;
        p->text = "The server is stopping\n";
        return;
    }
    // The event carries an id, not the pointer. An event handled after its request has gone finds
    // nothing in mapPending.
    uint64_t id = ++intNextRequest;
    mapPending[id] = p;
    SDL_Event e;
    SDL_zero(e);
    e.type = intEventType;
    e.user.data1 = reinterpret_cast<void *>(static_cast<uintptr_t>(id));
    // The lock is released around SDL_PushEvent. web_take_event takes the same lock, and web_stop
    // may answer in the gap, hence the `!p->done` below.
    lock.unlock();
    int pushed = SDL_PushEvent(&e);
    lock.lock();
    if (pushed != 1 && !p->done) {
        p->done = true;
        p->status = MHD_HTTP_SERVICE_UNAVAILABLE;
        p->text = "The server's event queue is full; try again\n";
    }
    // Woken by web_take_event, web_stop or on_completed. Each wake checks `done` again.
    cvAnswers.wait(lock, [p] { return p->done; });
    mapPending.erase(id);
}

// Blocks until there is something to send; ends the stream when stopping.
ssize_t next_events(uStream *s, char *buf, size_t max) {
    // One loop: send what is gathered, in pieces of at most `max`. Then end the stream if
    // stopping. Then gather the newer texts. Only then wait.
    std::unique_lock<std::mutex> lock(mtxWeb);
    while (true) {
        if (s->sent < s->out.size()) {
            size_t n = s->out.size() - s->sent;
            if (n > max) n = max;
            memcpy(buf, s->out.data() + s->sent, n);
            s->sent += n;
            if (s->sent == s->out.size()) {
                s->out.clear();
                s->sent = 0;
            }
            return static_cast<ssize_t>(n);
        }
        // Stopping ends the stream only once the gathered text has been sent.
        if (boolStopping) return MHD_CONTENT_READER_END_OF_STREAM;
        // For example, seen 3 and version 5: the records at 4 and 5 are added, and seen becomes 5.
        // A record that changed twice in between is sent once, with its latest text.
        if (s->seen < intShownVersion) {
            for (size_t r = 0; r < lstShown.size(); r++)
                if (lstShown[r].version > s->seen) s->out += text_event(static_cast<uint32_t>(r), lstShown[r].text);
            s->seen = intShownVersion;
            continue;
        }
        cvTexts.wait(lock);
    }
}

ssize_t read_events(void *cls, uint64_t, char *buf, size_t max) {
    // No exception crosses into libmicrohttpd. A failure ends the stream with an error.
    try {
        return next_events(static_cast<uStream *>(cls), buf, max);
    } catch (...) {
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
}

// The stream is freed when libmicrohttpd releases the response.
void free_stream(void *cls) { delete static_cast<uStream *>(cls); }

MHD_Result open_events(MHD_Connection *c) {
    // One stream per /events connection. It is freed by free_stream.
    uStream *s = new (std::nothrow) uStream;
    if (s == nullptr) return MHD_NO;
    // Pages connect again one second after losing the server.
    s->out = "retry: 1000\n\n";
    // Unknown size, so the response is streamed until read_events ends it. libmicrohttpd asks for
    // at most 1024 bytes at a time.
    MHD_Response *r = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, read_events, s, free_stream);
    if (r == nullptr) {
        // The response was not made, so the stream is freed here.
        delete s;
        return MHD_NO;
    }
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream; charset=utf-8");
    MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_Result ret = MHD_queue_response(c, MHD_HTTP_OK, r);
    MHD_destroy_response(r);
    return ret;
}

MHD_Result send_file(MHD_Connection *c, size_t k) {
    // The whole file is read into memory and sent in one response. An unreadable file is named by
    // its number only.
    const uServedFile &f = udtShow.files[k];
    FILE *fp = plat_fopen(f.path.c_str(), "rb");
    if (fp == nullptr) return refuse(c, MHD_HTTP_NOT_FOUND, "File " + std::to_string(k) + " cannot be read");
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) data.append(buf, n);
    bool failed = ferror(fp) != 0;
    fclose(fp);
    if (failed) return refuse(c, MHD_HTTP_NOT_FOUND, "File " + std::to_string(k) + " cannot be read");
    return queue(c, MHD_HTTP_OK, data, f.type.c_str());
}

// A decimal number without sign or leading zeros, below limit.
bool read_index(const char *text, size_t limit, size_t *out) {
    uint64_t v = 0;
    // Refuses a leading zero ("01"; "0" alone passes) and any index at or past the limit: with 3
    // windows, "/window/3" is not found.
    if (!parse_digits(text, 1000000, &v) || (text[0] == '0' && text[1] != 0) || v >= limit) return false;
    *out = static_cast<size_t>(v);
    return true;
}

std::string dotted(uint32_t host_order) {
    char buf[20];
    snprintf(buf, sizeof(buf), "%u.%u.%u.%u", host_order >> 24, (host_order >> 16) & 255, (host_order >> 8) & 255,
             host_order & 255);
    return buf;
}

#ifdef _WIN32
// Winsock's getsockname takes an int length.
typedef int socklen_t;
void close_socket(MHD_socket fd) { closesocket(fd); }
// Winsock's reasons, in the words the system uses elsewhere.
std::string socket_error(void) {
    int err = WSAGetLastError();
    switch (err) {
    case WSAEADDRINUSE:
        return "Address already in use";
    case WSAEACCES:
        return "Permission denied";
    case WSAEADDRNOTAVAIL:
        return "Cannot assign requested address";
    default:
        return "Winsock error " + std::to_string(err);
    }
}
#else
void close_socket(MHD_socket fd) { close(fd); }
std::string socket_error(void) { return strerror(errno); }
#endif

// The address the connection came in on; empty when it cannot be told.
std::string local_address(MHD_Connection *c) {
    // IPv4 only. Any other family gives an empty string, which then matches no Host.
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info == nullptr) return std::string();
    sockaddr_in a;
    socklen_t len = sizeof(a);
    if (getsockname(info->connect_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0 || a.sin_family != AF_INET)
        return std::string();
    return dotted(ntohl(a.sin_addr.s_addr));
}

// Host must name this server: localhost, 127.0.0.1 or the bound address
// (the address the connection came in on when bound to every address),
// followed by the port; the port may be left out only when it is 80.
bool host_allowed(MHD_Connection *c, const char *host) {
    // A request without a Host header is refused.
    if (host == nullptr) return false;
    std::string h = host;
    std::string port = std::to_string(intPort);
    // The text after the last colon must equal the port as written: with port 8080,
    // "localhost:8080" passes and "localhost:08080" does not. With no colon, substr keeps the
    // whole header as the name.
    size_t colon = h.rfind(':');
    std::string name = h.substr(0, colon);
    if (colon != std::string::npos) {
        if (h.substr(colon + 1) != port) return false;
    } else if (intPort != 80) {
        return false;
    }
    if (ascii_casecmp(name.c_str(), "localhost") == 0 || name == "127.0.0.1") return true;
    if (!boolBoundToAny) return name == strBind;
    return name == local_address(c);
}

bool client_allowed(MHD_Connection *c, std::string *who) {
    // Only IPv4 clients can match. `who` names the client for the refusal text.
    const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr || info->client_addr->sa_family != AF_INET) {
        *who = "an address that is not IPv4";
        return false;
    }
    uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in *>(info->client_addr)->sin_addr.s_addr);
    *who = dotted(ip);
    return allow_match(lstWebAllow, ip);
}

// HEAD is answered as GET.
bool is_get(const char *method) { return strcmp(method, "GET") == 0 || strcmp(method, "HEAD") == 0; }

// Everything but the body of POST /command is answered on the first call,
// before any body is read.
MHD_Result first_call(MHD_Connection *c, const char *url, const char *method, uConnection *conn) {
    // Checks in order: allow list, Host, then the path. A refused client learns nothing of the
    // paths.
    std::string who;
    if (!client_allowed(c, &who))
        return refuse(c, MHD_HTTP_FORBIDDEN, "Forbidden: " + who + " is not in the allow list");
    const char *host = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    if (!host_allowed(c, host))
        return refuse(c, MHD_HTTP_FORBIDDEN,
                      std::string("Forbidden: Host \"") + (host != nullptr ? host : "") +
                          "\" is not this server; use localhost:" + std::to_string(intPort) + " or " + strBind + ":" +
                          std::to_string(intPort));
    std::string path = url;
    // A command is refused unless it is a POST, carries the X-Tickboard header set to 1, has an
    // Origin that is absent or names this Host, and declares a length no larger than WEB_MAX_BODY.
    // Only then is the body read.
    if (path == "/command") {
        if (strcmp(method, "POST") != 0) return refuse(c, MHD_HTTP_METHOD_NOT_ALLOWED, "/command takes POST only");
        const char *mark = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Tickboard");
        if (mark == nullptr || strcmp(mark, "1") != 0)
            return refuse(c, MHD_HTTP_FORBIDDEN, "Forbidden: POST /command needs the header X-Tickboard: 1");
        const char *origin = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Origin");
        // host is not null here, since host_allowed refuses a missing one.
        if (origin != nullptr && ascii_casecmp(origin, ("http://" + std::string(host)).c_str()) != 0)
            return refuse(c, MHD_HTTP_FORBIDDEN,
                          std::string("Forbidden: commands from another site (") + origin + ") are refused");
        const char *length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        uint64_t n = 0;
        if (length != nullptr && (!parse_digits(length, UINT64_MAX, &n) || n > WEB_MAX_BODY))
            return refuse(c, MHD_HTTP_CONTENT_TOO_LARGE,
                          std::string("A command body holds at most 128 bytes; this one has ") + length);
        conn->is_command = true;
        // MHD_YES without a response asks libmicrohttpd for the body in later calls.
        return MHD_YES;
    }
    size_t n = 0;
    // /window/N and /file/N need an index below the current count. That index is left in n.
    bool known = path == "/" || path == "/events" || path == "/events.js" || path == "/values" || path == "/control" ||
                 (path.compare(0, 8, "/window/") == 0 && read_index(url + 8, udtShow.windows.size(), &n)) ||
                 (path.compare(0, 6, "/file/") == 0 && read_index(url + 6, udtShow.files.size(), &n));
    if (!known) return refuse(c, MHD_HTTP_NOT_FOUND, "Not found: " + path);
    // An unknown path is answered 404 before its method is looked at.
    if (!is_get(method)) return refuse(c, MHD_HTTP_METHOD_NOT_ALLOWED, path + " takes GET only");
    const char *html = "text/html; charset=utf-8";
    if (path == "/") return queue(c, MHD_HTTP_OK, index_page(udtShow, host), html);
    if (path == "/control") return queue(c, MHD_HTTP_OK, control_page(udtShow), html);
    if (path == "/events") return open_events(c);
    if (path == "/events.js") return queue(c, MHD_HTTP_OK, events_worker_script(), "text/javascript; charset=utf-8");
    // The values read and advance the timers, so they are made on the main thread.
    if (path == "/values") {
        uPending p;
        p.kind = eREQ_VALUES;
        hand_over(conn, &p);
        return queue(c, p.status, p.text, p.type);
    }
    if (path.compare(0, 6, "/file/") == 0) return send_file(c, n);
    const char *t = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "transparent");
    // The only path left is /window/N. "?transparent=1" is passed on to the page.
    return queue(c, MHD_HTTP_OK, window_page(udtShow, n, t != nullptr && strcmp(t, "1") == 0), html);
}

MHD_Result on_request(void *, MHD_Connection *c, const char *url, const char *method, const char *,
                      const char *upload_data, size_t *upload_data_size, void **con_cls) {
    try {
        // The first call of each connection finds no state, makes it, and answers or accepts
        // there. Only a /command connection does anything on later calls.
        uConnection *conn = static_cast<uConnection *>(*con_cls);
        if (conn == nullptr) {
            conn = new uConnection;
            *con_cls = conn;
            return first_call(c, url, method, conn);
        }
        if (!conn->is_command) return MHD_NO;
        // Body pieces are taken in until the total would pass WEB_MAX_BODY. Setting the size to 0
        // marks each piece as consumed.
        if (*upload_data_size != 0) {
            if (conn->body.size() + *upload_data_size > WEB_MAX_BODY) conn->too_big = true;
            if (!conn->too_big) conn->body.append(upload_data, *upload_data_size);
            *upload_data_size = 0;
            return MHD_YES;
        }
        // The call with no data marks the end of the body: it gets a 413 if the body was too
        // large, otherwise it is handed to the main thread.
        if (conn->too_big) return refuse(c, MHD_HTTP_CONTENT_TOO_LARGE, "A command body holds at most 128 bytes");
        uPending p;
        p.kind = eREQ_COMMAND;
        p.body = conn->body;
        hand_over(conn, &p);
        return queue(c, p.status, p.text, p.type);
    } catch (...) {
        // Any exception, a failed `new` included, closes the connection.
        return MHD_NO;
    }
}

void on_completed(void *, MHD_Connection *, void **con_cls, MHD_RequestTerminationCode) {
    // Runs for every connection. Only handed-over requests lower the count, which then wakes
    // web_stop's wait.
    uConnection *conn = static_cast<uConnection *>(*con_cls);
    if (conn != nullptr && conn->handed_over) {
        std::lock_guard<std::mutex> lock(mtxWeb);
        intAnswersInFlight--;
    }
    if (conn != nullptr && conn->handed_over) cvAnswers.notify_all();
    delete conn;
    *con_cls = nullptr;
}

// Lets a restarted server take its port again at once; on Windows the same
// option would let another program take a port in use, so it is left alone.
bool reuse_address(MHD_socket fd) {
#ifdef _WIN32
    (void)fd;
    return true;
#else
    int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0;
#endif
}

// A listening socket of our own, so a port that cannot be had is named with
// the system's reason; MHD_INVALID_SOCKET after the message.
MHD_socket open_listener(uint32_t host_order_ip, uint16_t port) {
    // A backlog of 64 queued connections. The socket is handed to libmicrohttpd, which then owns
    // it.
    MHD_socket fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(host_order_ip);
    if (fd == MHD_INVALID_SOCKET || !reuse_address(fd) || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 ||
        listen(fd, 64) != 0) {
        std::string why = socket_error();
        printf("HTTP Port Error: cannot listen on %s:%u: %s\n", dotted(host_order_ip).c_str(),
               static_cast<unsigned>(port), why.c_str());
        // On failure the socket is closed here.
        if (fd != MHD_INVALID_SOCKET) close_socket(fd);
        return MHD_INVALID_SOCKET;
    }
    return fd;
}

}  // namespace

bool web_start(const ServerOptions &opts) {
    // Port 0 leaves the web server off. Any running server is stopped first, so a second start
    // replaces it.
    uint16_t port = opts.http_port;
    if (port == 0) return true;
    web_stop();
    // Copies the web threads read without the main thread's help.
    lstWebAllow = opts.allow;
    strImageDir = opts.image_dir.value_or("");
    // Without http_bind only this machine's loopback address is served.
    std::string address = opts.http_bind.empty() ? "127.0.0.1" : opts.http_bind;
    in_addr parsed;
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        printf("HTTP Port Error: http_bind \"%s\" is not an IPv4 address (port %u not opened)\n", address.c_str(),
               static_cast<unsigned>(port));
        return false;
    }
    // Registered on the first start only. (Uint32)-1 means SDL had none left.
    if (intEventType == 0) intEventType = SDL_RegisterEvents(1);
    if (intEventType == static_cast<Uint32>(-1)) {
        printf("HTTP Port Error: %s:%u not opened: SDL has no event type left for web requests\n", address.c_str(),
               static_cast<unsigned>(port));
        return false;
    }
    uint32_t ip = ntohl(parsed.s_addr);
    intPort = port;
    strBind = address;
    boolBoundToAny = ip == 0;
    try {
        // The layout is read before the daemon starts, so no web thread can see it half built.
        read_show();
    } catch (const std::bad_alloc &) {
        printf("HTTP Port Error: %s:%u not opened: out of memory\n", address.c_str(), static_cast<unsigned>(port));
        return false;
    }
    MHD_socket fd = open_listener(ip, port);
    if (fd == MHD_INVALID_SOCKET) return false;
    boolStopping = false;
    // A thread per connection, so a request blocked in hand_over or an open /events stream holds
    // only its own connection. At most 100 connections at once.
    mhdDaemon = MHD_start_daemon(MHD_USE_AUTO | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION, 0,
                                 nullptr, nullptr, &on_request, nullptr, MHD_OPTION_LISTEN_SOCKET, fd,
                                 MHD_OPTION_NOTIFY_COMPLETED, &on_completed, nullptr, MHD_OPTION_CONNECTION_LIMIT,
                                 static_cast<unsigned>(100), MHD_OPTION_END);
    if (mhdDaemon == nullptr) {
        printf("HTTP Port Error: cannot serve %s:%u\n", address.c_str(), static_cast<unsigned>(port));
        // The daemon did not take the socket, so it is closed here.
        close_socket(fd);
        return false;
    }
    LOG_INFO_MSG("Listening for HTTP on %s:%u\n", address.c_str(), static_cast<unsigned>(port));
    // When bound to every address, the links shown use loopback.
    std::string shown_host = boolBoundToAny ? std::string("127.0.0.1") : address;
    LOG_INFO_MSG("Overlays: http://%s:%u/  Control: http://%s:%u/control\n", shown_host.c_str(),
                 static_cast<unsigned>(port), shown_host.c_str(), static_cast<unsigned>(port));
    return true;
}

bool web_take_event(const SDL_Event *e) {
    // False for any event that is not the web's, so the caller handles it itself.
    if (intEventType == 0 || intEventType == static_cast<Uint32>(-1) || e->type != intEventType) return false;
    uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e->user.data1));
    uPending work;
    {
        std::lock_guard<std::mutex> lock(mtxWeb);
        auto it = mapPending.find(id);
        // A request already answered, for example by web_stop, or already gone, is dropped. True
        // still marks the event as the web's.
        if (it == mapPending.end() || it->second->done) return true;
        work.kind = it->second->kind;
        work.body = it->second->body;
    }
    // The work runs without the lock, on copies, so web threads are not held while a command runs.
    try {
        if (work.kind == eREQ_VALUES) {
            work.status = MHD_HTTP_OK;
            work.type = "application/json; charset=utf-8";
            work.text = values_json();
        } else {
            run_command(&work);
        }
    } catch (const std::bad_alloc &) {
        work.status = MHD_HTTP_INTERNAL_SERVER_ERROR;
        work.text = "Out of memory\n";
    }
    {
        std::lock_guard<std::mutex> lock(mtxWeb);
        auto it = mapPending.find(id);
        // The answer is stored only if its request is still waiting. The swap moves the text
        // without copying it.
        if (it != mapPending.end() && !it->second->done) {
            it->second->status = work.status;
            it->second->type = work.type;
            it->second->text.swap(work.text);
            it->second->done = true;
        }
    }
    cvAnswers.notify_all();
    return true;
}

void web_after_pass(void) {
    // Called after each pass of the loop. It compares with the main thread's own copies, and takes
    // the lock only for a text that changed.
    if (mhdDaemon == nullptr) return;
    bool changed = false;
    try {
        // k walks the counters first, then the timers.
        for (uint32_t k = 0; k < counter_count + timer_count; k++) {
            uItem *item = k < counter_count ? counters[k] : timers[k - counter_count];
            uint32_t r = record_of(item);
            // A record outside what read_show sized is skipped.
            if (r >= lstLastTexts.size()) continue;
            std::string now = shown_text_of(item);
            if (now == lstLastTexts[r]) continue;
            lstLastTexts[r] = now;
            std::lock_guard<std::mutex> lock(mtxWeb);
            lstShown[r].text = now;
            lstShown[r].version = ++intShownVersion;
            changed = true;
        }
    } catch (const std::bad_alloc &) {
        // The page keeps the text it has; the next change tries again.
    }
    // One wake for all the changes of this pass.
    if (changed) cvTexts.notify_all();
}

void web_stop(void) {
    // Steps in order: mark stopping and answer every waiting request with 503; wake the streams
    // (they end) and the waiters; wait up to STOP_GRACE_MS for answered requests to go out; then
    // stop the daemon and clear.
    if (mhdDaemon == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(mtxWeb);
        boolStopping = true;
        for (auto &kv : mapPending) {
            if (kv.second->done) continue;
            kv.second->status = MHD_HTTP_SERVICE_UNAVAILABLE;
            kv.second->text = "The server is stopping\n";
            kv.second->done = true;
        }
    }
    cvTexts.notify_all();
    cvAnswers.notify_all();
    {
        std::unique_lock<std::mutex> lock(mtxWeb);
        cvAnswers.wait_for(lock, std::chrono::milliseconds(STOP_GRACE_MS), [] { return intAnswersInFlight <= 0; });
        // Reset so a later start counts from 0, even when the grace time ran out.
        intAnswersInFlight = 0;
    }
    MHD_stop_daemon(mhdDaemon);
    mhdDaemon = nullptr;
    // Cleared only after the daemon has stopped, so a stream or request cannot read the layout or
    // texts after they are cleared.
    std::lock_guard<std::mutex> lock(mtxWeb);
    mapPending.clear();
    lstShown.clear();
    lstLastTexts.clear();
    udtShow = uWebShow();
}

bool web_running(void) { return mhdDaemon != nullptr; }

#endif
