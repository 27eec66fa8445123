// The project form: the project data button's text and request, the application name and icon, the
// canvas and grid boxes, and the default receive format with its parser and frame rows.
#include "designer/properties/property_editor.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/file_dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using tmsl::test::PropertyFormFixture;

namespace {

// Brings both sides of a comparison to one size and pixel format, since images in different
// formats do not compare equal. The tests also read the pixel at (10, 10), the middle of the 20 by
// 20 icon.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Opens the icon menu and returns its actions: choose, default.
QList<QAction *> openIconMenu(const PropertyFormFixture &fixture)
{
    auto *button = fixture.child<LumoraQt::ToolButton>(QStringLiteral("projectIconButton"));
    // An empty list stands for a missing button, and below for a missing menu. Callers that use
    // at(0) straight away rely on both being there.
    if (!button)
        return {};
    button->click();
    // The newest menu: one opened before may still wait for its deletion.
    const QList<LumoraQt::RoundMenu *> menus =
        fixture.editor.findChildren<LumoraQt::RoundMenu *>(QStringLiteral("projectIconMenu"));
    if (menus.isEmpty())
        return {};
    return menus.constLast()->actions();
}

// Fills the square with one colour, so scaling it down to the icon size leaves the middle pixel as
// it was and the icon path test can look for exactly that colour. The format is passed on
// explicitly and not left to the file suffix. Returns false when the file could not be written.
bool writeSquareImage(const QString &path, const char *format)
{
    // QImage::save creates no folders, and one of the paths lies in project/icons, which does not
    // exist in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x80, 0xC0));
    return image.save(path, format);
}

} // namespace

class TestPropertyProjectForm : public QObject {
    Q_OBJECT

private:
    // fileDialogs() gives access to one shared set of dialog functions. Tests replace openFileName
    // with lambdas, one of which captures locals by reference, so the originals must be back
    // before the next test runs.
    FileDialogs savedDialogs;

private Q_SLOTS:
    void init()
    {
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        savedDialogs = fileDialogs();
    }
    // Runs after a failed check too, when the test function has returned early, so a replaced
    // dialog function never outlives its test.
    void cleanup() { fileDialogs() = savedDialogs; }

