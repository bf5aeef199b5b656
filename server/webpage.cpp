// The web server's pages: overlays, the window list and the control page.
#include "server/webpage.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool valid_utf8(const std::string &s) {
    // Each lead byte sets how many continuation bytes follow and which of its low bits start the
    // code point; the loop then adds six bits per continuation byte.
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more;
        uint32_t cp;
        if (c < 0x80) {
            i++;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes 0xC0 and 0xC1 fall to the else branch, because any two-byte form they
            // begin would be overlong; so two-byte forms need no later overlong check.
            more = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, cp = c & 0x07;
        } else {
            // Lone continuation bytes (0x80–0xBF) and leads 0xF5–0xFF are rejected here.
            return false;
        }
        // The lead and all its continuation bytes must fit before n. Example: n = 3, i = 1, more =
        // 2 needs indices 2 and 3, and 3 - 1 <= 2 rejects it.
        if (n - i <= more) return false;
        for (size_t k = 1; k <= more; k++) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Checks the code point once it is built: three-byte forms below U+0800 and four-byte
        // forms below U+10000 are overlong, and a 0xF4 lead can still run past U+10FFFF.
        // Surrogates can only come from three-byte forms.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// The bytes as UTF-8: unchanged when they are valid UTF-8 and latin1 is
// false, otherwise every byte taken as a Latin-1 character.
std::string as_utf8(const std::string &bytes, bool latin1) {
    // With latin1 set, even valid UTF-8 is re-encoded byte by byte.
    if (!latin1 && valid_utf8(bytes)) return bytes;
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Each byte from 0x80 up becomes two bytes. Example: 0xE9 gives 0xC0|3 = 0xC3, then
            // 0x80|0x29 = 0xA9, which is U+00E9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The attribute has the compiler check each call's arguments against the printf-style format.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the length the whole output would need. Output of 512 bytes or more is cut
    // to the 511 bytes the buffer holds, and an encoding error gives an empty string.
    int n = vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    if (n < 0) return std::string();
    return std::string(buf, static_cast<size_t>(n) < sizeof(buf) ? static_cast<size_t>(n) : sizeof(buf) - 1);
}

// Only the low 24 bits count. Example: 0xFF112233 gives "#112233".
std::string css_colour(uint32_t rgb) { return format("#%06x", rgb & 0xFFFFFFu); }

const char *const PAGE_HEAD =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n";

// Hands every event's data to `take`. Browsers open at most six
// connections to one server, and an open event stream holds one for good;
// so all the pages of a browser share one stream, held by a shared worker
// (/events.js), and only a browser without shared workers opens its own.
// After the server goes away the stream connects again by itself.
const char *const EVENTS_SCRIPT =
    "function listen(take){\n"
    " if(window.SharedWorker){try{const w=new SharedWorker('/events.js');\n"
    "  w.port.onmessage=e=>take(JSON.parse(e.data));w.port.start();return;}catch(e){}}\n"
    " const es=new EventSource('/events');\n"
    " es.onmessage=e=>take(JSON.parse(e.data));\n"
    " es.onerror=()=>{if(es.readyState===EventSource.CLOSED){es.close();setTimeout(()=>listen(take),1000);}};\n"
    "}\n";

// The shared worker: one event stream for every page, the last text of each
// item kept for pages that join later.
const char *const WORKER_SCRIPT =
    "const ports=[];const last=new Map();let es=null;\n"
    "function connect(){\n"
    " es=new EventSource('/events');\n"
    " es.onmessage=e=>{last.set(JSON.parse(e.data).item,e.data);for(const p of ports)p.postMessage(e.data);};\n"
    " es.onerror=()=>{if(es.readyState===EventSource.CLOSED){es.close();setTimeout(connect,1000);}};\n"
    "}\n"
    "onconnect=e=>{const p=e.ports[0];ports.push(p);for(const d of last.values())p.postMessage(d);p.start();\n"
    " if(!es)connect();};\n";

// The overlay's drawing of a shown text: each character at the advance the
// window's glyph atlas gives it, with its baseline `a` pixels below the top
// (an empty inline block of that height holds the baseline there); a
// character outside the atlas takes no room and draws nothing.
const char *const OVERLAY_SCRIPT =
    "function show(d){\n"
    " const box=document.getElementById('t'+d.item);const l=L[d.item];if(!box||!l)return;\n"
    " box.textContent='';let x=0;\n"
    " for(const ch of d.text){const w=l.w[ch.charCodeAt(0)]||0;if(!w)continue;\n"
    "  const s=document.createElement('span');s.style.left=x+'px';s.style.width=w+'px';\n"
    "  const b=document.createElement('i');b.style.height=l.a+'px';s.append(b,ch);box.append(s);x+=w;}\n"
    " box.dataset.text=d.text;\n"
    "}\n"
    "listen(show);\n";

