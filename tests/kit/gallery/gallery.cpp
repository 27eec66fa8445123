// The kit gallery. With an output folder it renders every page in the light and the dark theme
// and writes "<family>-<theme>.png" there; without one it shows the pages in a window.
// The written run fails (exit 1) when a sheet does not parse, a rendered sheet keeps a token or
// a kit resource does not load.
#include "gallery_pages.h"

#include "kit/config.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>

using namespace LumoraQt;

namespace LumoraQt::gallery {

QList<Page> pages()
{
    return {
        {QStringLiteral("icons"), &iconsPage},
        {QStringLiteral("sheets"), &sheetsPage},
        {QStringLiteral("realtime_plot"), &realtimePlotPage},
        {QStringLiteral("chart"), &chartPage},
        {QStringLiteral("menu"), &menuPage},
        {QStringLiteral("typography"), &typographyPage},
        {QStringLiteral("scroll"), &scrollPage},
        {QStringLiteral("layout"), &layoutPage},
        {QStringLiteral("wave"), &wavePage},
        {QStringLiteral("navigation"), &navigationPage},
        {QStringLiteral("button"), &buttonPage},
        {QStringLiteral("selection"), &selectionPage},
        {QStringLiteral("window"), &windowPage},
        {QStringLiteral("notice"), &noticePage},
        {QStringLiteral("pivot"), &pivotPage},
        {QStringLiteral("dialog"), &dialogPage},
        {QStringLiteral("view"), &viewPage},
        {QStringLiteral("settings"), &settingsPage},
        {QStringLiteral("card"), &cardPage},
        {QStringLiteral("tooltip"), &toolTipPage},
        {QStringLiteral("image"), &imagePage},
        {QStringLiteral("flyout"), &flyoutPage},
        {QStringLiteral("spin"), &spinPage},
        {QStringLiteral("combo"), &comboPage},
    };
}

} // namespace LumoraQt::gallery

namespace {

QStringList problems;
QtMessageHandler previousHandler = nullptr;

void collectSheetWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Could not parse")) && message.contains(QLatin1String("stylesheet")))
        problems.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

void checkResources()
{
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        for (int value = 0; value <= 38; ++value) {
            const auto source = LumoraStyleSheetSource(value);
            const QString sheet = LumoraStyleSheet::loadSource(source, theme);
            if (sheet.isEmpty())
                problems.append(QStringLiteral("sheet %1/%2 did not load").arg(themeName(theme), styleSheetSourceName(source)));
        }
        for (int value = 0; value < 175; ++value) {
            const QString path = iconPath(LumoraIcon(value), theme);
            if (!QSvgRenderer(path).isValid())
                problems.append(QStringLiteral("icon %1 did not load").arg(path));
        }
    }
    for (const QString &path : {QStringLiteral(":/qlumorawidgets/images/icons/LICENSE"),
                                QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_CN.qm"),
                                QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_HK.qm")}) {
        if (!QFile::exists(path))
            problems.append(QStringLiteral("resource %1 is missing").arg(path));
    }
}

// A token left in a sheet means the renderer missed it, and Qt silently drops the rule.
void checkRenderedSheets(const QWidget *page, const QString &where)
{
    QList<const QWidget *> widgets{page};
    for (const QWidget *child : page->findChildren<const QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : widgets) {
        const QString sheet = widget->styleSheet();
        if (sheet.contains(QLatin1String("--ThemeColor")) || sheet.contains(QLatin1String("--FontFamilies")))
            problems.append(QStringLiteral("%1: %2 keeps a token in its sheet").arg(where, QString::fromLatin1(widget->metaObject()->className())));
    }
}

int writePictures(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kit_gallery: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    checkResources();
    const QList<gallery::Page> pages = gallery::pages();
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        ThemeManager::instance()->setTheme(theme);
        for (const gallery::Page &page : pages) {
            QWidget *widget = page.build();
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->show();
            QCoreApplication::processEvents();
            // A picture shows controls at rest: transitions a page started (a switch turned on) are
            // run to their end; endless ones (busy rings) and those a page paused on purpose stay.
            for (QAbstractAnimation *animation : widget->findChildren<QAbstractAnimation *>()) {
                if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
                    animation->setCurrentTime(animation->totalDuration());
            }
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1-%2").arg(page.family, themeName(theme));
            checkRenderedSheets(widget, name);
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            if (!widget->grab().save(file))
                problems.append(QStringLiteral("cannot write %1").arg(file));
            delete widget;
        }
    }
    for (const QString &problem : std::as_const(problems))
        std::fprintf(stderr, "kit_gallery: %s\n", qPrintable(problem));
    std::printf("kit_gallery: %lld pages written to %s, %lld problems\n", qint64(pages.size()) * 2,
                qPrintable(folder), qint64(problems.size()));
    return problems.isEmpty() ? 0 : 1;
}

int showWindow()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *dark = new QCheckBox(QStringLiteral("Dark"), &window);
    QObject::connect(dark, &QCheckBox::toggled, [](bool on) {
        ThemeManager::instance()->setTheme(on ? Theme::Dark : Theme::Light);
    });
    auto *tabs = new QTabWidget(&window);
    for (const gallery::Page &page : gallery::pages()) {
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

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    previousHandler = qInstallMessageHandler(collectSheetWarnings);
    // The same start as the programs: the theme manager applies palette, fonts and sheets.
    LumoraConfig::instance()->reset();
    ThemeManager::instance()->setTheme(Theme::Light);
    ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
    const QStringList arguments = QApplication::arguments();
    return arguments.size() > 1 ? writePictures(arguments.at(1)) : showWindow();
}
