// The web server's pages and texts: JSON and HTML escaping, the text
// reading (UTF-8 or Latin-1), file types, and what the pages hold.
#include <gtest/gtest.h>

#include <string>

#include "server/webpage.h"

namespace {

// Checks the web server's text helpers and pages. json_string and html_text escape bytes and emit
// UTF-8, reading the input as Latin-1 when asked or when it is not valid UTF-8. file_type maps an
// extension to a MIME type, and text_event frames one server-sent event. window_page, index_page
// and control_page render HTML from a uWebShow, and sample_show builds the one show these page
// tests search for exact fragments.
TEST(WebTextTest, JsonStringsAreEscapedAndUtf8) {
    struct Case {
        std::string bytes;
        bool latin1;
        std::string json;
    } cases[] = {
        {"score", false, "\"score\""},
        {"a\"b\\c", false, "\"a\\\"b\\\\c\""},
        {std::string("t\ta\x01\x7f", 5), false, "\"t\\u0009a\\u0001\\u007f\""},
        // Safe inside a script element and an attribute.
        {"</script><b>&", false, "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\""},
        // Valid UTF-8 stays as it is...
        {"W\xc3\xb6rld \xe2\x82\xac \xf0\x9f\x98\x80", false, "\"W\xc3\xb6rld \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // ...unless the bytes are to be read as Latin-1, as the windows draw
        // captions and shown texts.
        {"W\xc3\xb6", true, "\"W\xc3\x83\xc2\xb6\""},
        {"\xff"
         "1",
         true,
         "\"\xc3\xbf"
         "1\""},
        // Anything that is not valid UTF-8 is read as Latin-1.
        {"W\xf6rld", false, "\"W\xc3\xb6rld\""},
        {"\xc0\x80", false, "\"\xc3\x80\xc2\x80\""},                          // overlong NUL
        {"\xed\xa0\x80", false, "\"\xc3\xad\xc2\xa0\xc2\x80\""},              // surrogate
        {"\xf4\x90\x80\x80", false, "\"\xc3\xb4\xc2\x90\xc2\x80\xc2\x80\""},  // above U+10FFFF
        {"\xe2\x82", false, "\"\xc3\xa2\xc2\x82\""},                          // cut short
        {"", false, "\"\""},
    };
    for (const Case &c : cases) EXPECT_EQ(json_string(c.bytes, c.latin1), c.json) << c.bytes;
}

// All five markup characters are escaped, with the same Latin-1 rules as json_string.
TEST(WebTextTest, HtmlTextEscapesMarkupCharacters) {
    EXPECT_EQ(html_text("a<b>&\"c'", false), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(html_text("\xe9t\xe9", false), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(html_text("\xc3\xa9", true), "\xc3\x83\xc2\xa9");
}

// Only the last path part's extension counts, in any case, so "dir.png/font" has none; an unknown
// or missing extension gives application/octet-stream.
TEST(WebTextTest, FileTypesComeFromTheExtension) {
    struct Case {
        const char *path;
        const char *type;
    } cases[] = {
        {"/usr/share/fonts/DejaVuSans.ttf", "font/ttf"},
        {"C:\\Fonts\\ARIAL.TTF", "font/ttf"},
        {"x.otf", "font/otf"},
        {"bar.png", "image/png"},
        {"a/b.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"dir.png/font", "application/octet-stream"},
        {"noext", "application/octet-stream"},
        {"show.ini", "application/octet-stream"},
    };
    for (const Case &c : cases) EXPECT_STREQ(file_type(c.path), c.type) << c.path;
}

// Each event is a data line holding the record number and its text as JSON, ended by a blank line.
TEST(WebTextTest, TextEventsNameTheRecordAndCarryTheText) {
    EXPECT_EQ(text_event(7, " 5"), "data: {\"item\":7,\"text\":\" 5\"}\n\n");
    EXPECT_EQ(text_event(0, "00 01:02:03"), "data: {\"item\":0,\"text\":\"00 01:02:03\"}\n\n");
    // A day count of 100 or more shows bytes beyond the digits.
    EXPECT_EQ(text_event(3,
                         "\xff"
                         ":"),
              "data: {\"item\":3,\"text\":\"\xc3\xbf:\"}\n\n");
}

// Elements name files by their index in show.files: 0 is the font, 1 the PNG. The window holds a
// full-size picture, a text tied to record 5 and a scaled caption. The items are one counter and
// one timer, where true marks the timer.
uWebShow sample_show() {
    uWebShow show;
    show.files.push_back(uServedFile{"/fonts/a.ttf", "font/ttf"});
    show.files.push_back(uServedFile{"/pictures/bar.png", "image/png"});
    uWebWindow w;
    w.title = "Score <1>";
    w.width = 126;
    w.height = 47;
    w.bg_colour = 0x123456;
    uWebElement picture;
    picture.kind = eWEB_PICTURE;
    picture.w = 126;
    picture.h = 47;
    picture.file = 1;
    w.elements.push_back(picture);
    uWebElement shown;
    shown.kind = eWEB_SHOWN;
    shown.x = 20;
    shown.y = 7;
    shown.h = 47;
    shown.file = 0;
    shown.font_size = 40;
    shown.colour = 0xFFD700;
    shown.ascent = 38;
    shown.record = 5;
    // widths is indexed by byte value, so these entries appear under keys 32 and 49 in the page's
    // table.
    shown.widths[static_cast<unsigned char>(' ')] = 13;
    shown.widths[static_cast<unsigned char>('1')] = 25;
    w.elements.push_back(shown);
    uWebElement caption;
    caption.kind = eWEB_CAPTION;
    caption.x = 3;
    caption.y = 4;
    caption.w = 80;
    caption.h = 20;
    caption.sx = 0.5;
    caption.sy = 2;
    caption.file = 0;
    caption.font_size = 18;
    caption.colour = 0xA0B8FF;
    caption.ascent = 17;
    caption.caption = "COINS & <more>";
    w.elements.push_back(caption);
    show.windows.push_back(w);
    show.items.push_back(uWebItem{"score", false});
    show.items.push_back(uWebItem{"lap \"one\"", true});
    return show;
}

TEST(WebPageTest, WindowPageHoldsTheWindowsLayout) {
    uWebShow show = sample_show();
    std::string page = window_page(show, 0, false);
    EXPECT_NE(page.find("<title>Score &lt;1&gt;</title>"), std::string::npos);
    // A font file becomes family f<index>, loaded from /file/<index>.
    EXPECT_NE(page.find("@font-face{font-family:f0;src:url('/file/0')}"), std::string::npos);
    // One font-face per font, however many elements use it.
    EXPECT_EQ(page.find("@font-face", page.find("@font-face") + 1), std::string::npos);
    EXPECT_NE(page.find("#w{position:relative;overflow:hidden;width:126px;height:47px;background:#123456}"),
              std::string::npos);
    EXPECT_NE(page.find("<div class=\"p\" style=\"left:0px;top:0px;width:126px;height:47px;"
                        "background-image:url('/file/1')\"></div>"),
              std::string::npos);
    // The shown text starts empty and carries its record number in its id.
    EXPECT_NE(page.find("<div class=\"t\" id=\"t5\" style=\"left:20px;top:7px;height:47px;font-family:f0;"
                        "font-size:40px;color:#ffd700\"></div>"),
              std::string::npos);
    // Only the characters the atlas holds have a width.
    EXPECT_NE(page.find("const L={\"5\":{\"a\":38,\"w\":{\"32\":13,\"49\":25}}};"), std::string::npos);
    // The caption's sx and sy become a CSS scale, and its ascent sets the height of an empty i
    // element before the escaped text.
    EXPECT_NE(page.find("transform:scale(0.500000,2.000000);font-family:f0;font-size:18px;color:#a0b8ff\">"
                        "<i style=\"height:17px\"></i>COINS &amp; &lt;more&gt;</div>"),
              std::string::npos);
    // Drawing order: picture, then the shown text, then the caption.
    EXPECT_LT(page.find("class=\"p\""), page.find("class=\"t\""));
    EXPECT_LT(page.find("class=\"t\""), page.find("class=\"c\""));
    EXPECT_NE(page.find("new EventSource('/events')"), std::string::npos);
}

// Transparent mode takes the window colour out of the whole page.
TEST(WebPageTest, TransparentWindowPageHasNoBackgroundColour) {
    uWebShow show = sample_show();
    std::string page = window_page(show, 0, true);
    EXPECT_NE(page.find("height:47px;background:transparent}"), std::string::npos);
    EXPECT_EQ(page.find("#123456"), std::string::npos);
}

// An index past the list gives "", and this includes the largest size_t.
TEST(WebPageTest, NoPageForAWindowOutsideTheList) {
    uWebShow show = sample_show();
    EXPECT_EQ(window_page(show, 1, false), "");
    EXPECT_EQ(window_page(show, static_cast<size_t>(-1), false), "");
}

// The addresses are built from the host passed in, plain and transparent, with an iframe preview
// and the control page.
TEST(WebPageTest, IndexListsEveryWindowWithItsAddressAndSize) {
    uWebShow show = sample_show();
    std::string page = index_page(show, "localhost:8080");
    EXPECT_NE(page.find("<h2>Score &lt;1&gt;</h2>"), std::string::npos);
    EXPECT_NE(page.find("<b>126 &times; 47</b>"), std::string::npos);
    EXPECT_NE(page.find("\"http://localhost:8080/window/0\""), std::string::npos);
    EXPECT_NE(page.find("\"http://localhost:8080/window/0?transparent=1\""), std::string::npos);
    EXPECT_NE(page.find("<iframe src=\"/window/0?transparent=1\" width=\"126\" height=\"47\""), std::string::npos);
    EXPECT_NE(page.find("http://localhost:8080/control"), std::string::npos);
    EXPECT_NE(index_page(uWebShow(), "localhost:8080").find("This show has no windows."), std::string::npos);
}

// Each data-cmd is command|name, HTML-escaped, and each item has a value element v<index>.
TEST(WebPageTest, ControlPageHasButtonsForEveryCounterAndTimer) {
    uWebShow show = sample_show();
    std::string page = control_page(show);
    for (const char *button :
         {"data-cmd=\"counter_inc|score\">+1<", "data-cmd=\"counter_dec|score\">&minus;1<",
          "data-cmd=\"counter_clear|score\">0<", "data-cmd=\"timer_toggle|lap &quot;one&quot;\">start/stop<",
          "data-cmd=\"timer_reset|lap &quot;one&quot;\">reset<", "id=\"v0\"", "id=\"v1\""})
        EXPECT_NE(page.find(button), std::string::npos) << button;
    // A counter gets no timer buttons, and a timer gets no counter buttons.
    EXPECT_EQ(page.find("timer_toggle|score"), std::string::npos);
    EXPECT_EQ(page.find("counter_inc|lap"), std::string::npos);
    // The names also go into a JSON array, escaped by json_string.
    EXPECT_NE(page.find("const NAMES=[\"score\",\"lap \\\"one\\\"\"];"), std::string::npos);
    EXPECT_NE(page.find("headers:{'X-Tickboard':'1'}"), std::string::npos);
}

}  // namespace
