// Command-to-pixel latency, measured from outside the server: sends counter
// commands over UDP and reads the counter window's pixels in a tight loop
// (one X11 image read per poll) until they change.
//
// Usage:
//   pixel_watch latency WINDOW_ID PORT COUNT
//     COUNT times, at random moments 0 to 250 ms apart: send
//     counter_set|score|N and time until the window differs. Prints
//     "capture_us U" (one image read) and "latency_ms L1 L2 ...".
//   pixel_watch burst WINDOW_ID PORT COUNT
//     Shows score at COUNT and keeps that picture, sets it to 0, then sends
//     COUNT counter_inc|score back to back from one socket and times from
//     the last send until the window shows the kept picture again. Prints
//     "burst_last_ms L".
//   pixel_watch keys WINDOW_ID PORT COUNT
//     COUNT times, at random moments 0 to 250 ms apart: press and release
//     ctrl+alt+shift+k through the X test extension (the bench show's
//     shortcut for counter_inc|score) and time from the press until the
//     window differs. Prints "keys_ms L1 L2 ...".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef PIXEL_WATCH_KEYS
#include <X11/extensions/XTest.h>
#endif
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Display *dpy = nullptr;
Window win = 0;
int width = 0;
int height = 0;
int sock = -1;
sockaddr_in server{};

std::vector<char> grab(void) {
    XImage *img =
        XGetImage(dpy, win, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (img == nullptr) {
        fprintf(stderr, "pixel_watch: XGetImage failed\n");
        exit(1);
    }
    std::vector<char> px(img->data, img->data + static_cast<size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    return px;
}

void send_text(const std::string &text) {
    sendto(sock, text.c_str(), text.size(), 0, reinterpret_cast<sockaddr *>(&server), sizeof(server));
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Polls until the window's pixels satisfy `done`; the time in ms since t0,
// or -1 after limit_ms.
template <typename F>
double wait_pixels(Clock::time_point t0, F done, double limit_ms = 5000) {
    while (ms_since(t0) < limit_ms) {
        if (done(grab())) return ms_since(t0);
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s latency|burst WINDOW_ID PORT COUNT\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    win = static_cast<Window>(strtoul(argv[2], nullptr, 0));
    int port = atoi(argv[3]);
    int count = atoi(argv[4]);
    dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        fprintf(stderr, "pixel_watch: cannot open display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(unset)");
        return 1;
    }
    XWindowAttributes attr;
    if (!XGetWindowAttributes(dpy, win, &attr)) {
        fprintf(stderr, "pixel_watch: no window %s\n", argv[2]);
        return 1;
    }
    width = attr.width;
    height = attr.height;
    sock = socket(AF_INET, SOCK_DGRAM, 0);
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    if (mode == "latency") {
        auto t0 = Clock::now();
        for (int i = 0; i < 20; i++) grab();
        printf("capture_us %.0f\n", ms_since(t0) * 1000 / 20);
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> pause(0, 250);
        printf("latency_ms");
        for (int i = 0; i < count; i++) {
            std::vector<char> before = grab();
            auto start = Clock::now();
            send_text("counter_set|score|" + std::to_string(i + 1));
            double ms = wait_pixels(start, [&](const std::vector<char> &px) { return px != before; });
            printf(" %.2f", ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        }
        printf("\n");
    } else if (mode == "keys") {
#ifdef PIXEL_WATCH_KEYS
        const KeySym keys[] = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_k};
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> pause(0, 250);
        printf("keys_ms");
        for (int i = 0; i < count; i++) {
            std::vector<char> before = grab();
            auto start = Clock::now();
            for (KeySym k : keys) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
            for (int k = 3; k >= 0; k--) XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keys[k]), False, CurrentTime);
            XFlush(dpy);
            double ms = wait_pixels(start, [&](const std::vector<char> &px) { return px != before; });
            printf(" %.2f", ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        }
        printf("\n");
#else
        fprintf(stderr, "pixel_watch: built without the X test extension (libxtst-dev)\n");
        return 2;
#endif
    } else if (mode == "burst") {
        send_text("counter_set|score|" + std::to_string(count));
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        std::vector<char> target = grab();
        send_text("counter_set|score|0");
        auto start = Clock::now();
        if (wait_pixels(start, [&](const std::vector<char> &px) { return px != target; }) < 0) {
            fprintf(stderr, "pixel_watch: the window did not leave the target picture\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        for (int i = 0; i < count; i++) {
            if (i == count - 1) start = Clock::now();
            send_text("counter_inc|score");
        }
        // The default loop takes one datagram a frame, so allow it a minute.
        double ms = wait_pixels(
            start, [&](const std::vector<char> &px) { return px == target; }, 60000);
        printf("burst_last_ms %.2f\n", ms);
    } else {
        fprintf(stderr, "pixel_watch: unknown mode %s\n", mode.c_str());
        return 2;
    }
    close(sock);
    XCloseDisplay(dpy);
    return 0;
}
