// A small X11 client for the end-to-end tests, on the display named by DISPLAY:
//   tmsl_x11_probe find <title> <timeout ms>   waits for a viewable top-level window whose WM_NAME
//                                              (or _NET_WM_NAME) is exactly the UTF-8 title and
//                                              prints its id; exit 1 when none appears in time
//   tmsl_x11_probe grab <file.png>             saves the whole root window as a PNG
//   tmsl_x11_probe close <window id>           asks the window to close with WM_DELETE_WINDOW,
//                                              as a window manager's close button does
// Xlib and QImage only: no platform plugin and no application object, so nothing of Qt's own
// window handling stands between the test and the server.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kPollMs = 100;

// A window can go between listing it and reading its properties; that is no reason to stop.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

QByteArray textProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // Titles are short; 64 KiB of property is more than any of them.
    if (XGetWindowProperty(display, window, property, 0, 16384, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) != Success || !data)
        return {};
    QByteArray text;
    if (format == 8)
        text = QByteArray(reinterpret_cast<const char *>(data), int(count));
    XFree(data);
    return text;
}

bool viewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The titles of the viewable top-level windows, for the message of a search that failed.
QByteArrayList viewableTitles(Display *display)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    QByteArrayList titles;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return titles;
    for (unsigned int index = 0; index < count; ++index) {
        if (viewable(display, children[index]))
            titles.append(textProperty(display, children[index], XA_WM_NAME));
    }
    if (children)
        XFree(children);
    return titles;
}

Window findWindow(Display *display, const QByteArray &title)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int index = 0; index < count && !found; ++index) {
        const Window window = children[index];
        const bool named = textProperty(display, window, XA_WM_NAME) == title
                           || textProperty(display, window, netName) == title;
        if (named && viewable(display, window))
            found = window;
    }
    if (children)
        XFree(children);
    return found;
}

int find(Display *display, const QByteArray &title, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (const Window window = findWindow(display, title)) {
            std::printf("%lu\n", window);
            return 0;
        }
        if (clock.elapsed() >= timeoutMs) {
            std::fprintf(stderr, "no window named \"%s\" within %d ms; shown: \"%s\"\n", title.constData(), timeoutMs,
                         viewableTitles(display).join("\", \"").constData());
            return 1;
        }
        QThread::msleep(kPollMs);
    }
}

// The channel of a pixel under a colour mask, scaled to 8 bits.
int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long maximum = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / maximum);
}

int grab(Display *display, const char *file)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return 1;
    XImage *shot = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                             ZPixmap);
    if (!shot) {
        std::fprintf(stderr, "cannot read the root window\n");
        return 1;
    }
    QImage image(shot->width, shot->height, QImage::Format_RGB32);
    for (int y = 0; y < shot->height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < shot->width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            line[x] = qRgb(channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                           channel(pixel, shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    if (!image.save(QString::fromLocal8Bit(file), "PNG")) {
        std::fprintf(stderr, "cannot save %s\n", file);
        return 1;
    }
    return 0;
}

int close(Display *display, Window window)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event))
        return 1;
    XSync(display, False);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: tmsl_x11_probe find <title> <timeout ms> | grab <file.png> | close <window id>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    XSetErrorHandler(ignoreErrors);
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const QByteArray command(argv[1]);
    if (command == "find" && argc == 4) {
        bool ok = false;
        const int timeoutMs = QByteArray(argv[3]).toInt(&ok);
        return ok ? find(display.get(), QByteArray(argv[2]), timeoutMs) : usage();
    }
    if (command == "grab" && argc == 3)
        return grab(display.get(), argv[2]);
    if (command == "close" && argc == 3) {
        bool ok = false;
        const Window window = QByteArray(argv[2]).toULong(&ok);
        return ok ? close(display.get(), window) : usage();
    }
    return usage();
}