// Turns one element into an absolutely placed div. Pictures stretch /file/K over their box.
// Captions are static text taken as Latin-1, scaled by sx and sy from the top left corner. A shown
// text is only an empty box with id t<record>; its ascent and glyph widths go into *layout
// instead, for OVERLAY_SCRIPT to fill the box. Fonts use the family f<K> that font_faces declares.
std::string element_html(const uWebElement &e, std::string *layout) {
    std::string font = e.file >= 0 ? format("font-family:f%d;", e.file) : std::string();
    switch (e.kind) {
    case eWEB_PICTURE:
        return format(
            "<div class=\"p\" style=\"left:%dpx;top:%dpx;width:%dpx;height:%dpx;"
            "background-image:url('/file/%d')\"></div>\n",
            e.x, e.y, e.w, e.h, e.file);
    // The empty i of height ascent puts the caption's baseline that many pixels below the top, in
    // the same way OVERLAY_SCRIPT does for shown texts.
    case eWEB_CAPTION:
        return format(
                   "<div class=\"c\" style=\"left:%dpx;top:%dpx;width:%dpx;height:%dpx;"
                   "transform:scale(%.6f,%.6f);%sfont-size:%dpx;color:%s\"><i style=\"height:%dpx\"></i>",
                   e.x, e.y, e.w, e.h, e.sx, e.sy, font.c_str(), e.font_size, css_colour(e.colour).c_str(), e.ascent) +
               html_text(e.caption, true) + "</div>\n";
    case eWEB_SHOWN: {
        // Entries are joined by commas, keyed by record. Example:
        // "5":{"a":12,"w":{"65":10,"66":11}}.
        if (!layout->empty()) *layout += ",";
        *layout += format("\"%u\":{\"a\":%d,\"w\":{", e.record, e.ascent);
        bool first = true;
        // Only non-zero widths are listed. The script reads a missing code as width 0 and skips
        // that character, so the two agree.
        for (int c = 0; c < 256; c++) {
            if (e.widths[c] == 0) continue;
            *layout += format("%s\"%d\":%u", first ? "" : ",", c, e.widths[c]);
            first = false;
        }
        *layout += "}}";
        return format(
            "<div class=\"t\" id=\"t%u\" style=\"left:%dpx;top:%dpx;height:%dpx;%sfont-size:%dpx;"
            "color:%s\"></div>\n",
            e.record, e.x, e.y, e.h, font.c_str(), e.font_size, css_colour(e.colour).c_str());
    }
    default:
        return std::string();
    }
}

// @font-face rules for every font the window's elements use.
std::string font_faces(const uWebWindow &w) {
    // Each font file gets one rule, however many elements use it. `done` is searched in order,
    // which keeps the rules in order of first use. Pictures are skipped because their file is an
    // image.
    std::string css;
    std::vector<int> done;
    for (const uWebElement &e : w.elements) {
        if (e.kind == eWEB_PICTURE || e.file < 0) continue;
        bool seen = false;
        for (int f : done) seen = seen || f == e.file;
        if (seen) continue;
        done.push_back(e.file);
        css += format("@font-face{font-family:f%d;src:url('/file/%d')}\n", e.file, e.file);
    }
    return css;
}

}  // namespace

std::string json_string(const std::string &bytes, bool latin1) {
    try {
        std::string text = as_utf8(bytes, latin1);
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
                out += format("\\u%04x", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    } catch (const std::bad_alloc &) {
        return "\"\"";
    }
}

// Escapes the five characters that matter in element content and in quoted attributes, so one
// result serves both uses, as with the data-cmd attributes of the control page. Gives an empty
// string if memory runs out.
std::string html_text(const std::string &bytes, bool latin1) {
    try {
        std::string out;
        for (char c : as_utf8(bytes, latin1)) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
            }
        }
        return out;
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}

// The extension counts only when the last dot comes after the last slash or backslash, and its
// case is ignored. Examples: "fonts/Title.TTF" gives font/ttf, while "dir.v2/logo" and "logo."
// give application/octet-stream.
const char *file_type(const std::string &path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    std::string ext;
    for (size_t i = dot + 1; i < path.size(); i++)
        ext += static_cast<char>(tolower(static_cast<unsigned char>(path[i])));
    if (ext == "ttf") return "font/ttf";
    if (ext == "otf") return "font/otf";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "bmp") return "image/bmp";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    return "application/octet-stream";
}

