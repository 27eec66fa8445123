// Shared ground of the kit's tests: one known starting state, an ordered signal recorder, a paint
// counter and pixel reading. Lives beside the kit tests, not in tests/support, which every layer
// links and which must stay free of the kit.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

#include "kit/theme.h"

class QAbstractButton;
class QWidget;

namespace LumoraQt::test {

// Theme Light, accent "#009faa", every kit setting at its default, and a failure of the running
// test for every "Could not parse stylesheet" warning until it ends. Call it in each test
// program's init(), so no test depends on the theme another one left behind.
void resetKit();

// Counts the paint events of the widgets it filters as an event filter, so a throttle is judged by
// the paints, never by the clock.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Records emissions of any number of signals of any number of objects in the order they happen,
// which one QSignalSpy per signal cannot tell.
class SignalRecorder : public QObject {
public:
    struct Emission {
        const QObject *sender = nullptr;
        QByteArray signal; // the name without its parameters, "themeChanged"
        QVariantList arguments;
    };

    SignalRecorder() = default;

    // False when the object has no such signal.
    bool record(const QObject *sender, const QMetaMethod &signal);
    template <typename Func>
    bool record(const typename QtPrivate::FunctionPointer<Func>::Object *sender, Func signal)
    {
        return record(sender, QMetaMethod::fromSignal(signal));
    }
    // Every signal the object declares, its base classes' included.
    void recordAll(const QObject *sender);

    const QList<Emission> &emissions() const { return m_emissions; }
    // The signal names in emission order, for order assertions in one line.
    QStringList names() const;
    void clear() { m_emissions.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;

private:
    struct Hook {
        const QObject *sender;
        QMetaMethod signal;
    };
    QList<Hook> m_hooks;
    QList<Emission> m_emissions;
};

// The widget drawn into an ARGB32 image of its size at ratio 1, as the screen would show it.
QImage renderWidget(QWidget *widget);
// What the widget paints itself, without the window background that render() gives a top-level
// widget (inside a window a child never gets one): for self-painted controls.
QImage renderPainted(QWidget *widget);
// The widget rendered after it and every widget inside it were unpolished and polished again: the
// look a full restyle gives, to compare with a widget styled by a shorter path.
QImage renderFullyRepolished(QWidget *widget);
// The widgets of the list in the order the focus chain visits them from the first one, each once.
QList<QWidget *> focusOrderOf(const QList<QWidget *> &widgets);
// The colour of the widget at a point of its own coordinates.
QColor pixelAt(QWidget *widget, const QPoint &point);
// The same of what the widget paints itself (renderPainted).
QColor paintedPixelAt(QWidget *widget, const QPoint &point);
// True when each of red, green, blue and alpha differs by at most the tolerance.
bool sameColor(const QColor &actual, const QColor &expected, int tolerance = 2);
// "#rrggbbaa" for failure messages.
QString colorText(const QColor &color);
// For its lifetime, with `apply`, an application font of another size, weight and slant, which the
// kit's own fonts are to override; the font before it comes back at the end.
class OtherApplicationFont {
public:
    explicit OtherApplicationFont(bool apply);
    ~OtherApplicationFont();
    OtherApplicationFont(const OtherApplicationFont &) = delete;
    OtherApplicationFont &operator=(const OtherApplicationFont &) = delete;

private:
    QFont m_before;
};
// A row of a twin table, from its "dark", "kind" and "state" columns: the theme it is drawn in and
// the theme in force from its start, the other one for "theme switched" and "switched while shown",
// whose tests then switch to `theme`; with "application font", another application font for the
// row's lifetime.
struct TwinRow {
    TwinRow();
    // Once the widget under test is made, before its twin: the switch of "theme switched" and the
    // accent of "accent changed".
    void afterFirstWidget() const;
    // Once both are shown: the switch of "switched while shown", with its events handled.
    void afterShown() const;
    const bool dark;
    const QString kind;
    const QString state;
    const Theme theme;
    const bool switched;      // "theme switched": switches before the widgets are shown
    const bool switchedShown; // "switched while shown"
    const OtherApplicationFont applicationFont;
};
// The button rendered in a state of the twin tables ("pressed", "hovered", "focused"; any other
// state as it stands), left as it was found.
QImage renderButtonInState(QAbstractButton *button, const QString &state);
// The first colour of the active, disabled and inactive groups in which the palettes differ, as a
// failure message; empty when they are the same.
QString paletteDifference(const QWidget *mine, const QWidget *twin);

// One page of a gallery: a picture of one widget family.
struct GalleryPage {
    QString family;      // the picture's name: "<family>-<theme>.png"
    QWidget *(*build)(); // a new page, styled in the theme in force
};

// The start of a gallery program, the same as the programs' own: style "Fusion", every kit
// setting at its default, theme Light, accent "#009faa"; from here on each "Could not parse
// stylesheet" warning is a problem of the run. Call it right after creating the application.
void startGallery();
// Renders every page in the light and the dark theme into "<folder>/<family>-<theme>.png", with
// the transitions a page started run to their end. Prints each problem (the given ones, sheets
// that do not parse, rendered sheets that keep a token, pictures that cannot be written) to
// standard error under the program's name and returns the exit code: 0 without problems, else 1.
int writeGalleryPictures(const char *program, const QString &folder, const QList<GalleryPage> &pages,
                         const QStringList &knownProblems = {});
// The pages in one window of tabs with a switch for the dark theme; returns when it closes.
int showGalleryWindow(const QList<GalleryPage> &pages);
// Handles events until `done` answers true or `timeoutMs` have passed, sleeping a few
// milliseconds between rounds instead of spinning: for a gallery waiting on a fade or a device.
void processEventsUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace LumoraQt::test
