/*
 * Helpers shared by the widget tests and the gallery programs: they reset the kit's global state,
 * record signals, render widgets to images and compare colours. Theme, accent and configuration
 * belong to the whole process, so a change lasts until something sets them again. A TwinRow is
 * used in three steps: construct it before the first widget, then call afterFirstWidget(), then
 * afterShown() once the widgets are visible. For pictures, startGallery() comes first, because it
 * installs the handler that gathers sheet warnings into the list that writeGalleryPictures()
 * reports.
 */
#include "tests/kit/support/kit_test.h"

#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QScrollArea>
#include <QTabWidget>
#include <QThread>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace LumoraQt::test {

// Call it from init(), so that each test starts with the same theme, accent and configuration
// whatever the one before it did. A style sheet that Qt cannot parse then fails the running test.
void resetKit()
{
    // QTest forgets the pattern when the test function ends, so init() renews it every time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse (application )?stylesheet")));
    LumoraConfig::instance()->reset();
    ThemeManager::instance()->setTheme(Theme::Light);
    ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
}

// Connects straight to a method index with no slot behind it; the call arrives in qt_metacall().
// Returns false for a null sender, for a method that is not a signal, or when the connection
// fails.
bool SignalRecorder::record(const QObject *sender, const QMetaMethod &signal)
{
    if (!sender || !signal.isValid() || signal.methodType() != QMetaMethod::Signal)
        return false;
    // Each hook answers as a method index past QObject's own, as QSignalSpy does.
    const int slot = QObject::staticMetaObject.methodCount() + int(m_hooks.size());
    // A direct connection, because the argument pointers are valid only during the emission, and
    // so that signals are stored in the order they were emitted.
    if (!QMetaObject::connect(sender, signal.methodIndex(), this, slot, Qt::DirectConnection))
        return false;
    // Added only after the connection succeeded: the hook's place in the list must match the index
    // it was connected with. With two hooks present, the next is connected as number 2 and stored
    // at 2.
    m_hooks.append({sender, signal});
    return true;
}

void SignalRecorder::recordAll(const QObject *sender)
{
    if (!sender)
        return;
    const QMetaObject *meta = sender->metaObject();
    // methodCount() includes inherited methods, so the signals of the base classes are recorded
    // too.
    for (int index = 0; index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        if (method.methodType() == QMetaMethod::Signal && method.access() != QMetaMethod::Private)
            record(sender, method);
    }
}

// Names only, in order of emission; signals of different senders are told apart only in the
// emissions themselves.
QStringList SignalRecorder::names() const
{
    QStringList result;
    for (const Emission &emission : m_emissions)
        result.append(QString::fromLatin1(emission.signal));
    return result;
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    // QObject handles its own methods and subtracts their number, so what is left is the position
    // in m_hooks. A negative id means the call was dealt with there.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < m_hooks.size()) {
        const Hook &hook = m_hooks.at(id);
        Emission emission{hook.sender, hook.signal.name(), {}};
        // arguments[0] is the place for a return value, so parameter 0 is at 1. QVariant copies
        // each value, which keeps it usable after the emission.
        for (int index = 0; index < hook.signal.parameterCount(); ++index)
            emission.arguments.append(QVariant(hook.signal.parameterMetaType(index), arguments[index + 1]));
        m_emissions.append(emission);
    }
    // Tells the caller that the call has been handled.
    return -1;
}

