// The studio's main window: its navigation, size on the screen, dropped projects, the wiring
// between the design and preview pages, the guard on closing and the canvas painted under modal
// dialogs. The pages are the real ones.

#include "studio/main_window.h"

#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "designer/update/update_installer.h"
#include "runtime/app_dialog.h"
#include "studio/designer_page.h"
#include "studio/preview_page.h"
#include "studio/project_data_page.h"
#include "studio/settings_page.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/shown_bar.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/studio/main_window_fixture.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/guide_links.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/support/url_catcher.h"
#include "tests/widgets/support/widget_factory_scope.h"
#include "widgets/file_dialogs.h"

#include "kit/button/button.h"
#include "kit/dialog/dialog.h"
#include "kit/dialog/mask_dialog_base.h"
#include "kit/dialog/message_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/navigation/navigation_interface.h"
#include "kit/theme.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Runs the studio's main window with its real pages and checks what passes between them:
// navigation, window-wide keys, dropped files, design changes fed to the preview, closing, and the
// canvas' pixels under modal dialogs. Many tests start from ShownMainWindow, whose single label
// gives edit() something to change. A modal dialog blocks the call that opens it, so its driver is
// created before that call and answers from inside the dialog's event loop. The picture helpers
// see the canvas in three ways: the view grabbed anew, the scene rendered alone, and the pixels
// already on the screen.
const QString kScreenChildVariable = QStringLiteral("TMSL_MAIN_WINDOW_SCREEN_CHILD");

// The window shown and exposed, with the label "label1" on its canvas to change.
struct ShownMainWindow {
    MainWindow window;

    ShownMainWindow()
    {
        window.show();
        // The loaded state is history index 0, so the first edit() makes index 1. edit() relies on
        // the id "label1" being there.
        window.designPage()->load(projectWith({widgetNode("Label", "label1", {{"text", "start"}})}));
    }

    // A real edit recorded as a design change.
    void edit()
    {
        // Shared by every window of the run, so an edit never sets the text already there: "start"
        // becomes "edit 1", then "edit 2" and so on.
        static int counter = 0;
        DesignerPage *page = window.designPage();
        page->designScene()->findItem(QStringLiteral("label1"))->setPropertyValue(QStringLiteral("text"),
                                                                                  QStringLiteral("edit %1").arg(++counter));
        // The property is changed before the step is recorded, so the step holds the new text. The
        // counter was raised above, and both carry the same number.
        page->recordChange(QStringLiteral("edit %1").arg(counter));
    }
};

// A project file that loads, named as given.
QString writeProject(const QString &path)
{
    Project project;
    project.appName = QStringLiteral("Dropped");
    QString error;
    // A helper outside the test class can only warn; the path is returned either way, and the
    // caller's own comparisons fail if the file is not there.
    if (!project.save(path, &error))
        qWarning("cannot write %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// "file:name" is a file in the folder, anything else an address as written.
QList<QUrl> dropUrls(const QTemporaryDir &folder, const QStringList &urls)
{
    QList<QUrl> list;
    for (const QString &url : urls)
        list.append(url.startsWith("file:") ? QUrl::fromLocalFile(folder.filePath(url.mid(5))) : QUrl(url));
    return list;
}

// The contrast ratio of two colours by their relative luminance, 1 (same) to 21.
double contrastRatio(const QColor &a, const QColor &b)
{
    // Each channel is first turned from its stored sRGB value into linear light, then weighted by
    // how bright the eye sees it. A channel of 0.5 counts as about 0.214, not as half.
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    // The added 0.05 keeps the division finite for black: white on black gives 1.05 / 0.05 = 21.
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    // The lighter colour is always the dividend, so the order of the arguments does not matter and
    // the result is never below 1.
    return first > second ? first / second : second / first;
}

// Every shown label of the window whose text stands out less than 3 : 1 from the window's picture
// around it (the corner inside its own box), as "text: ratio".
QStringList faintLabels(QWidget *window)
{
    // Handling an event can post further ones, such as a layout followed by a repaint, so one pass
    // might not settle the window.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    const QImage picture = window->grab().toImage();
    QStringList faint;
    // Rich text is passed over as well, since it can carry colours of its own that the palette
    // does not know. An empty visible region means the label is wholly covered or clipped.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A badge paints its own fill behind its text, so the window around it tells nothing.
        if (!label->isVisible() || label->text().trimmed().isEmpty() || label->visibleRegion().isEmpty()
            || label->textFormat() == Qt::RichText || label->inherits("LumoraQt::InfoBadge"))
            continue;
        // The picture is in device pixels and the label's position in logical ones: at a ratio of
        // 2, the point (10, 20) is pixel (20, 40).
        const QPoint corner = label->mapTo(window, QPoint(0, 0)) * picture.devicePixelRatio();
        if (!picture.rect().contains(corner))
            continue;
        // The text colour comes from the palette, not from the picture, where antialiasing blends
        // the glyphs with what is behind them.
        const QColor text = label->palette().color(label->foregroundRole());
        // The label's top left corner is taken as a place without text, so this pixel stands for
        // the background.
        const QColor background = picture.pixelColor(corner);
        const double ratio = contrastRatio(text, background);
        if (ratio < 3)
            faint.append(QStringLiteral("%1 (%2 %3 in %4): %5 on %6 (%7)")
                             .arg(label->text(), QString::fromLatin1(label->metaObject()->className()),
                                  label->objectName(),
                                  QString::fromLatin1(label->parentWidget()->metaObject()->className()), text.name(),
                                  background.name(), QString::number(ratio, 'f', 2)));
    }
    return faint;
}

// How a test opens a modal dialog over the design page, each as the studio does.
enum class ModalOpener {
    // The first three entries end in a QFileDialog, which the test confirms by the dialog's class
    // name.
    OpenProjectFileDialog,
    SaveAsFileDialog,
    ImageRowFileDialog,
    // This one and the studio dialog lie inside the main window under a mask that covers the
    // canvas; the other openers give a window of their own.
    MessageBox,
    StudioDialog,
    WindowDialog
};

// What the canvas shows: the view as grabbed and the scene around the given items rendered alone.
struct CanvasPictures {
    // Includes the view's frame, at the view's current scale and scroll position.
    QImage view;
    // Rendered at scale 1 on white, independent of how the view is zoomed or scrolled.
    QImage scene;
};

CanvasPictures canvasPictures(DesignerPage *page, const QStringList &ids)
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    CanvasPictures pictures;
    pictures.view = page->designView()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Grows to the box around all the given items. With no ids it stays empty, and there would be
    // no picture to render.
    QRectF area;
    for (const QString &id : ids)
        area |= page->designScene()->findItem(id)->sceneBoundingRect();
    QImage scene(area.size().toSize(), QImage::Format_ARGB32);
    // The pixels of a new QImage are uninitialised; without the fill, places the scene leaves
    // unpainted could differ by chance.
    scene.fill(Qt::white);
    QPainter painter(&scene);
    // Source and target have the same size, so nothing is scaled.
    page->designScene()->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    // The painter has to let go of the image before it is copied into the result.
    painter.end();
    pictures.scene = scene;
    return pictures;
}