std::string window_page(const uWebShow &show, size_t n, bool transparent) {
    try {
        // A window number past the list gives an empty string and builds nothing.
        if (n >= show.windows.size()) return std::string();
        const uWebWindow &w = show.windows[n];
        std::string layout, body;
        // The body is built first because building it fills `layout`, which the script below needs
        // as L.
        for (const uWebElement &e : w.elements) body += element_html(e, &layout);
        std::string page = PAGE_HEAD;
        page += "<title>" + html_text(w.title, false) + "</title>\n<style>\n";
        page += font_faces(w);
        // html and body stay transparent, so only #w can paint a background; with transparent set,
        // #w paints none either.
        page += "html,body{margin:0;padding:0;overflow:hidden;background:transparent}\n";
        page += format("#w{position:relative;overflow:hidden;width:%upx;height:%upx;background:%s}\n", w.width,
                       w.height, transparent ? "transparent" : css_colour(w.bg_colour).c_str());
        page +=
            ".p{position:absolute;background-size:100% 100%;background-repeat:no-repeat}\n"
            ".t{position:absolute;white-space:pre}\n"
            ".t span{position:absolute;top:0;line-height:0;white-space:pre}\n"
            ".c{position:absolute;white-space:pre;line-height:0;transform-origin:0 0}\n"
            "i{display:inline-block;width:0;vertical-align:baseline}\n";
        page += "</style></head><body><div id=\"w\">\n" + body + "</div>\n<script>\n";
        // L must be defined before OVERLAY_SCRIPT runs, because show looks up each event's item in
        // it; items with no entry are ignored.
        page += "const L={" + layout + "};\n";
        page += EVENTS_SCRIPT;
        page += OVERLAY_SCRIPT;
        page += "</script></body></html>\n";
        return page;
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}

// The addresses shown are built from `host`, escaped, so that copied links match the address the
// browser used. The preview iframes use relative paths, and every preview is transparent.
std::string index_page(const uWebShow &show, const std::string &host) {
    try {
        std::string page = PAGE_HEAD;
        page +=
            "<title>tickboard overlays</title>\n<style>\n"
            "body{font-family:sans-serif;margin:1em;background:#f4f4f4;color:#111}\n"
            "section{background:#fff;border:1px solid #ccc;margin:0 0 1em;padding:.5em 1em}\n"
            "code{background:#eee;padding:0 .3em;user-select:all}\n"
            "iframe{border:1px dashed #999;background:repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
            "</style></head><body>\n<h1>tickboard overlays</h1>\n"
            "<p>Add each window to OBS as a Browser Source with the address and the size given here. "
            "The address ending in <code>?transparent=1</code> leaves out the background colour.</p>\n";
        std::string base = "http://" + html_text(host, false);
        page += "<p>Buttons for every counter and timer: <a href=\"/control\">" + base + "/control</a></p>\n";
        if (show.windows.empty()) page += "<p>This show has no windows.</p>\n";
        for (size_t n = 0; n < show.windows.size(); n++) {
            const uWebWindow &w = show.windows[n];
            std::string url = base + format("/window/%u", static_cast<unsigned>(n));
            page += "<section><h2>" + html_text(w.title, false) + "</h2>\n";
            page += format("<p>Size: <b>%u &times; %u</b> pixels (width &times; height)</p>\n", w.width, w.height);
            page += "<p>Overlay: <a href=\"" + url + "\"><code>" + url + "</code></a><br>\n";
            page +=
                "Transparent: <a href=\"" + url + "?transparent=1\"><code>" + url + "?transparent=1</code></a></p>\n";
            page += format(
                "<iframe src=\"/window/%u?transparent=1\" width=\"%u\" height=\"%u\" title=\"preview\">"
                "</iframe></section>\n",
                static_cast<unsigned>(n), w.width, w.height);
        }
        page += "</body></html>\n";
        return page;
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}

// Row k shows its value in element v<k>, and NAMES[k] is the same item's name, so refresh finds
// each answer's element by name. Each button posts "verb|name" with the X-Tickboard header. Every
// event calls later(), which folds a burst of events into one fetch of /values after 50 ms. Each
// send is followed by a refresh, even when it failed.
std::string control_page(const uWebShow &show) {
    try {
        std::string page = PAGE_HEAD;
        page +=
            "<title>tickboard control</title>\n<style>\n"
            "body{font-family:sans-serif;margin:.5em;background:#181818;color:#eee}\n"
            ".row{display:flex;flex-wrap:wrap;align-items:center;gap:.4em;padding:.5em 0;border-bottom:1px solid "
            "#444}\n"
            ".name{flex:1 1 8em;font-size:1.2em}\n"
            ".value{flex:0 0 7em;font-size:1.4em;font-family:monospace;text-align:right}\n"
            "button{font-size:1.3em;min-width:3.2em;min-height:2.4em;border-radius:.3em;border:0;"
            "background:#3a6ea5;color:#fff}\n"
            "button:active{background:#274b70}\n"
            "#status{min-height:1.5em;color:#f88}\n"
            "</style></head><body>\n<h1>tickboard</h1>\n<div id=\"status\"></div>\n";
        for (size_t k = 0; k < show.items.size(); k++) {
            const uWebItem &item = show.items[k];
            std::string name = html_text(item.name, false);
            page += format("<div class=\"row\"><span class=\"name\">%s</span>", name.c_str());
            page += format("<span class=\"value\" id=\"v%u\"></span>", static_cast<unsigned>(k));
            if (item.is_timer) {
                // The name is HTML-escaped inside the attribute; the browser decodes it, so
                // dataset.cmd holds the plain name.
                page += "<button data-cmd=\"timer_toggle|" + name + "\">start/stop</button>";
                page += "<button data-cmd=\"timer_reset|" + name + "\">reset</button>";
            } else {
                page += "<button data-cmd=\"counter_inc|" + name + "\">+1</button>";
                page += "<button data-cmd=\"counter_dec|" + name + "\">&minus;1</button>";
                page += "<button data-cmd=\"counter_clear|" + name + "\">0</button>";
            }
            page += "</div>\n";
        }
        if (show.items.empty()) page += "<p>This show has no counters or timers.</p>\n";
        page += "<script>\nconst NAMES=[";
        // Names are read as UTF-8 here, as in html_text above, so NAMES.indexOf matches the names
        // in the answer from /values.
        for (size_t k = 0; k < show.items.size(); k++) page += (k ? "," : "") + json_string(show.items[k].name, false);
        page += "];\n";
        page += EVENTS_SCRIPT;
        // A timer's time left is rounded up to a whole second. Example: left 1500 ms gives 2000
        // ms, shown as 0:00:02; a value of 3725000 shows as 1:02:05.
        page +=
            "const status=document.getElementById('status');\n"
            "function clock(ms){const s=Math.floor(ms/1000);const p=n=>String(n).padStart(2,'0');"
            "return Math.floor(s/3600)+':'+p(Math.floor(s/60)%60)+':'+p(s%60);}\n"
            "async function refresh(){\n"
            " try{const r=await fetch('/values',{cache:'no-store'});if(!r.ok)throw new Error(await r.text());\n"
            "  const v=await r.json();\n"
            "  for(const it of v){const k=NAMES.indexOf(it.name);const "
            "e=document.getElementById('v'+k);if(!e)continue;\n"
            "   e.textContent=it.kind==='counter'?String(it.value):"
            "(it.left!==null?clock(Math.ceil(it.left/1000)*1000):clock(it.value))+(it.state==='running'?' "
            "\\u25b6':'');}\n"
            "  status.textContent='';\n"
            " }catch(err){status.textContent='Values not read: '+err.message;}\n"
            "}\n"
            "let pending=null;\n"
            "function later(){if(!pending)pending=setTimeout(()=>{pending=null;refresh();},50);}\n"
            "async function send(cmd){\n"
            " try{const r=await fetch('/command',{method:'POST',headers:{'X-Tickboard':'1'},body:cmd});\n"
            "  if(!r.ok)status.textContent=cmd+': '+r.status+' '+(await r.text());\n"
            " }catch(err){status.textContent=cmd+': '+err.message;}\n"
            " refresh();\n"
            "}\n"
            "for(const b of document.querySelectorAll('button[data-cmd]'))b.onclick=()=>send(b.dataset.cmd);\n"
            "listen(later);\nrefresh();\n"
            "</script></body></html>\n";
        return page;
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}

// The text served at /events.js, as a fixed string.
const char *events_worker_script(void) { return WORKER_SCRIPT; }

// One Server-Sent Events message; the blank line ends it. The text is taken as Latin-1, so every
// byte becomes one character below 256, matching the width table keyed 0 to 255. Example: record 3
// with "Go" gives data: {"item":3,"text":"Go"} and a blank line. If memory runs out, the result is
// an empty string.
std::string text_event(uint32_t record, const std::string &text) {
    try {
        return format("data: {\"item\":%u,\"text\":", record) + json_string(text, true) + "}\n\n";
    } catch (const std::bad_alloc &) {
        return std::string();
    }
}