// The image starts out transparent with a pixel ratio of 1, so one image pixel is one widget unit
// and places that nothing painted keep alpha 0. Null gives a null image.
QImage renderWidget(QWidget *widget)
{
    if (!widget)
        return QImage();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Applies the style afresh to the widget and all its descendants before rendering. If the result
// differs from renderWidget(), some widget was still showing an outdated style.
QImage renderFullyRepolished(QWidget *widget)
{
    if (!widget)
        return QImage();
    QList<QWidget *> widgets{widget};
    widgets.append(widget->findChildren<QWidget *>());
    for (QWidget *each : std::as_const(widgets)) {
        each->style()->unpolish(each);
        each->style()->polish(each);
    }
    return renderWidget(widget);
}

// Walks Qt's circular focus chain from the first widget and keeps those in the list: with a ring
// A, x, B, C the list {A, C, B} gives A, B, C. A widget that is not in the ring is missing from
// the result; the walk then ends on coming back to the first.
QList<QWidget *> focusOrderOf(const QList<QWidget *> &widgets)
{
    if (widgets.isEmpty())
        return {};
    QList<QWidget *> chain{widgets.first()};
    for (QWidget *widget = widgets.first()->nextInFocusChain(); widget != widgets.first() && chain.size() < widgets.size();
         widget = widget->nextInFocusChain()) {
        if (widgets.contains(widget) && !chain.contains(widget))
            chain.append(widget);
    }
    return chain;
}

QImage renderPainted(QWidget *widget)
{
    if (!widget)
        return QImage();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the window's own background is left out, so what the widgets
    // paint themselves stands on transparency.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixelAt(QWidget *widget, const QPoint &point)
{
    const QImage image = renderWidget(widget);
    // Also covers a null widget, whose null image has no valid point.
    if (!image.valid(point))
        return QColor();
    return image.pixelColor(point);
}

QColor paintedPixelAt(QWidget *widget, const QPoint &point)
{
    return renderPainted(widget).pixelColor(point);
}

// The tolerance holds for each channel separately, alpha included: with 2, a red of 100 matches
// 102 but not 103. Two invalid colours are the same, and an invalid one never matches a valid one.
bool sameColor(const QColor &actual, const QColor &expected, int tolerance)
{
    if (!actual.isValid() || !expected.isValid())
        return actual.isValid() == expected.isValid();
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QString colorText(const QColor &color)
{
    // The alpha goes last, in two digits: opaque #009faa becomes #009faaff. Qt's own HexArgb form
    // puts it first.
    return color.isValid() ? color.name(QColor::HexRgb) + QStringLiteral("%1").arg(color.alpha(), 2, 16, QLatin1Char('0'))
                           : QStringLiteral("invalid");
}

// Changes the application font for as long as the object lives; the destructor puts the old one
// back. Without apply the font stays as it is, so a test can create the object for every row.
OtherApplicationFont::OtherApplicationFont(bool apply)
    : m_before(QApplication::font())
{
    if (!apply)
        return;
    QFont font = m_before;
    font.setPointSize(17);
    font.setWeight(QFont::Bold);
    font.setItalic(true);
    QApplication::setFont(font);
}

OtherApplicationFont::~OtherApplicationFont()
{
    QApplication::setFont(m_before);
}

namespace {

// Does the work of QFETCH as an expression, which the initializer list of TwinRow needs. It works
// only inside a test function with a data row, and the column must have exactly type T.
template <typename T>
T fetchedColumn(const char *name)
{
    return *static_cast<T *>(QTest::qData(name, ::qMetaTypeId<T>()));
}

} // namespace

// Members are initialised in the order of their declaration, and theme and the flags read dark and
// state, so those two have to be declared before them.
TwinRow::TwinRow()
    : dark(fetchedColumn<bool>("dark"))
    , kind(fetchedColumn<QString>("kind"))
    , state(fetchedColumn<QString>("state"))
    , theme(dark ? Theme::Dark : Theme::Light)
    , switched(state == QLatin1String("theme switched"))
    , switchedShown(state == QLatin1String("switched while shown"))
    , applicationFont(state == QLatin1String("application font"))
{
    // The switched states start in the opposite theme. For a dark row with "theme switched" the
    // light theme is set here, and afterFirstWidget() changes to the dark one.
    ThemeManager::instance()->setTheme(switched || switchedShown ? (dark ? Theme::Light : Theme::Dark) : theme);
}

// Changes theme or accent while a widget already exists, which therefore has to follow the change.
// Other states do nothing here.
void TwinRow::afterFirstWidget() const
{
    if (switched)
        ThemeManager::instance()->setTheme(theme);
    if (state == QLatin1String("accent changed"))
        ThemeManager::instance()->setAccentColor(QColor(0x20, 0xa0, 0x40));
}

void TwinRow::afterShown() const
{
    if (!switchedShown)
        return;
    ThemeManager::instance()->setTheme(theme);
    QCoreApplication::processEvents();
}

// Puts the button in the state, renders it and undoes a press or hover, so the next picture is not
// affected; focus stays where it was set. An unknown state renders the button as it is.
QImage renderButtonInState(QAbstractButton *button, const QString &state)
{
    if (state == QLatin1String("pressed"))
        button->setDown(true);
    if (state == QLatin1String("hovered"))
        QTest::mouseMove(button, button->rect().center());
    if (state == QLatin1String("focused")) {
        // Only a widget in the active window gets the focus, and the Tab reason marks it as coming
        // from the keyboard.
        button->window()->activateWindow();
        button->setFocus(Qt::TabFocusReason);
    }
    // Delivers the pending mouse, focus and paint events before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = renderWidget(button);
    // Off the button, within its window of the twin tables.
    if (state == QLatin1String("hovered"))
        QTest::mouseMove(button->window(), QPoint(258, 58));
    if (state == QLatin1String("pressed"))
        button->setDown(false);
    return image;
}

// Describes the first role that differs, going through the groups in the order of the list, or
// returns an empty string for equal palettes. QColor also compares the colour model, so an HSV
// colour differs from an RGB one that looks the same.
QString paletteDifference(const QWidget *mine, const QWidget *twin)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QColor ours = mine->palette().color(group, QPalette::ColorRole(role));
            const QColor theirs = twin->palette().color(group, QPalette::ColorRole(role));
            if (ours != theirs)
                return QStringLiteral("group %1 role %2: %3, the twin's %4")
                    .arg(int(group))
                    .arg(role)
                    .arg(colorText(ours), colorText(theirs));
        }
    }
    return QString();
}