    // The counts appear as soon as one of them is above zero, and then both are shown: no points
    // and two alarms still reads "0 点 · 2 报警". With neither, the brackets disappear.
    void theDataButtonCountsPointsAndAlarms_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("alarms");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("工程数据与报警…");
        QTest::newRow("three points") << 3 << 0 << QStringLiteral("工程数据与报警（3 点 · 0 报警）…");
        QTest::newRow("alarms only") << 0 << 2 << QStringLiteral("工程数据与报警（0 点 · 2 报警）…");
    }
    void theDataButtonCountsPointsAndAlarms()
    {
        QFETCH(int, points);
        QFETCH(int, alarms);
        PropertyFormFixture fixture;
        QJsonArray pointList;
        for (int index = 0; index < points; ++index)
            pointList.append(QJsonObject{{"name", QStringLiteral("p%1").arg(index)}});
        QJsonArray alarmList;
        for (int index = 0; index < alarms; ++index)
            alarmList.append(QJsonObject{{"id", QStringLiteral("a%1").arg(index)}});
        // A list is stored only when it has entries, so the "none" row runs with both keys
        // missing, and the other two rows with one of them missing.
        if (points > 0)
            fixture.project.logic.insert(QStringLiteral("points"), pointList);
        if (alarms > 0)
            fixture.project.logic.insert(QStringLiteral("alarms"), alarmList);
        fixture.editor.rebuild();
        auto *button = fixture.child<LumoraQt::PushButton>(QStringLiteral("projectLogicButton"));
        QVERIFY(button);
        QTEST(button->text(), "text");
        // The tooltip repeats the full text, counts included.
        QTEST(button->toolTip(), "text");
        QVERIFY(fixture.child<QWidget>(QStringLiteral("propertyHelp_logic")));
    }

    // The request must go out while interactionDepth is raised, and the depth must be back at zero
    // once the click returns. A listener that opens the workspace thus runs inside the scope.
    void theDataButtonAsksForTheWorkspaceInsideAScope()
    {
        PropertyFormFixture fixture;
        QSignalSpy requested(&fixture.editor, &PropertyEditor::workspaceRequested);
        // Starts at -1, a value that means the slot never ran; 0 would look like a call outside
        // the scope.
        int depth = -1;
        // Reads the depth during the emission itself. Looking after click() would only ever find
        // the restored value.
        connect(&fixture.editor, &PropertyEditor::workspaceRequested, this,
                [&fixture, &depth] { depth = fixture.editor.interactionDepth; });
        fixture.child<LumoraQt::PushButton>(QStringLiteral("projectLogicButton"))->click();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0), QList<QVariant>({QString(), QString()}));
        QCOMPARE(depth, 1);
        QCOMPARE(fixture.editor.interactionDepth, 0);
    }

    void everyKeystrokeOfTheNameIsAnnounced()
    {
        PropertyFormFixture fixture;
        // Empties the name first, so that the three keys add up to exactly "abc".
        fixture.project.appName.clear();
        fixture.editor.rebuild();
        auto *name = fixture.child<LumoraQt::LineEdit>(QStringLiteral("projectAppName"));
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("abc"));
        QCOMPARE(fixture.project.appName, QStringLiteral("abc"));
        // The name reports with each character, in contrast to the spin boxes below, which wait
        // for a confirmed number.
        QCOMPARE(fixture.settingKeys(), QStringList({"appName", "appName", "appName"}));
    }

    // Steps and typed digits are treated differently. Each step is announced at once: the expected
    // 1202 after two steps means the box starts at 1200. Typed digits wait for Return, so 1, 15
    // and 150 on the way to 1500 never reach the project.
    void spinBoxesReportSteppedAndConfirmedValues()
    {
        PropertyFormFixture fixture;
        auto *width = fixture.child<LumoraQt::SpinBox>(QStringLiteral("project_canvasWidth"));
        QVERIFY(width);
        width->stepUp();
        width->stepUp();
        QCOMPARE(fixture.project.canvasWidth, 1202);
        QCOMPARE(fixture.settingKeys(), QStringList({"canvasWidth", "canvasWidth"}));
        // Forgets the two steps, so that the next checks count only what typing announces.
        fixture.settings.clear();
        width->setFocus();
        // The selection makes the typed digits replace the number instead of being inserted into
        // it.
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("1500"));
        QVERIFY(fixture.settings.isEmpty());
        QTest::keyClick(width, Qt::Key_Return);
        QCOMPARE(fixture.project.canvasWidth, 1500);
        QCOMPARE(fixture.settingKeys(), QStringList{"canvasWidth"});
    }

    // The rows go past a limit on either side: the canvas width is shown as no less than 100, the
    // height as no more than 9999, and the grid between 1 and 100.
    void valuesOutsideTheRangesAreShownClampedAndKept_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("narrow canvas") << QStringLiteral("project_canvasWidth") << 50 << 100;
        QTest::newRow("tall canvas") << QStringLiteral("project_canvasHeight") << 20000 << 9999;
        QTest::newRow("no grid") << QStringLiteral("project_gridSize") << 0 << 1;
        QTest::newRow("coarse grid") << QStringLiteral("project_gridSize") << 500 << 100;
    }
    void valuesOutsideTheRangesAreShownClampedAndKept()
    {
        QFETCH(QString, box);
        QFETCH(int, stored);
        PropertyFormFixture fixture;
        // The three fields take the same number, so one test body serves whichever box the row
        // names.
        fixture.project.canvasWidth = fixture.project.canvasHeight = fixture.project.gridSize = stored;
        fixture.editor.rebuild();
        QTEST(fixture.child<LumoraQt::SpinBox>(box)->value(), "shown");
        // The clamped number exists only in the box. Opening the form must not write it back, or
        // looking at an old project would already change it.
        QCOMPARE(fixture.project.canvasWidth, stored);
        QCOMPARE(fixture.project.gridSize, stored);
        QVERIFY(fixture.settings.isEmpty());
    }

    // "hex_group" is not among the five entries, so the box falls back to "line" while the stored
    // word stays. A later pick by the user is what replaces it, and that pick is announced once.
    void aParserOutsideTheChoicesShowsLineAndWritesNothing()
    {
        PropertyFormFixture fixture;
        fixture.project.serial.insert(QStringLiteral("parser"), QStringLiteral("hex_group"));
        fixture.editor.rebuild();
        auto *parser = fixture.field<LumoraQt::ComboBox>(QStringLiteral("parser"));
        QVERIFY(parser);
        QCOMPARE(parser->count(), 5);
        QCOMPARE(parser->currentText(), QStringLiteral("line"));
        QCOMPARE(fixture.project.serial.value(QStringLiteral("parser")).toString(), QStringLiteral("hex_group"));
        QVERIFY(fixture.settings.isEmpty());
        // The help button is registered under the same key as the row.
        QVERIFY(fixture.editor.helpButtons.contains(QStringLiteral("parser")));
        parser->setCurrentText(QStringLiteral("modbus_tcp"));
        QCOMPARE(fixture.project.serial.value(QStringLiteral("parser")).toString(), QStringLiteral("modbus_tcp"));
        QCOMPARE(fixture.settingKeys(), QStringList{"parser"});
    }

    // The separator belongs to the line parser and the header to the hex parser; switching the
    // parser swaps the two rows.
    void frameRowsFollowTheParserAndReportTheirField()
    {
        PropertyFormFixture fixture;
        fixture.editor.rebuild();
        // isVisible() is false for the children of a window that is not shown, so without this
        // line the checks for visible rows would fail and those for hidden rows would prove
        // nothing.
        fixture.editor.show();
        auto *separator = fixture.field<LumoraQt::LineEdit>(QStringLiteral("separator"));
        QVERIFY(separator);
        QVERIFY(separator->isVisible());
        QVERIFY(!fixture.field<QWidget>(QStringLiteral("header"))->isVisible());
        // A change of text is enough here, with no end of editing needed. The announced key
        // carries the prefix "parserConfig.", while the value lands in the nested parserConfig
        // object under the plain name.
        separator->setText(QStringLiteral(";"));
        QCOMPARE(fixture.settingKeys(), QStringList{"parserConfig.separator"});
        QCOMPARE(fixture.project.serial.value(QStringLiteral("parserConfig")).toObject().value("separator").toString(),
                 QStringLiteral(";"));
        fixture.settings.clear();
        fixture.field<LumoraQt::ComboBox>(QStringLiteral("parser"))->setCurrentText(QStringLiteral("hex"));
        // The pointer from before is still in use: the parser switch shows and hides the existing
        // rows at once and needs no settle().
        QVERIFY(!separator->isVisible());
        QVERIFY(fixture.field<QWidget>(QStringLiteral("header"))->isVisible());
        QCOMPARE(fixture.settingKeys(), QStringList{"parser"});
    }

    // With a template chosen, the parser row and the framing rows leave the form. Choosing the
    // leading entry brings them back, but only after the deferred rebuild.
    void aReceiveTemplateReplacesTheParserRow()
    {
        PropertyFormFixture fixture;
        fixture.project.frameTemplates.insert(
            QStringLiteral("t1"), QJsonObject{{"name", "Frame"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA 55"}}}});
        fixture.project.serial.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t1"));
        fixture.editor.rebuild();
        fixture.editor.show();
        auto *choice = fixture.child<LumoraQt::ComboBox>(QStringLiteral("project.receiveTemplate"));
        QVERIFY(choice);
        // One leading entry for no template, and one for the single template stored above.
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->currentData().toString(), QStringLiteral("t1"));
        QVERIFY(!fixture.field<QWidget>(QStringLiteral("parser"))->isVisible());
        // The template owns the framing: no framing row, and the preview follows the template's parser.
        QVERIFY(!fixture.field<QWidget>(QStringLiteral("header"))->isVisible());
        QVERIFY(!fixture.field<QWidget>(QStringLiteral("separator"))->isVisible());
        QVERIFY(fixture.field<QWidget>(QStringLiteral("preview"))->isVisible());
        QVERIFY(fixture.settings.isEmpty());

        // The choice is one project-level step, announced without a label.
        choice->setCurrentIndex(0);
        // The key stays in the object with an empty string. Comparing the QJsonValue shows that,
        // since a removed key would read as undefined and not match.
        QCOMPARE(fixture.project.serial.value(QStringLiteral("receiveFrameTemplateId")), QJsonValue(QString()));
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        fixture.settle();
        QVERIFY(fixture.field<QWidget>(QStringLiteral("parser"))->isVisible());
        QVERIFY(fixture.field<QWidget>(QStringLiteral("separator"))->isVisible());
    }

    // The paths are relative to the temporary folder, and a saved project lies in its "project"
    // subfolder. So project/icons/app.png is stored as icons/app.png, app.png lies one level above
    // and keeps its full path, and an unsaved project has no folder to be relative to.
    void theIconPathIsRelativeOnlyInsideTheProjectFolder_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("relative");
        QTest::newRow("subfolder of a saved project") << true << QStringLiteral("project/icons/app.png") << true;
        QTest::newRow("parent folder of a saved project") << true << QStringLiteral("app.png") << false;
        QTest::newRow("unsaved project") << false << QStringLiteral("project/icons/app.png") << false;
        QTest::newRow("icon file") << true << QStringLiteral("project/app.ico") << true;
    }
    void theIconPathIsRelativeOnlyInsideTheProjectFolder()
    {
        QFETCH(bool, saved);
        QFETCH(QString, chosen);
        QFETCH(bool, relative);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString chosenPath = folder.filePath(chosen);
        QVERIFY(writeSquareImage(chosenPath, chosen.endsWith(QLatin1String(".ico")) ? "ico" : "png"));
        PropertyFormFixture fixture;
        if (saved)
            fixture.project.filePath = folder.filePath(QStringLiteral("project/demo.qdsn"));
        fixture.editor.rebuild();
        QString caption;
        QString filter;
        // Takes the place of the file dialog: notes the title and filter it was given and answers
        // with the prepared file. The captured locals stay alive for the rest of this test, and
        // cleanup() takes the lambda out again.
        fileDialogs().openFileName = [&](QWidget *, const QString &title, const QString &, const QString &types) {
            caption = title;
            filter = types;
            return chosenPath;
        };
        const QList<QAction *> actions = openIconMenu(fixture);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("选择图标…"));
        actions.at(0)->trigger();
        // The dialog comes once the menu has closed.
        QVERIFY(caption.isEmpty());
        // Runs the deferred dialog and then the rebuild of the form, so the checks below see both.
        fixture.settle();
        QCOMPARE(caption, QStringLiteral("选择应用图标"));
        QCOMPARE(filter, QStringLiteral("图片 (*.png *.jpg *.jpeg *.ico)"));
        // Cuts off the eight characters of "project/": project/app.ico is expected as app.ico.
        const QString expected = relative ? chosen.mid(QStringLiteral("project/").size()) : chosenPath;
        QCOMPARE(fixture.project.icon, expected);
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        // The rebuilt button shows the chosen file.
        auto *button = fixture.child<LumoraQt::ToolButton>(QStringLiteral("projectIconButton"));
        QCOMPARE(iconImage(button->icon()).pixelColor(10, 10), QColor(0x20, 0x80, 0xC0));
    }

    // A cancelled dialog answers with an empty path. That must not be taken for the wish to clear
    // the icon, which has its own menu entry.
    void aCancelledIconDialogChangesNothing()
    {
        PropertyFormFixture fixture;
        fixture.project.icon = QStringLiteral("kept.png");
        fixture.editor.rebuild();
        fileDialogs().openFileName = [](QWidget *, const QString &, const QString &, const QString &) {
            return QString();
        };
        openIconMenu(fixture).at(0)->trigger();
        fixture.settle();
        QCOMPARE(fixture.project.icon, QStringLiteral("kept.png"));
        QVERIFY(fixture.settings.isEmpty());
    }

    void theDefaultIconNeedsAnIcon()
    {
        // Without this check a missing resource would give an empty logo image, and the
        // comparisons below could pass with two empty images.
        QVERIFY(QFile::exists(QStringLiteral(":/tamsel/logo.png")));
        const QImage logo = iconImage(QIcon(QStringLiteral(":/tamsel/logo.png")));
        PropertyFormFixture fixture;
        QList<QAction *> actions = openIconMenu(fixture);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(1)->text(), QStringLiteral("使用默认图标"));
        // No icon is stored yet, so there is nothing to reset.
        QVERIFY(!actions.at(1)->isEnabled());
        QCOMPARE(iconImage(fixture.child<LumoraQt::ToolButton>(QStringLiteral("projectIconButton"))->icon()), logo);

        // An unreadable icon file shows the logo and stays stored.
        QTemporaryDir folder;
        QFile broken(folder.filePath(QStringLiteral("broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an image");
        broken.close();
        fixture.project.icon = broken.fileName();
        // Lets the work left by the first menu finish before the form is rebuilt.
        fixture.settle();
        fixture.editor.rebuild();
        QCOMPARE(iconImage(fixture.child<LumoraQt::ToolButton>(QStringLiteral("projectIconButton"))->icon()), logo);
        actions = openIconMenu(fixture);
        // The entry depends on a stored path, not on whether the file can be read, so a broken
        // icon can still be removed.
        QVERIFY(actions.at(1)->isEnabled());
        actions.at(1)->trigger();
        // Cleared at once, without settle(): the reset needs no dialog. Only the button's new
        // picture waits for the rebuild.
        QVERIFY(fixture.project.icon.isEmpty());
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        fixture.settle();
        QCOMPARE(iconImage(fixture.child<LumoraQt::ToolButton>(QStringLiteral("projectIconButton"))->icon()), logo);
    }

    // Looks for the hints among the caption labels of the content widget by their full text.
    void theFormEndsWithTheDesignHint()
    {
        PropertyFormFixture fixture;
        // Wide and tall enough for the picture saved below to take in a long form.
        fixture.editor.resize(380, 1400);
        fixture.editor.show();
        fixture.settle();
        // For a look at the whole form.
        fixture.editor.widget()->grab().save(QStringLiteral("property_project_form.png"));
        const QList<LumoraQt::CaptionLabel *> captions = fixture.editor.content->findChildren<LumoraQt::CaptionLabel *>();
        QStringList texts;
        for (const LumoraQt::CaptionLabel *caption : captions)
            texts.append(caption->text());
        QVERIFY(texts.contains(QStringLiteral("链路卡片选择“项目设置”时使用")));
        QVERIFY(texts.contains(QStringLiteral("从左侧拖拽控件到画布；选中控件后在这里编辑属性和数据绑定。")));
        // An editor that was given no project builds no combo boxes, so the project rows depend on
        // having one.
        PropertyEditor empty;
        QVERIFY(empty.content->findChildren<LumoraQt::ComboBox *>().isEmpty());
    }
};

TMSL_TEST_MAIN(TestPropertyProjectForm)
#include "tst_property_project_form.moc"