// The pixels the window's last paint left for the view's viewport: what the screen shows there,
// unlike a grab, which paints anew. A repaint is asked first, as an exposure would.
QImage storedViewport(QWidget *window, QGraphicsView *view)
{
    view->viewport()->update();
    // update() only schedules a paint, so the window needs time in the event loop before its
    // pixels are read.
    QTest::qWait(100);
    const QPoint origin = view->viewport()->mapTo(window, QPoint(0, 0));
    // Reads the screen inside the window's area, so anything drawn over the canvas within this
    // window, such as a mask, is part of the picture.
    return window->screen()
        ->grabWindow(window->winId(), origin.x(), origin.y(), view->viewport()->width(), view->viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The folder button of the form's file row that shows the path.
QAbstractButton *fileRowButton(DesignerPage *page, const QString &path)
{
    const QList<LumoraQt::LineEdit *> edits = page->propertyPanel()->findChildren<LumoraQt::LineEdit *>();
    for (LumoraQt::LineEdit *edit : edits) {
        // Hidden fields are ignored, and the path alone picks the row, so the caller must use a
        // path that no other visible field shows.
        if (edit->isVisible() && edit->text() == path)
            return edit->parentWidget()->findChild<LumoraQt::ToolButton *>();
    }
    // Also null when the row has no tool button for the loop to find; the caller has to check.
    return nullptr;
}

// The item's box in the view's picture, inside the viewport.
QRect viewBoxOf(DesignerPage *page, const QString &id)
{
    QGraphicsView *view = page->designView();
    // mapFromScene() answers in viewport coordinates, whereas the picture of the view starts at
    // its frame. The box is therefore shifted by the viewport's position and then cut to the
    // viewport, so that no pixel outside the picture is read.
    const QRect box = view->mapFromScene(page->designScene()->findItem(id)->sceneBoundingRect()).boundingRect();
    return box.translated(view->viewport()->pos()) & view->viewport()->geometry();
}

// How many colours a part of a picture holds: a widget drawn empty leaves one or two.
int coloursIn(const QImage &picture, const QRect &box)
{
    // The box has to lie inside the picture. An empty box gives 0 and so fails the callers' check
    // for more than two colours.
    QSet<QRgb> colours;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

// Empty when the pictures are alike (up to the tolerated count of pixels), else how many pixels
// differ and where; both are left beside the test program for a look.
QString pictureDifference(const QImage &expected, const QImage &actual, const QString &name, int tolerated = 0)
{
    // Checked first, because the loops below walk both pictures by the size of the expected one.
    if (expected.size() != actual.size())
        return QStringLiteral("%1: size %2 × %3 became %4 × %5")
            .arg(name)
            .arg(expected.width())
            .arg(expected.height())
            .arg(actual.width())
            .arg(actual.height());
    int differing = 0;
    // Starts as a null rectangle; uniting that with a pixel gives just the pixel, so in the end it
    // is the smallest box around all differences.
    QRect where;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
    // Callers compare the result with an empty QString, so a failing comparison prints the
    // description itself.
    if (differing <= tolerated)
        return {};
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    // The name is built from the row's tag, which has spaces; the file name gets underscores
    // instead.
    const QString stem = QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    expected.save(QDir(folder).filePath(stem + QStringLiteral("_without_dialog.png")));
    actual.save(QDir(folder).filePath(stem + QStringLiteral("_with_dialog.png")));
    return QStringLiteral("%1: %2 pixels differ in (%3, %4) %5 × %6")
        .arg(name)
        .arg(differing)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Held by a pointer, so the settings are set up when the run starts and released in
    // cleanupTestCase(), not when the test object is built and destroyed.
    void initTestCase() { m_settings = std::make_unique<MainWindowSettings>(); }
    void cleanupTestCase() { m_settings.reset(); }

    // The size is 92 % of the available area, rounded and limited to 1440 × 900; the minimum is
    // 1000 × 640 or the window's own size where that is smaller.
    void initialSizeFollowsTheAvailableArea_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("full hd") << QSize(1920, 1080) << QSize(1440, 900) << QSize(1000, 640);
        // 1280 × 0.92 = 1177.6 becomes 1178, and 720 × 0.92 = 662.4 becomes 662.
        QTest::newRow("720p rounds half away") << QSize(1280, 720) << QSize(1178, 662) << QSize(1000, 640);
        // 1000 × 600 gives 920 × 552, which is below the usual minimum, so the minimum shrinks
        // with it.
        QTest::newRow("small screen") << QSize(1000, 600) << QSize(920, 552) << QSize(920, 552);
        // 1565 × 0.92 = 1439.8 and 978 × 0.92 = 899.76 both round up to the cap.
        QTest::newRow("exactly at the cap") << QSize(1565, 978) << QSize(1440, 900) << QSize(1000, 640);
    }
    void initialSizeFollowsTheAvailableArea()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QCOMPARE(initialWindowSize(available), size);
        // The minimum is worked out from the initial size and not from the screen, so the window
        // never opens smaller than its own minimum.
        QCOMPARE(minimumWindowSize(initialWindowSize(available)), minimum);
    }

    // Run once as it is, which starts itself again on a configured 1920 x 1080 offscreen screen.
    void windowOpensCentredOnTheConfiguredScreen()
    {
        // Set only for the started child, which does the real checks and returns here. Without
        // this branch each child would start another one.
        if (qEnvironmentVariableIsSet(qPrintable(kScreenChildVariable))) {
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(available.size(), QSize(1920, 1080));
            MainWindow window;
            QCOMPARE(window.size(), QSize(1440, 900));
            QCOMPARE(window.minimumSize(), QSize(1000, 640));
            QCOMPARE(window.geometry().center(), available.center());
            return;
        }
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closing writes the buffered text out; the child reads this file when its platform plugin
        // starts.
        file.close();
        QProcess child;
        // Starts from the parent's environment, so that the child still finds its libraries, and
        // then overrides the platform.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(kScreenChildVariable, QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Both streams go into one output, which is shown as the failure message when the child
        // fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("TestMainWindow"), QStringLiteral("windowOpensCentredOnTheConfiguredScreen")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // An exit code of 0 alone would also fit a child that ran no test, so the line reporting
        // this function as passed is required too.
        QVERIFY2(output.contains("PASS   : TestMainWindow::windowOpensCentredOnTheConfiguredScreen()"), output.constData());
    }

    void navigationShowsPagesAndCommandsKeepThePage()
    {
        ShownMainWindow shown;
        MainWindow &window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.currentRouteKey(), QStringLiteral("design"));
        QCOMPARE(window.windowTitle(), QStringLiteral("未命名 — Tamsel Studio"));
        // The title is compared before and after an edit: the mark comes first, then the project's
        // name, then the program's.
        shown.edit();
        QCOMPARE(window.windowTitle(), QStringLiteral("● 未命名 — Tamsel Studio"));

        LumoraQt::NavigationInterface *navigation = window.navigationInterface();
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/shots");
        QDir().mkpath(shots);
        // Ends with "design", which is the page the commands below must leave in place.
        for (const QString key : {"data", "preview", "settings", "design"}) {
            QWidget *entry = navigation->widget(key);
            QVERIFY2(entry, qPrintable(key));
            QTest::mouseClick(entry, Qt::LeftButton);
            // Polled, because the page may change only some events after the click.
            QTRY_COMPARE(window.currentRouteKey(), key);
            QTest::qWait(50);
            window.grab().save(shots + QStringLiteral("/main_window_%1.png").arg(key));
        }

        // The commands: texts, tool tips, never a page of their own.
        QCOMPARE(navigation->widget("recent")->toolTip(), QStringLiteral("最近打开"));
        // The shortcut is written the way the platform shows it, so the expected text is built
        // from the key sequence and not spelled out.
        QCOMPARE(navigation->widget("export")->toolTip(),
                 QStringLiteral("导出应用 (%1)").arg(QKeySequence(QStringLiteral("Ctrl+Shift+E")).toString(QKeySequence::NativeText)));
        QCOMPARE(navigation->widget("help")->toolTip(), QStringLiteral("使用帮助 (F1)"));
        // The accessible name leaves out the key that the tool tip shows in brackets.
        QCOMPARE(navigation->widget("help")->accessibleName(), QStringLiteral("使用帮助"));

        QTest::mouseClick(navigation->widget("recent"), Qt::LeftButton);
        LumoraQt::RoundMenu *menu = nullptr;
        // The lookup is part of the polled condition: it is repeated until the menu exists and is
        // visible, and leaves the pointer set for the lines below.
        QTRY_VERIFY((menu = window.findChild<LumoraQt::RoundMenu *>(QStringLiteral("recentProjectsMenu"))) && menu->isVisible());
        QCOMPARE(window.currentRouteKey(), QStringLiteral("design"));
        menu->close();

        int foldersAsked = 0;
        // The folder question is replaced by a counter that answers with an empty path, as if
        // cancelled, so the export stops there. The replacement refers to a local variable and
        // must be taken out again before this function ends.
        const FileDialogs previous = fileDialogs();
        fileDialogs().existingFolder = [&](QWidget *, const QString &, const QString &) {
            ++foldersAsked;
            return QString();
        };
        QTest::mouseClick(navigation->widget("export"), Qt::LeftButton);
        fileDialogs() = previous;
        QCOMPARE(foldersAsked, 1);
        QCOMPARE(window.currentRouteKey(), QStringLiteral("design"));

        // The help entry and F1 show the one guide.
        QTest::mouseClick(navigation->widget("help"), Qt::LeftButton);
        QTRY_COMPARE(window.findChildren<AppDialog *>(QStringLiteral("userGuideDialog")).size(), 1);
        QCOMPARE(window.currentRouteKey(), QStringLiteral("design"));
        // The guide is already open, so this second way to it must not add another dialog.
        window.helpAction()->trigger();
        QCOMPARE(window.findChildren<AppDialog *>(QStringLiteral("userGuideDialog")).size(), 1);
        QCOMPARE(window.helpAction()->shortcut(), QKeySequence(Qt::Key_F1));
        // A shortcut works window-wide only when its action belongs to the window, hence the check
        // of the window's action list.
        QVERIFY(window.actions().contains(window.helpAction()));
        QVERIFY(window.actions().contains(window.exportAction()));
        window.findChild<AppDialog *>(QStringLiteral("userGuideDialog"))->reject();
    }

    void f1OpensTheGuideFromAnyPage()
    {
        ShownMainWindow shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        // Starts on a page other than the design page, as the key must not depend on the page
        // shown.
        QVERIFY(shown.window.switchTo(QStringLiteral("settings")));
        QTest::keyClick(&shown.window, Qt::Key_F1);
        QTRY_COMPARE(shown.window.findChildren<AppDialog *>(QStringLiteral("userGuideDialog")).size(), 1);
        shown.window.findChild<AppDialog *>(QStringLiteral("userGuideDialog"))->reject();
    }

    // Each example link of the guide, in either language, closes the guide and opens the example
    // shipped beside the program in the designer.
    void theGuidesExampleLinksOpenTheShippedExamples_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("appName");
        for (const QString &language : {kLanguageChinese.toString(), kLanguageEnglish.toString()}) {
            QTest::addRow("%s round trip", qPrintable(language))
                << language << QStringLiteral("tcp_round_trip.qdsn") << QStringLiteral("TCP round trip");
            QTest::addRow("%s card reader", qPrintable(language))
                << language << QStringLiteral("card_reader.qdsn") << QStringLiteral("Card reader");
        }
    }
    void theGuidesExampleLinksOpenTheShippedExamples()
    {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, appName);
        // Set before the window is built, so that the guide opens in this language.
        const LanguageScope scope(language);
        const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("examples/") + file);
        // Checks the premise first: without the file beside the program, the test would fail later
        // with a less clear message.
        QVERIFY2(QFileInfo(shipped).isFile(), qPrintable(shipped));
        // Collects addresses handed to the system. It must stay empty, since an example link is to
        // be handled by the studio itself.
        UrlCatcher catcher;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        // A QPointer turns null when the dialog is destroyed, which is how the closing of the
        // guide is noticed below.
        QPointer<AppDialog> guide = window.findChild<AppDialog *>(QStringLiteral("userGuideDialog"));
        QVERIFY(guide);
        auto *browser = guide->findChild<QTextBrowser *>(QStringLiteral("userGuideDocument"));
        QVERIFY(browser);
        // The position of the link depends on the layout of the text, so the browser must have its
        // real height first.
        QTRY_VERIFY(browser->viewport()->height() > 100);

        const QPoint point = linkPoint(browser, QStringLiteral("../examples/") + file, true);
        // A click outside the viewport would hit no link, so the point is checked before it is
        // used.
        QVERIFY(browser->viewport()->rect().contains(point));
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);

        QTRY_VERIFY(!guide);
        const Project &opened = window.designPage()->currentProject();
        QTRY_COMPARE(opened.filePath, QFileInfo(shipped).absoluteFilePath());
        QCOMPARE(opened.appName, appName);
        // The same file is loaded a second time on its own, which gives the ids that must be found
        // on the canvas.
        Project expected;
        QString error;
        QVERIFY2(Project::load(shipped, &expected, &error), qPrintable(error));
        QCOMPARE(window.designPage()->designScene()->items().isEmpty(), false);
        for (const QJsonValue &widget : expected.widgets) {
            const QString id = widget.toObject().value(QStringLiteral("id")).toString();
            QVERIFY2(window.designPage()->designScene()->findItem(id), qPrintable(id));
        }
        // No mark before the name: an example just opened counts as unchanged.
        QCOMPARE(window.windowTitle(), file + QStringLiteral(" — Tamsel Studio"));
        QVERIFY(catcher.opened.isEmpty());
    }

    // The project's keys are window-wide: Ctrl+Z and Ctrl+S act on every page, while a text
    // field on another page keeps Ctrl+Z for its own typing.
    void projectKeysWorkOnEveryPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("design") << QStringLiteral("design");
        QTest::newRow("data") << QStringLiteral("data");
        QTest::newRow("preview") << QStringLiteral("preview");
        QTest::newRow("settings") << QStringLiteral("settings");
    }
    void projectKeysWorkOnEveryPage()
    {
        QFETCH(QString, page);
        QTemporaryDir folder;
        ShownMainWindow shown;
        DesignerPage *design = shown.window.designPage();
        // Saved once to a known path, so that Ctrl+S later writes there and does not ask for a
        // file name.
        QVERIFY(design->saveTo(folder.filePath(QStringLiteral("keys.qdsn"))));
        shown.edit();
        QCOMPARE(design->currentHistoryIndex(), 1);
        QVERIFY(shown.window.switchTo(page));
        QApplication::setActiveWindow(&shown.window);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // A line edit would take Ctrl+Z for its own text, so the focus is moved to the window when
        // the page has put it in one.
        if (QWidget *focus = QApplication::focusWidget(); focus && qobject_cast<QLineEdit *>(focus))
            shown.window.setFocus();
        QSignalSpy saved(design->saveProjectAction(), &QAction::triggered);

        QTest::keyClick(&shown.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(design->currentHistoryIndex(), 0);
        QTest::keyClick(&shown.window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(design->currentHistoryIndex(), 1);
        // Undo followed by redo leads back to the edited state, which still differs from the saved
        // file; the save below has something to do.
        QVERIFY(design->isModified());
        QTest::keyClick(&shown.window, Qt::Key_S, Qt::ControlModifier);
        // Exactly one trigger: two would mean that the key is handled twice.
        QCOMPARE(saved.size(), 1);
        QVERIFY(!design->isModified());
    }

    void aSettingsFieldKeepsItsOwnUndo()
    {
        QTemporaryDir folder;
        ShownMainWindow shown;
        DesignerPage *design = shown.window.designPage();
        QVERIFY(design->saveTo(folder.filePath(QStringLiteral("keys.qdsn"))));
        shown.edit();
        QVERIFY(shown.window.switchTo(QStringLiteral("settings")));
        QApplication::setActiveWindow(&shown.window);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // The field is a child of the settings page, so it belongs to that page's window and is
        // deleted with it.
        auto *field = new QLineEdit(shown.window.settingsPage());
        field->show();
        field->setFocus();
        // The typed keys are sent only once the field has the focus.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("typed"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // The typed characters form one step of the field's own undo, so a single Ctrl+Z empties
        // it.
        QCOMPARE(field->text(), QString());
        // The design's history has not moved: the key reached the field and not the project.
        QCOMPARE(design->currentHistoryIndex(), 1);
    }

    // A live switch of the theme, either way, recolours every label of every page.
    void everyLabelFollowsALiveThemeSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("light to dark") << int(LumoraQt::Theme::Light) << int(LumoraQt::Theme::Dark);
        QTest::newRow("dark to light") << int(LumoraQt::Theme::Dark) << int(LumoraQt::Theme::Light);
    }
    void everyLabelFollowsALiveThemeSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        LumoraQt::ThemeManager *themes = LumoraQt::ThemeManager::instance();
        // Set before the window is built, so that its labels take the old theme's colours first.
        themes->setTheme(LumoraQt::Theme(from));
        // The theme is shared by the whole program; the guard also restores it when a check
        // returns early.
        const auto restore = qScopeGuard([themes] { themes->setTheme(LumoraQt::Theme::Light); });
        ShownMainWindow shown;
        shown.window.resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        // Gives the data page a point named T1 to select, without which its details would not be
        // shown.
        shown.window.designPage()->applyProjectEdit([](Project &project) {
            project.logic.insert(QStringLiteral("points"),
                                 QJsonArray{QJsonObject{{"name", "T1"}, {"binding", QJsonObject{{"key", "t"}}}}});
        }, QString());
        shown.window.designPage()->designScene()->selectIds({QStringLiteral("label1")});
        const auto show = [&shown](const QString &page) {
            if (!shown.window.switchTo(page))
                return false;
            // The points tab with a point chosen, so the point details are shown.
            if (page == QLatin1String("data"))
                shown.window.dataPage()->open(QStringLiteral("points"), QStringLiteral("T1"));
            return true;
        };
        const QStringList pages{QStringLiteral("design"), QStringLiteral("data"), QStringLiteral("preview"),
                                QStringLiteral("settings")};
        // Each page built and shown once in the old theme, as a user would have seen it.
        for (const QString &page : pages) {
            QVERIFY(show(page));
            QCoreApplication::processEvents();
        }
        // The switch comes while all the pages exist, so labels that took their colour only when
        // built would keep the old one and stand out as faint.
        themes->setTheme(LumoraQt::Theme(to));
        QStringList faint;
        // Pictures beside the test program, for a look by eye.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        for (const QString &page : pages) {
            QVERIFY(show(page));
            // The findings are collected over all pages and checked once at the end, so one run
            // lists every faint label.
            for (const QString &label : faintLabels(&shown.window))
                faint.append(page + QStringLiteral(" · ") + label);
            shown.window.grab().save(
                QDir(folder).filePath(QStringLiteral("theme_switch_%1_%2.png").arg(QString::number(to), page)));
        }
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
    }

    void theCanvasPaintsTheSameWhileAModalDialogIsOpen_data()
    {
        QTest::addColumn<ModalOpener>("opener");
        // Without a paint before, the widgets are built by the first one, made while the dialog runs.
        QTest::addColumn<bool>("paintedBefore");
        QTest::newRow("open project file dialog") << ModalOpener::OpenProjectFileDialog << true;
        QTest::newRow("save as file dialog") << ModalOpener::SaveAsFileDialog << true;
        QTest::newRow("image row file dialog") << ModalOpener::ImageRowFileDialog << true;
        QTest::newRow("kit message box") << ModalOpener::MessageBox << true;
        QTest::newRow("studio dialog") << ModalOpener::StudioDialog << true;
        QTest::newRow("kit window dialog") << ModalOpener::WindowDialog << true;
        // In these two rows nothing is on the screen when the dialog opens, so there is no earlier
        // picture to compare with.
        QTest::newRow("file dialog at the first paint") << ModalOpener::OpenProjectFileDialog << false;
        QTest::newRow("studio dialog at the first paint") << ModalOpener::StudioDialog << false;
    }
    void theCanvasPaintsTheSameWhileAModalDialogIsOpen()
    {
        QFETCH(ModalOpener, opener);
        QFETCH(bool, paintedBefore);
        // The real widget classes, not the placeholders the designer's tests build otherwise.
        const WidgetFactoryScope realWidgets;
        MainWindow window;
        window.resize(1400, 900);
        DesignerPage *page = window.designPage();
        QGraphicsView *view = page->designView();
        // The items whose pixels are compared. The image is loaded too, but serves only to show
        // its file row.
        const QStringList ids{QStringLiteral("display1"), QStringLiteral("led1"), QStringLiteral("chart1")};
        // Shared by both paths below: one loads into a shown window, the other before the first
        // show.
        const auto load = [&] {
            return page->load(projectWith(
                {widgetNode("NumericDisplay", ids.at(0), {}, {{"x", 20}, {"y", 20}, {"w", 160}, {"h", 90}}),
                 widgetNode("LEDIndicator", ids.at(1), {}, {{"x", 200}, {"y", 20}, {"w", 60}, {"h", 60}}),
                 widgetNode("RealtimeChart", ids.at(2), {}, {{"x", 20}, {"y", 130}, {"w", 360}, {"h", 220}}),
                 widgetNode("ImageDisplay", QStringLiteral("image1"), {{"imagePath", "picture.png"}},
                            {{"x", 280}, {"y", 20}, {"w", 80}, {"h", 60}})}));
        };
        // The image's form is shown for its file row.
        const auto select = [&] {
            if (opener == ModalOpener::ImageRowFileDialog)
                page->designScene()->selectIds({QStringLiteral("image1")});
        };
        CanvasPictures before;
        QImage storedBefore;
        if (paintedBefore) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            requestWindowActivation(&window);
            QVERIFY(load());
            select();
            QTest::qWait(100);
            // Resized once shown, as by a handle: the widget and its proxy take the new box.
            page->designScene()->findItem(ids.at(0))->setSize(QSizeF(200, 110), true);
            QTest::qWait(100);
            before = canvasPictures(page, ids);
            storedBefore = storedViewport(&window, view);
        } else {
            QVERIFY(load());
            select();
            // Confirms what these rows depend on: loading alone does not create the hosted widget.
            QVERIFY(!page->designScene()->findItem(ids.at(0))->widgetBuilt());
            window.show();
        }

        CanvasPictures during;
        QImage storedDuring;
        QImage storedChanged;
        QImage beneath;
        bool fadeSeen = false;
        // Exposed as a window, or faded in over the window and the copy beneath handed back.
        bool dialogShown = true;
        QByteArray dialogClass;
        // Runs inside the dialog's own event loop. What it sees goes out through the captured
        // variables and is checked after the dialog has closed, because a failed check in here
        // would not end the test function.
        ModalDialogDriver driver([&](QDialog *dialog) {
            dialogClass = dialog->metaObject()->className();
            if (dialog->isWindow()) {
                dialogShown = QTest::qWaitForWindowExposed(dialog);
                // Beside the main window, so that the screen's pixels of the canvas are the canvas'.
                dialog->move(window.frameGeometry().right() + 1, window.y());
            }
            // A kit dialog fades in over a copy of the window beneath it: the copy is what the user
            // sees of the canvas meanwhile.
            if (qobject_cast<LumoraQt::MaskDialogBase *>(dialog)) {
                // The copy is deleted while this function is still waiting, so a plain pointer
                // would be left dangling.
                QPointer<QWidget> backdrop;
                // The fade starts once the copy is complete.
                fadeSeen = QTest::qWaitFor(
                    [&] {
                        backdrop = window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop"));
                        // The running animation is what tells that the fade has begun; the copy
                        // must be grabbed in this phase, as it is gone afterwards.
                        const auto *fade = dialog->findChild<QPropertyAnimation *>();
                        return backdrop && backdrop->isVisible() && fade && fade->state() == QAbstractAnimation::Running;
                    },
                    3000);
                if (backdrop)
                    beneath = backdrop->grab().toImage().convertToFormat(QImage::Format_ARGB32);
                // From here the mask lies over the live canvas and not over a copy, which the
                // pictures below need.
                dialogShown = QTest::qWaitFor(
                    [&] { return !window.findChild<QWidget *>(QStringLiteral("maskDialogBackdrop")); }, 3000);
            }
            QTest::qWait(100);
            // Taken before the value is changed, so it can be compared with the canvas as it was
            // without a dialog.
            during = canvasPictures(page, ids);
            storedDuring = storedViewport(&window, view);
            // A change made meanwhile reaches the screen at once.
            CanvasItem *display = page->designScene()->findItem(ids.at(0));
            display->setPropertyValue(QStringLiteral("value"), QStringLiteral("42.50"));
            // Passes the new value on to the hosted widget, so that the next paint can show it.
            display->applyWidgetProperties();
            storedChanged = storedViewport(&window, view);
            // Ends the dialog, which lets the call that opened it in the switch below return.
            dialog->reject();
        });
        switch (opener) {
        case ModalOpener::OpenProjectFileDialog:
            // The driver rejects the dialog, so no project is opened and the call reports false.
            QVERIFY(!page->openProject());
            break;
        case ModalOpener::SaveAsFileDialog:
            QVERIFY(!page->saveAs());
            break;
        case ModalOpener::ImageRowFileDialog: {
            QAbstractButton *browse = fileRowButton(page, QStringLiteral("picture.png"));
            QVERIFY(browse);
            browse->click();
            break;
        }
        case ModalOpener::MessageBox: {
            // A local object is enough: exec() returns only once the driver has rejected the
            // dialog.
            LumoraQt::MessageBox box(QStringLiteral("标题"), QStringLiteral("内容"), &window);
            box.exec();
            break;
        }
        case ModalOpener::StudioDialog: {
            AppDialog dialog(QStringLiteral("标题"), &window);
            dialog.exec();
            break;
        }
        case ModalOpener::WindowDialog: {
            LumoraQt::Dialog dialog(QStringLiteral("标题"), QStringLiteral("内容"), &window);
            dialog.exec();
            break;
        }
        }
        QVERIFY(driver.answered());
        // The driver's function has to have ended the dialog by itself; one closed by force would
        // mean that the pictures may be missing.
        QVERIFY(!driver.forcedClosed());
        QVERIFY(dialogShown);
        if (opener == ModalOpener::OpenProjectFileDialog || opener == ModalOpener::SaveAsFileDialog
            || opener == ModalOpener::ImageRowFileDialog)
            QCOMPARE(dialogClass, QByteArray("QFileDialog"));
        QTest::qWait(100);
        const QImage storedAfter = storedViewport(&window, view);
        // The change must be visible in the stored pixels, otherwise the later comparison of the
        // changed screen would prove nothing.
        QVERIFY(storedChanged != storedDuring);
        CanvasItem *display = page->designScene()->findItem(ids.at(0));
        // Returns the display to what it showed at the start, so that the picture taken after the
        // dialog can match the one from before.
        display->setPropertyValue(QStringLiteral("value"), QStringLiteral("0.00"));
        display->applyWidgetProperties();
        const CanvasPictures after = canvasPictures(page, ids);
        // The rows without an earlier paint take the picture after the dialog as their reference
        // for what the canvas shows while it is open.
        if (!paintedBefore) {
            before = after;
            storedBefore = storedViewport(&window, view);
        }
        // Two empty drawings would compare as equal, so each widget must first show more than two
        // colours.
        for (const QString &id : ids)
            QVERIFY2(coloursIn(before.view, viewBoxOf(page, id)) > 2, qPrintable(id + QStringLiteral(" is drawn empty")));
        // The row's tag goes into the names of the pictures, so the rows do not overwrite each
        // other's files.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(pictureDifference(before.view, during.view, row + QStringLiteral(" view")), QString());
        QCOMPARE(pictureDifference(before.scene, during.scene, row + QStringLiteral(" scene")), QString());
        QCOMPARE(pictureDifference(before.view, after.view, row + QStringLiteral(" after")), QString());
        if (opener == ModalOpener::MessageBox || opener == ModalOpener::StudioDialog) {
            // The mask covers the canvas; the widgets show through it.
            for (const QString &id : ids) {
                // The stored picture begins at the viewport and not at the view's frame, so the
                // shift that viewBoxOf() adds is taken off again.
                const QRect box = viewBoxOf(page, id).translated(-view->viewport()->pos());
                QVERIFY2(coloursIn(storedDuring, box) > 2, qPrintable(id + QStringLiteral(" is drawn empty")));
            }
            // A window not yet on the screen has shown nothing to copy.
            if (!paintedBefore)
                return;
            // Without a fade seen, the picture of the copy beneath would be empty.
            QVERIFY(fadeSeen);
            const QWidget *viewport = view->viewport();
            // The same viewport is cut out of two pictures with different origins: the view's own
            // and that of the copy, which covers the whole window.
            const QRect inView(viewport->mapTo(view, QPoint(0, 0)), viewport->size());
            const QRect inWindow(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
            // The copy is rendered in bands: an antialiased edge across a seam may differ slightly.
            QCOMPARE(pictureDifference(before.view.copy(inView), beneath.copy(inWindow),
                                       row + QStringLiteral(" copy beneath"), 20),
                     QString());
        } else {
            // The dialog stands beside the main window, so the canvas' pixels on the screen must
            // match exactly.
            QCOMPARE(pictureDifference(storedBefore, storedDuring, row + QStringLiteral(" screen")), QString());
            // What the change showed under the dialog must equal what the screen shows after it
            // has closed, before the value is put back.
            QCOMPARE(pictureDifference(storedAfter, storedChanged, row + QStringLiteral(" changed screen")), QString());
        }
    }

    void theDroppedProjectIsTheFirstLocalProjectFile_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("project");
        QTest::newRow("capital extension") << QStringList{"file:A.QDSN"} << "A.QDSN";
        // The name fits but it is a directory, so the ending alone must not be enough.
        QTest::newRow("folder named like a project") << QStringList{"file:x.qdsn"} << QString();
        QTest::newRow("remote address") << QStringList{"http://h/a.qdsn"} << QString();
        QTest::newRow("missing file") << QStringList{"file:missing.qdsn"} << QString();
        // a.txt is passed over, and of the two projects left the order of the drop decides:
        // b.qdsn.
        QTest::newRow("first that qualifies") << QStringList{"file:a.txt", "file:b.qdsn", "file:c.qdsn"} << "b.qdsn";
        QTest::newRow("no urls") << QStringList{} << QString();
    }
    void theDroppedProjectIsTheFirstLocalProjectFile()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, project);
        QTemporaryDir folder;
        // Empty files are enough, because the choice rests on name and kind and not on content.
        for (const QString name : {"A.QDSN", "b.qdsn", "c.qdsn", "a.txt"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.path()).mkdir("x.qdsn"));
        QMimeData data;
        data.setUrls(dropUrls(folder, urls));
        // The expected path keeps the case of the name as dropped.
        QCOMPARE(droppedProjectPath(&data), project.isEmpty() ? QString() : folder.filePath(project));
    }

    void aDroppedProjectOpensAndOtherDropsAreRefused()
    {
        QTemporaryDir folder;
        // A project that really loads, since an accepted drop opens it.
        const QString path = writeProject(folder.filePath("A.QDSN"));
        QVERIFY(QDir(folder.path()).mkdir("x.qdsn"));
        MainWindow window;
        window.show();
        // Sends both events in any case, although a real drag refused on entering would not go on
        // to a drop; this way the drop's own refusal is tested as well.
        const auto drag = [&window, &folder](const QStringList &urls, bool *enterAccepted, bool *dropAccepted) {
            QMimeData data;
            data.setUrls(dropUrls(folder, urls));
            QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &enter);
            QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &drop);
            *enterAccepted = enter.isAccepted();
            *dropAccepted = drop.isAccepted();
        };
        // Start as true, the opposite of what the first drag must give.
        bool enterAccepted = true;
        bool dropAccepted = true;
        drag({"file:x.qdsn", "http://h/a.qdsn"}, &enterAccepted, &dropAccepted);
        QVERIFY(!enterAccepted);
        QVERIFY(!dropAccepted);
        // The refused drop has left the unnamed project in place.
        QCOMPARE(window.designPage()->currentProject().filePath, QString());

        drag({"file:A.QDSN"}, &enterAccepted, &dropAccepted);
        QVERIFY(enterAccepted);
        QVERIFY(dropAccepted);
        QCOMPARE(window.designPage()->currentProject().filePath, QFileInfo(path).absoluteFilePath());
        QCOMPARE(window.windowTitle(), QStringLiteral("A.QDSN — Tamsel Studio"));
    }

    void designChangesFeedThePreview()
    {
        ShownMainWindow shown;
        PreviewPage *preview = shown.window.previewPage();
        DesignerPage *design = shown.window.designPage();
        QCOMPARE(preview->project().widgets, design->snapshot().widgets);

        // An ordinary edit stops a running preview and says why; the new design is handed over.
        preview->start();
        QVERIFY(preview->isRunning());
        // The edit must stop the preview directly, as no events are processed before the next
        // check.
        shown.edit();
        QVERIFY(!preview->isRunning());
        QCOMPARE(preview->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
        QCOMPARE(preview->project().widgets, design->snapshot().widgets);

        // Saving keeps it running, and it still gets the saved project.
        QTemporaryDir folder;
        const QString path = folder.filePath("panel.qdsn");
        preview->start();
        // Saving changes the project's path but not its design, so the preview goes on and still
        // receives the new path.
        QVERIFY(design->saveTo(path));
        QVERIFY(preview->isRunning());
        QCOMPARE(preview->project().filePath, design->currentProject().filePath);

        // A point taken from the running preview arrives after the preview's own handling, and the
        // preview goes on.
        // The new point's dialog is accepted as proposed.
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); }, {}, 20000);
        Q_EMIT preview->receivePointRequested(QJsonObject{{"source", "tcp1"}, {"key", "temp"}}, QStringLiteral("temp"));
        // Checked right after the signal and once more after the dialog has been answered, so
        // neither the request nor the new point may stop the preview.
        QVERIFY(preview->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(driver.answered(), 20000);
        QVERIFY(preview->isRunning());
        // Ends the running preview before the window is destroyed.
        preview->stop();
    }

    void previewObservationsReachTheDesignPage()
    {
        MainWindow window;
        PreviewPage *preview = window.previewPage();
        // Reads the project anew at each call, so it shows the list as it is after the latest
        // signal.
        const auto seen = [&window] { return window.designPage()->currentProject().seenEndpoints.value("tcp1"); };

        // An observation without a connection's name has nowhere to belong and must not create an
        // entry.
        Q_EMIT preview->endpointObserved(QString(), QStringLiteral("10.0.0.1:502"));
        QVERIFY(window.designPage()->currentProject().seenEndpoints.isEmpty());
        QStringList expected;
        for (int i = 1; i <= 17; ++i) {
            Q_EMIT preview->endpointObserved(QStringLiteral("tcp1"), QStringLiteral("10.0.0.%1:502").arg(i));
            expected.append(QStringLiteral("10.0.0.%1:502").arg(i));
        }
        // Sixteen at most, the oldest gone; a known one keeps its place.
        expected.removeFirst();
        QCOMPARE(seen(), expected);
        // Address 5 is already in the list, so it is neither added twice nor moved to the end.
        Q_EMIT preview->endpointObserved(QStringLiteral("tcp1"), QStringLiteral("10.0.0.5:502"));
        QCOMPARE(seen(), expected);

        Message first;
        first.insert(QStringLiteral("temp"), QStringLiteral("25"));
        Message second;
        second.insert(QStringLiteral("hum"), QStringLiteral("40"));
        Q_EMIT preview->textSampleObserved(QStringLiteral("tcp1"), first);
        // The later sample replaces the earlier one whole: only "hum" is left, and the two are not
        // merged.
        Q_EMIT preview->textSampleObserved(QStringLiteral("tcp1"), second);
        const Message kept = window.designPage()->currentProject().textSamples.value(QStringLiteral("tcp1"));
        QVERIFY(kept.contains(QStringLiteral("hum")));
        QVERIFY(!kept.contains(QStringLiteral("temp")));
    }

    void closingAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel stays") << QStringLiteral("取消") << false;
        QTest::newRow("discard closes") << QStringLiteral("不保存") << true;
    }
    void closingAsksAboutUnsavedChanges()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        ShownMainWindow shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        shown.edit();
        PreviewPage *preview = shown.window.previewPage();
        // Running before the question comes, to show that cancelling leaves the preview alone and
        // that closing stops it.
        preview->start();

        QString question;
        // close() blocks in the question, so the answer has to be arranged beforehand. The
        // question's text is written to the variable given.
        const auto driver = answerSaveQuestion(answer, &question);
        // close() returns false when the window refuses, so the result itself tells whether the
        // answer was followed.
        QCOMPARE(shown.window.close(), closed);
        QVERIFY(driver->answered());
        QVERIFY(question.contains(QStringLiteral("保存更改？")));
        QCOMPARE(shown.window.isVisible(), !closed);
        QCOMPARE(preview->isRunning(), !closed);
        preview->stop();
    }

    void aFailedInstallerKeepsTheWindowOpenOnce()
    {
        ShownMainWindow shown;
        MainWindow &window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir folder;
        const QString package = folder.filePath("tamsel.deb");
        QFile file(package);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content does not matter, as the package is never handed over.
        file.write("package");
        file.close();
        // A prepared package that cannot be handed over: no installed studio to update.
        UpdateInstaller::overrideInstallRoot(QString());
        window.updateController()->installer()->prepare(package);
        QVERIFY(window.updateController()->installer()->hasPreparedPackage());
        QString expectedError;
        // Called directly to learn the error's text, which the bar below must then show word for
        // word.
        QVERIFY(!window.updateController()->finishOnExit(true, &expectedError));

        // The restart asks for the window to close, but the handover fails: the window stays and
        // the restart flag is taken back.
        Q_EMIT window.updateController()->restartRequested();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isRestartingForUpdate());
        QCOMPARE(shownBars(window),
                 (QList<ShownBar>{{QStringLiteral("无法安装更新"), expectedError, LumoraQt::InfoBarIcon::Error, 6000}}));

        // The next close is an ordinary one and closes in spite of the installer.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        // Passing nullopt ends the override, unlike the empty path above, which stands for having
        // no installed studio.
        UpdateInstaller::overrideInstallRoot(std::nullopt);
    }

    // The last argument of notify() picks the kind: false gives a success bar for 1.5 seconds,
    // true an error bar for 4. A warning comes through a signal of its own and stays for 3.
    void designNoticesBecomeBars()
    {
        MainWindow window;
        Q_EMIT window.designPage()->notify(QStringLiteral("已保存"), QStringLiteral("a.qdsn"), false);
        Q_EMIT window.designPage()->notify(QStringLiteral("保存失败"), QStringLiteral("磁盘已满"), true);
        Q_EMIT window.designPage()->warning(QStringLiteral("工程问题"), QStringLiteral("两处问题"));
        // The list is compared in order as well, so the bars must stand in the order of the
        // notices.
        QCOMPARE(shownBars(window),
                 (QList<ShownBar>{{QStringLiteral("已保存"), QStringLiteral("a.qdsn"), LumoraQt::InfoBarIcon::Success, 1500},
                                  {QStringLiteral("保存失败"), QStringLiteral("磁盘已满"), LumoraQt::InfoBarIcon::Error, 4000},
                                  {QStringLiteral("工程问题"), QStringLiteral("两处问题"), LumoraQt::InfoBarIcon::Warning, 3000}}));
    }

private:
    std::unique_ptr<MainWindowSettings> m_settings;
};

TMSL_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