namespace {

// Shared by the whole file because a Qt message handler is a plain function and cannot carry data
// of its own.
QStringList galleryProblems;
QtMessageHandler previousGalleryHandler = nullptr;

void collectGallerySheetWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Could not parse")) && message.contains(QLatin1String("stylesheet")))
        galleryProblems.append(message);
    // The message is passed on as well, so collecting it does not hide it from the output.
    if (previousGalleryHandler)
        previousGalleryHandler(type, context, message);
}

// A token left in a sheet means the renderer missed it, and Qt silently drops the rule.
void checkRenderedSheets(const QWidget *page, const QString &where)
{
    // findChildren() does not return the page itself, so the list starts with it.
    QList<const QWidget *> widgets{page};
    for (const QWidget *child : page->findChildren<const QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        const QString sheet = widget->styleSheet();
        if (sheet.contains(QLatin1String("--ThemeColor")) || sheet.contains(QLatin1String("--FontFamilies")))
            galleryProblems.append(QStringLiteral("%1: %2 keeps a token in its sheet")
                                       .arg(where, QString::fromLatin1(widget->metaObject()->className())));
    }
}

} // namespace

void startGallery()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Installed before the theme is applied, so warnings from the first sheets are caught too.
    previousGalleryHandler = qInstallMessageHandler(collectGallerySheetWarnings);
    // The same start as the programs: the theme manager applies palette, fonts and sheets.
    LumoraConfig::instance()->reset();
    ThemeManager::instance()->setTheme(Theme::Light);
    ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
}

// Writes each page once per theme and returns the exit code: 0 only when no problem was gathered.
// The known problems passed in count as well, and one failed picture does not stop the others.
int writeGalleryPictures(const char *program, const QString &folder, const QList<GalleryPage> &pages,
                         const QStringList &knownProblems)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "%s: cannot create %s\n", program, qPrintable(folder));
        return 1;
    }
    galleryProblems.append(knownProblems);
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        ThemeManager::instance()->setTheme(theme);
        for (const GalleryPage &page : pages) {
            // Built after the theme is set and deleted after its picture, so each picture shows a
            // page made in its own theme. The builder hands over ownership.
            QWidget *widget = page.build();
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->show();
            QCoreApplication::processEvents();
            // A picture shows controls at rest: transitions a page started (a switch turned on) are
            // run to their end; endless ones (busy rings) and those a page paused on purpose stay.
            for (QAbstractAnimation *animation : widget->findChildren<QAbstractAnimation *>()) {
                // An endless animation has a total duration of -1 and is left running.
                if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
                    animation->setCurrentTime(animation->totalDuration());
            }
            // Lets the changes made by the finished animations reach layout and painting before
            // the picture.
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1-%2").arg(page.family, themeName(theme));
            checkRenderedSheets(widget, name);
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            // zlib's fastest level (PNG quality 80): the pictures are for a person to look at.
            if (!widget->grab().save(file, "PNG", 80))
                galleryProblems.append(QStringLiteral("cannot write %1").arg(file));
            delete widget;
        }
    }
    for (const QString &problem : std::as_const(galleryProblems))
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(problem));
    std::printf("%s: %lld pages written to %s, %lld problems\n", program, qint64(pages.size()) * 2,
                qPrintable(folder), qint64(galleryProblems.size()));
    return galleryProblems.isEmpty() ? 0 : 1;
}

// Shows the pages for use by hand and returns when the event loop ends. Each page is built once,
// so the check box switches the theme under live widgets, unlike the pictures, which are built
// anew.
int showGalleryWindow(const QList<GalleryPage> &pages)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *dark = new QCheckBox(QStringLiteral("Dark"), &window);
    QObject::connect(dark, &QCheckBox::toggled, [](bool on) {
        ThemeManager::instance()->setTheme(on ? Theme::Dark : Theme::Light);
    });
    auto *tabs = new QTabWidget(&window);
    for (const GalleryPage &page : pages) {
        auto *scroll = new QScrollArea(tabs);
        scroll->setWidget(page.build());
        tabs->addTab(scroll, page.family);
    }
    layout->addWidget(dark);
    layout->addWidget(tabs);
    window.resize(1320, 900);
    window.show();
    return QApplication::exec();
}

// Tests the condition before handling events, so one that already holds returns at once. It gives
// no sign of a timeout: the caller has to check the condition again. A timeout of 0 handles no
// events, and -1 waits without limit.
void processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Keeps the loop from using a whole processor core while it waits.
        QThread::msleep(5);
    }
}

} // namespace LumoraQt::test
