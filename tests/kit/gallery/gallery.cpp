// The kit gallery. With an output folder it renders every page in the light and the dark theme
// and writes "<family>-<theme>.png" there; without one it shows the pages in a window.
// The written run fails (exit 1) when a sheet does not parse, a rendered sheet keeps a token or
// a kit resource does not load.
#include "gallery_pages.h"

#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "tests/kit/support/kit_test.h"

#include <QApplication>
#include <QFile>
#include <QSvgRenderer>

using namespace LumoraQt;

namespace LumoraQt::gallery {

// Pairs each family name with the function for its page. The name goes into the picture's file
// name, so it has to be unique, or two pages would write to the same file. Both the window and the
// written run use this list, so a page that is not entered here appears in neither.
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
        {QStringLiteral("calendar"), &calendarPage},
        {QStringLiteral("flip"), &flipPage},
        {QStringLiteral("edit"), &editPage},
        {QStringLiteral("picker"), &pickerPage},
        {QStringLiteral("combo"), &comboPage},
        {QStringLiteral("command"), &commandPage},
        {QStringLiteral("teaching"), &teachingPage},
    };
}

} // namespace LumoraQt::gallery

namespace {

// Collects a message for each failure instead of stopping at the first, so one run reports them
// all. An empty list means that everything loaded.
QStringList checkResources()
{
    QStringList problems;
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        // Walks the raw enum values 0 to 38, the last one included, which makes 39 sheets a theme.
        // The bound is written out, so a sheet added after it is not checked until the number is
        // raised.
        for (int value = 0; value <= 38; ++value) {
            const auto source = LumoraStyleSheetSource(value);
            const QString sheet = LumoraStyleSheet::loadSource(source, theme);
            if (sheet.isEmpty())
                problems.append(QStringLiteral("sheet %1/%2 did not load").arg(themeName(theme), styleSheetSourceName(source)));
        }
        // Here the bound is excluded: 0 to 174, or 175 icons a theme.
        for (int value = 0; value < 175; ++value) {
            const QString path = iconPath(LumoraIcon(value), theme);
            // The renderer is invalid both for a missing file and for one that does not parse, so
            // one test covers both.
            if (!QSvgRenderer(path).isValid())
                problems.append(QStringLiteral("icon %1 did not load").arg(path));
        }
    }
    for (const QString &path : {QStringLiteral(":/qlumorawidgets/images/icons/LICENSE"),
                                QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_CN.qm"),
                                QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_HK.qm")}) {
        // These files are only checked for being present, not for their content.
        if (!QFile::exists(path))
            problems.append(QStringLiteral("resource %1 is missing").arg(path));
    }
    return problems;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    test::startGallery();
    const QStringList arguments = QApplication::arguments();
    // The first argument is the program itself, so fewer than two means that no output folder was
    // given. The resource check is skipped in that case.
    if (arguments.size() < 2)
        return test::showGalleryWindow(gallery::pages());
    return test::writeGalleryPictures("kit_gallery", arguments.at(1), gallery::pages(), checkResources());
}
