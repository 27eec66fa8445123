// The timing chart's files: the export menu, the full export of a run, recordings shown in place
// of the live run, and the automatic CSV export with its life cycle and failures.
#include "widgets/charts/digital_timing_chart.h"

#include "core/pointmap/chart_dialect.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/menu/checkable_menu.h"
#include "runtime/project_data.h"
#include "widgets/charts/digital_timing_widget.h"
#include "widgets/file_dialogs.h"
#include "widgets/widget_factory.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The menu entries are looked up by these exact texts in menuEntry, so they have to match the
// chart's menu character for character. A lookup that misses gives a null action.
const QString kFullExport = QStringLiteral("导出完整时序数据…");
const QString kAutoExport = QStringLiteral("自动导出 CSV");
const QString kOpenFolder = QStringLiteral("打开导出目录");

// Numbers the name properties from 0 and takes curveCount from the same list, so the two agree:
// {"A", "B", "C"} gives curveCount 3 and _curve_0_name to _curve_2_name.
QJsonObject channelProperties(const QStringList &names)
{
    QJsonObject properties{{"timingSource", "逐路绑定"}, {"curveCount", int(names.size())}};
    for (int i = 0; i < names.size(); ++i)
        properties.insert(QStringLiteral("_curve_%1_name").arg(i), names.at(i));
    return properties;
}

// A chart whose channels A, B, C read the project parameters a, b, c (1, 0 and 5, no level, at the
// start).
Project chartProject(const QString &folder)
{
    QJsonObject properties = channelProperties({"A", "B", "C"});
    // Same order as the channel names above: entry i binds channel i, so A reads a, B reads b and
    // C reads c.
    const QStringList keys{"a", "b", "c"};
    for (int i = 0; i < keys.size(); ++i) {
        properties.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("工程数据点"));
        properties.insert(QStringLiteral("_curve_%1_key").arg(i), keys.at(i));
    }
    Project project =
        projectOf(QJsonArray{widgetNode("chart", "DigitalTimingChart", geometryOf(10, 10, 500, 260), {}, properties)});
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"initialValue", 1}},
                                                      QJsonObject{{"name", "b"}, {"initialValue", 0}},
                                                      QJsonObject{{"name", "c"}, {"initialValue", 5}}}}};
    // View preferences are kept per project file.
    project.filePath = QDir(folder).filePath(QStringLiteral("plant.json"));
    // The file is created empty and stays empty. The project itself is handed over in memory, and
    // only its path ties the stored preferences to it.
    QFile file(project.filePath);
    if (file.open(QIODevice::WriteOnly))
        file.close();
    return project;
}

// A failed check inside this helper returns from the helper alone: the test is marked as failed,
// but its body goes on. The bytes are on disk when the function returns, because the QFile is
// closed by its destructor.
void writeOrFail(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sorted by name and limited to timing-*.csv, so plant.json and other files in the same folder do
// not count.
QStringList exportFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("timing-*.csv")}, QDir::Files, QDir::Name);
}

// The data rows of an automatic export file (the header dropped), each split into its cells.
QList<QList<QByteArray>> rowsOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    QList<QList<QByteArray>> rows;
    // Starts at 1 to drop the header. The split also leaves an empty piece after the last line
    // break, which is skipped below.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        // Lines end in \r\n and were split at \n, so the last character is the \r. Empty cells
        // survive the split: "0.500000,1,0,\r" becomes {"0.500000", "1", "0", ""}, which keeps a
        // channel without a level visible as an empty last cell. The plain split relies on data
        // cells that hold no quoted commas.
        rows.append(lines.at(i).chopped(1).split(','));
    }
    return rows;
}

// Counts exact title matches, so a test can tell a failure reported once from one reported again
// on a later sample or stop.
int countNotices(const CardRun &run, const QString &title)
{
    int count = 0;
    for (const RecordedNotice &notice : run.notices)
        count += notice.title == title ? 1 : 0;
    return count;
}

// Returns the first match, or null when there is none. The pointer leads into the run's own list,
// so use it before anything can add another notice.
const RecordedNotice *noticeOf(const CardRun &run, const QString &title)
{
    for (const RecordedNotice &notice : run.notices) {
        if (notice.title == title)
            return &notice;
    }
    return nullptr;
}

// Compares the whole text and returns null when no entry has it.
QAction *menuEntry(LumoraQt::CheckableMenu *menu, const QString &text)
{
    for (QAction *action : menu->menuActions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Runs action on the chart's export menu once it is up (while execAndWait waits), then closes the
// menu unless the action took it away.
void whenMenuShown(QWidget *chart, std::function<void(LumoraQt::CheckableMenu *)> action)
{
    // The chart can be deleted while a poll is still pending, so each attempt checks this guard
    // before it looks for the menu.
    const QPointer<QWidget> guard(chart);
    // The function reschedules itself, so it needs a handle on itself. It holds a weak one, since
    // a strong one would form a cycle that is never freed. The pending timer holds the strong one
    // and keeps the function alive from one attempt to the next.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [guard, action, weak = std::weak_ptr(attempt)](int left) {
        // The menu is found by its type among the chart's descendants, so it has to be parented
        // below the chart.
        LumoraQt::CheckableMenu *menu = guard ? guard->findChild<LumoraQt::CheckableMenu *>() : nullptr;
        if (menu && menu->isVisible()) {
            // The action may destroy the menu, for instance by stopping the run that owns the
            // chart. Only a menu that still exists is closed, which ends the wait in
            // showExportMenu.
            const QPointer<LumoraQt::CheckableMenu> alive(menu);
            action(menu);
            if (alive)
                alive->close();
            return;
        }
        // Tries again every 10 ms. With 300 retries that is about three seconds, after which it
        // gives up silently and the action never runs.
        if (const auto next = weak.lock(); next && left > 0)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    // The first attempt is only queued here and runs once an event loop turns. Callers therefore
    // call this function first and open the menu after it, as showExportMenu blocks until the menu
    // is closed.
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
}

// Opens the export menu and triggers the entry with the text.
void choose(DigitalTimingChartWidget *chart, const QString &text)
{
    // The text is captured by value because the lambda runs later, from a timer. Its QVERIFY
    // leaves only the lambda, after which the menu is closed as usual and the call below returns.
    whenMenuShown(chart, [text](LumoraQt::CheckableMenu *menu) {
        QAction *action = menuEntry(menu, text);
        QVERIFY(action);
        action->trigger();
    });
    // Blocks in the menu's event loop, where the lambda queued above runs. When it returns, the
    // chosen entry has been dealt with, including a file dialog answered by a test handler.
    chart->showExportMenu();
}

// The enabled and checked states of the menu's three entries.
struct MenuState {
    // All four start as false, so a menu that never appears reads as disabled and unchecked.
    bool full = false;
    bool automatic = false;
    bool checked = false;
    bool folder = false;
};

MenuState menuState(DigitalTimingChartWidget *chart)
{
    MenuState state;
    // Reads the entries without triggering any, so the menu closes without a choice and the chart
    // stays as it was. The state is captured by reference because it is filled in while
    // showExportMenu below is waiting.
    whenMenuShown(chart, [&state](LumoraQt::CheckableMenu *menu) {
        state.full = menuEntry(menu, kFullExport)->isEnabled();
        state.automatic = menuEntry(menu, kAutoExport)->isEnabled();
        state.checked = menuEntry(menu, kAutoExport)->isChecked();
        state.folder = menuEntry(menu, kOpenFolder)->isEnabled();
    });
    chart->showExportMenu();
    return state;
}

// Replaces the process-wide file dialogs for one test.
class DialogScope {
public:
    // Starts from default-constructed dialogs, so a test sets just the handlers it expects to be
    // used. The destructor puts the saved ones back even when a failed check leaves the test
    // early.
    DialogScope() : m_saved(fileDialogs()) { fileDialogs() = FileDialogs(); }
    ~DialogScope() { fileDialogs() = m_saved; }

private:
    FileDialogs m_saved;
};

// Stands in for the desktop as URL handler. QDesktopServices calls its handler by slot name, which
// is why this has to be a QObject with a slot called open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

// Qt Test runs the private slots one by one. A function with the suffix _data fills a table, and
// the test of the same name then runs once per row. The tests build their own folder and chart;
// what they change for the whole process, such as the dialogs, the URL handler or the file size
// limit, they put back themselves.
class TstDigitalTimingExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theAutomaticExportFileHasTheGoldenBytes();
    void everyRunWritesANewFileWithItsClosingRow();
    void aFailedStartStopsTheExportOnce_data();
    void aFailedStartStopsTheExportOnce();
    void anExistingFileIsNeverOverwritten();
    void aFailureLeavesThePartialFileWithoutClosingRow();
    void aFailedWriteIsReportedAtOnceWithItsReason();
    void theFullExportWritesTheRun_data();
    void theFullExportWritesTheRun();
    void aFailedFullExportKeepsTheTarget();
    void aRecordingShowsInPlaceOfTheLiveRun();
    void aBadRecordingIsReportedAndTheChartKeepsItsView_data();
    void aBadRecordingIsReportedAndTheChartKeepsItsView();
    void theChartMayGoDuringANestedLoop_data();
    void theChartMayGoDuringANestedLoop();
    void theExportFolderOpensOnlyAsAFolder();
};

// Compares a complete export byte for byte, so a change to the byte order mark, the line ends, the
// number of decimals or the marking of unknown levels shows up here.
void TstDigitalTimingExport::theAutomaticExportFileHasTheGoldenBytes()
{
    QTemporaryDir folder;
    // Built straight from the factory, without a run and without a parent, so the unique_ptr below
    // is the sole owner.
    HmiWidget *widget =
        buildHmiWidget(QStringLiteral("DigitalTimingChart"), channelProperties({"A", "B", "C"}), nullptr, QString());
    const std::unique_ptr<DigitalTimingChartWidget> chart(qobject_cast<DigitalTimingChartWidget *>(widget));
    QVERIFY(chart);
    // Not attached, the run clock stands at 0: the opening and closing rows are at 0.
    chart->exportDirectory = folder.path();
    // A fixed name in place of the generated one lets the test find the file again.
    chart->autoExportNamer = [] { return QStringLiteral("timing-golden.csv"); };
    chart->startAutoExport();
    QVERIFY(chart->autoExportFile.isOpen());
    QVERIFY(chart->autoExportFlushTimer.isActive());
    QCOMPARE(chart->autoExportFlushTimer.interval(), 1000);
    QVERIFY(chart->readoutLabel->text().endsWith(QStringLiteral(" · 自动导出中")));
    // The first mask holds the levels, the second says which of them are known, and bit 0 is
    // channel A. Levels 001 with known 011 give A = 1, B = 0 and no level for C: the cells "1,0,".
    // In the third sample, levels 100 with known 101 give "0,,1", as B is unknown there.
    chart->appendSample(TimingSample{0.5, {0b001, 0b011}});
    chart->appendSample(TimingSample{1.25, {0b101, 0b111}});
    chart->appendSample(TimingSample{2.0, {0b100, 0b101}});
    chart->stopAutoExport();
    QVERIFY(!chart->autoExportFile.isOpen());
    QVERIFY(!chart->autoExportFlushTimer.isActive());
    QVERIFY(!chart->readoutLabel->text().contains(QStringLiteral("自动导出中")));

    // The first row is the opening one, written before any level is known, hence three empty
    // cells. The last is the closing row: it repeats "0,,1" from the sample at 2.0, but at the run
    // clock's 0. In the literal, the escape \xBF ends at the t because t is no hex digit; a column
    // name starting with a to f would be read as part of it.
    QCOMPARE(fileBytes(folder.filePath(QStringLiteral("timing-golden.csv"))),
             QByteArray("\xEF\xBB\xBFtime_s,A,B,C\r\n"
                        "0.000000,,,\r\n"
                        "0.500000,1,0,\r\n"
                        "1.250000,1,0,1\r\n"
                        "2.000000,0,,1\r\n"
                        "0.000000,0,,1\r\n"));
}

// Follows the export through the menu: switched on, kept armed across a stop and a restart, then
// switched off. The two files this leaves are compared at the end.
void TstDigitalTimingExport::everyRunWritesANewFileWithItsClosingRow()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    const QString exports = folder.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(exports));
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    ProjectData *data = run.context()->projectData();

    // Off: no folder yet, so nothing to open.
    MenuState state = menuState(chart);
    QVERIFY(state.automatic);
    QVERIFY(!state.checked);
    QVERIFY(!state.folder);

    QString askedTitle;
    // Preset to a value the chart would not pass, so the later check for an empty string also
    // proves that the dialog was asked.
    QString askedStart = QStringLiteral("unset");
    fileDialogs().existingFolder = [&](QWidget *, const QString &title, const QString &start) {
        askedTitle = title;
        askedStart = start;
        return exports;
    };
    // No folder is stored yet, so switching the export on asks for one first and then opens the
    // file at once, as the run is already active.
    choose(chart, kAutoExport);
    QCOMPARE(askedTitle, QStringLiteral("选择时序自动导出目录"));
    QCOMPARE(askedStart, QString());
    QVERIFY(chart->autoExport);
    QVERIFY(chart->autoExportFile.isOpen());
    QCOMPARE(chart->viewPreference(QStringLiteral("timingExportDirectory"), QString()).toString(), exports);
    // The fallback is the opposite of the expected value, so a preference that was never stored
    // cannot pass the check.
    QVERIFY(chart->viewPreference(QStringLiteral("timingAutoExport"), false).toBool());
    QVERIFY(chart->readoutLabel->text().endsWith(QStringLiteral(" · 自动导出中")));
    state = menuState(chart);
    QVERIFY(state.checked);
    QVERIFY(state.folder);
    QStringList files = exportFiles(exports);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^timing-\\d{8}-\\d{6}-\\d{3}-[0-9a-f]{8}\\.csv$"))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    // The present levels at once, before the next change (written on the next flush at the latest).
    chart->flushAutoExport();
    QList<QList<QByteArray>> rows = rowsOf(fileBytes(QDir(exports).filePath(files.first())));
    QCOMPARE(rows.size(), 1);
    // The time cell is dropped with mid(1), since the live clock differs from run to run. The
    // third cell is empty because c starts at 5, which is neither 0 nor 1.
    QCOMPARE(rows.first().mid(1), (QList<QByteArray>{"1", "0", ""}));

    // More channels later: the open file keeps its three cells.
    QJsonObject properties = chart->properties();
    // Property names count from 0, so the fourth channel is _curve_3_name. It gets no parameter to
    // read, which is why its cell stays empty in the second file.
    properties.insert(QStringLiteral("curveCount"), 4);
    properties.insert(QStringLiteral("_curve_3_name"), QStringLiteral("D"));
    chart->setProperties(properties);
    QCOMPARE(chart->channelNames.size(), 4);
    // The column count is fixed when the file opens. Rows written later with four cells would no
    // longer fit the header of three channels.
    QCOMPARE(chart->autoExportColumns, qsizetype(3));
    // Each change adds one row to the first file: c gives 1,0,1 and then a gives 0,0,1. With the
    // opening and the closing row that makes the four rows checked below.
    QVERIFY(data->setParameter("c", "1"));
    QVERIFY(data->setParameter("a", "0"));

    // Stopping writes the closing row and keeps the export armed; the next run opens a new file.
    run.context()->setActive(false);
    QVERIFY(!chart->autoExportFile.isOpen());
    QVERIFY(chart->autoExport);
    QVERIFY(!chart->readoutLabel->text().contains(QStringLiteral("自动导出中")));
    run.context()->setActive(true);
    QVERIFY(chart->autoExportFile.isOpen());
    // The second file opens with the levels left by the first run, 0,0,1 and an empty D. This
    // change adds 0,1,1, and the closing row makes three.
    QVERIFY(data->setParameter("b", "1"));
    // Switching it off writes the closing row and stores the choice.
    choose(chart, kAutoExport);
    QVERIFY(!chart->autoExport);
    QVERIFY(!chart->autoExportFile.isOpen());
    QVERIFY(!chart->viewPreference(QStringLiteral("timingAutoExport"), true).toBool());
    // Switching the export off stores only that choice; the folder stays remembered for the next
    // time.
    QCOMPARE(chart->viewPreference(QStringLiteral("timingExportDirectory"), QString()).toString(), exports);

    const QString firstName = files.first();
    files = exportFiles(exports);
    QCOMPARE(files.size(), 2);
    // Removing the known name leaves the second file, whichever way the two names sort.
    files.removeOne(firstName);
    QCOMPARE(files.size(), 1);
    const QList<QList<QByteArray>> first = rowsOf(fileBytes(QDir(exports).filePath(firstName)));
    const QList<QList<QByteArray>> second = rowsOf(fileBytes(QDir(exports).filePath(files.first())));
    QCOMPARE(first.size(), 4);
    // One time cell and three channels, even though the chart had four channels by the time the
    // file was closed.
    QCOMPARE(first.first().size(), 4);
    QCOMPARE(first.at(1).mid(1), (QList<QByteArray>{"1", "0", "1"}));
    QCOMPARE(first.at(2).mid(1), (QList<QByteArray>{"0", "0", "1"}));
    QCOMPARE(second.size(), 3);
    // The second file opened with four channels.
    QCOMPARE(second.at(1).mid(1), (QList<QByteArray>{"0", "1", "1", ""}));
    for (const QList<QList<QByteArray>> &rows : {first, second}) {
        double previous = 0.0;
        for (const QList<QByteArray> &row : rows) {
            // Every row needs as many cells as the first one of its file: 4 in the first file, 5
            // in the second.
            QCOMPARE(row.size(), rows.first().size());
            QVERIFY(row.first().toDouble() >= previous);
            previous = row.first().toDouble();
        }
        // The closing row repeats the last levels at the time of the stop.
        QCOMPARE(rows.last().mid(1), rows.at(rows.size() - 2).mid(1));
    }
    QCOMPARE(run.notices.size(), 0);
}

// Covers two ways for a folder to be unusable and two ways to reach it: from the preferences when
// a run starts, or from the menu while the run is active.
void TstDigitalTimingExport::aFailedStartStopsTheExportOnce_data()
{
    QTest::addColumn<bool>("underAFile");
    QTest::addColumn<bool>("chosenInTheMenu");

    QTest::newRow("folder removed before the run") << false << false;
    QTest::newRow("folder under a plain file, stored") << true << false;
    QTest::newRow("folder removed, chosen in the menu") << false << true;
}

void TstDigitalTimingExport::aFailedStartStopsTheExportOnce()
{
    QFETCH(bool, underAFile);
    QFETCH(bool, chosenInTheMenu);

    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    // Tests run as root, so a folder without write permission would still take the file.
    QString exports = folder.filePath(QStringLiteral("gone"));
    if (underAFile) {
        writeOrFail(folder.filePath(QStringLiteral("plain")), "x");
        // A path below a plain file cannot be opened by any user, root included.
        exports = folder.filePath(QStringLiteral("plain/exports"));
    }
    const Project project = chartProject(folder.path());
    // A first run stores the folder and the armed export, then ends with this block. The run below
    // uses the same project path and settings, so it starts with the export already switched on
    // and fails without any choice in the menu.
    if (!chosenInTheMenu) {
        CardRun first;
        first.start(project);
        auto *chart = first.card<DigitalTimingChartWidget>("chart");
        QVERIFY(chart);
        chart->saveViewPreference(QStringLiteral("timingExportDirectory"), exports);
        chart->saveViewPreference(QStringLiteral("timingAutoExport"), true);
    }
    CardRun run;
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    if (chosenInTheMenu) {
        fileDialogs().existingFolder = [&](QWidget *, const QString &, const QString &) { return exports; };
        // Here the run is already active, so the failure comes from the choice itself.
        choose(chart, kAutoExport);
        QCOMPARE(chart->exportDirectory, exports);
    }

    QCOMPARE(countNotices(run, QStringLiteral("时序自动导出已停止")), 1);
    const RecordedNotice *notice = noticeOf(run, QStringLiteral("时序自动导出已停止"));
    QCOMPARE(notice->level, QStringLiteral("错误"));
    QCOMPARE(notice->durationMs, 2000);
    QVERIFY(!notice->text.isEmpty());
    QVERIFY(!chart->autoExport);
    QVERIFY(!chart->autoExportFile.isOpen());
    QVERIFY(!chart->autoExportFlushTimer.isActive());
    // The failure is also stored as switched off, so the next run does not start into the same
    // error. The fallback of true makes sure the false was really written.
    QVERIFY(!chart->viewPreference(QStringLiteral("timingAutoExport"), true).toBool());
    QVERIFY(!menuState(chart).checked);
    // The chart reports a missing folder and does not create it.
    QVERIFY(!QFileInfo::exists(exports));

    // The chart and its history go on.
    const qint64 stored = chart->history.count();
    // Moves a from 1 to 0, a real change, so the history grows by exactly one sample. The last
    // check shows that this sample neither tries the export again nor repeats the notice.
    QVERIFY(run.context()->projectData()->setParameter("a", "0"));
    QCOMPARE(chart->history.count(), stored + 1);
    QVERIFY(chart->refreshTimer.isActive());
    QCOMPARE(countNotices(run, QStringLiteral("时序自动导出已停止")), 1);
}

// Forces a name collision, which the generated names are unlikely to produce on their own.
void TstDigitalTimingExport::anExistingFileIsNeverOverwritten()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    QTemporaryDir folder;
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    const QString taken = folder.filePath(QStringLiteral("timing-taken.csv"));
    writeOrFail(taken, "keep me");
    chart->exportDirectory = folder.path();
    // Set directly, without the menu, so no dialog is needed. startAutoExport is then called by
    // hand because the run is already active.
    chart->autoExport = true;
    chart->autoExportNamer = [] { return QStringLiteral("timing-taken.csv"); };
    chart->startAutoExport();
    QVERIFY(!chart->autoExportFile.isOpen());
    QVERIFY(!chart->autoExport);
    QCOMPARE(countNotices(run, QStringLiteral("时序自动导出已停止")), 1);
    QCOMPARE(fileBytes(taken), QByteArray("keep me"));
    // A stop afterwards writes nothing either.
    run.context()->setActive(false);
    QCOMPARE(fileBytes(taken), QByteArray("keep me"));
}

// Makes a real write fail part of the way by lowering the process's file size limit, as a full
// disk would, without needing one.
void TstDigitalTimingExport::aFailedWriteIsReportedAtOnceWithItsReason()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    QTemporaryDir folder;
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->exportDirectory = folder.path();
    chart->autoExport = true;
    chart->autoExportNamer = [] { return QStringLiteral("timing-limited.csv"); };
    chart->startAutoExport();
    QVERIFY(chart->autoExportFile.isOpen());
    const QString path = folder.filePath(QStringLiteral("timing-limited.csv"));
    // Everything that is on disk right after the start, without a flush by the test. The limit
    // below is counted from this size.
    const qint64 header = QFileInfo(path).size();
    QVERIFY(header > 0);

    // The file may grow by a few bytes only: the next row is cut short by the system.
    struct rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the limit raises SIGXFSZ, whose default action ends the process. It has to be
    // ignored before the limit is lowered; the write then fails with EFBIG instead. The old
    // handler comes back only after the old limit is in place.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards. With 32 bytes on disk the limit would be 35: a row such as
    // "0.012000,1,0,0\r\n" takes 16 bytes, of which 3 fit.
    limited.rlim_cur = rlim_t(header + 3);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit is back. A QVERIFY at this point could
    // leave the test with the whole process still limited.
    const bool set = run.context()->projectData()->setParameter("c", "0");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(set);

    // Reported by the write itself, long before the next flush, with the reason of the system.
    QCOMPARE(countNotices(run, QStringLiteral("时序自动导出已停止")), 1);
    const RecordedNotice *notice = noticeOf(run, QStringLiteral("时序自动导出已停止"));
    QCOMPARE(notice->text, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QVERIFY(!chart->autoExport);
    QVERIFY(!chart->autoExportFile.isOpen());
    // Exactly the three bytes that fitted were added: neither the rest of the row nor a closing
    // row was written later.
    QCOMPARE(QFileInfo(path).size(), header + 3);
}

// The missing closing row is what tells an export that broke off from one that was stopped, so a
// later stop must not add it.
void TstDigitalTimingExport::aFailureLeavesThePartialFileWithoutClosingRow()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    QTemporaryDir folder;
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->exportDirectory = folder.path();
    chart->autoExport = true;
    chart->autoExportNamer = [] { return QStringLiteral("timing-partial.csv"); };
    chart->startAutoExport();
    QVERIFY(chart->autoExportFile.isOpen());
    QVERIFY(run.context()->projectData()->setParameter("c", "0"));
    // Calls the failure path directly with a made-up reason, which has to reach the notice
    // unchanged.
    chart->autoExportFailed(QStringLiteral("No space left on device"));
    QVERIFY(!chart->autoExport);
    QVERIFY(!chart->autoExportFlushTimer.isActive());
    const RecordedNotice *notice = noticeOf(run, QStringLiteral("时序自动导出已停止"));
    QVERIFY(notice);
    QCOMPARE(notice->text, QStringLiteral("No space left on device"));
    run.context()->setActive(false);
    const QList<QList<QByteArray>> rows = rowsOf(fileBytes(folder.filePath(QStringLiteral("timing-partial.csv"))));
    // The opening row and the one for c. A closing row would be a third, with the same levels as
    // the second.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().mid(1), (QList<QByteArray>{"1", "0", "0"}));
    QCOMPARE(countNotices(run, QStringLiteral("时序自动导出已停止")), 1);
}

// Each row gives the name typed in the dialog, the filter chosen there and the name expected on
// disk. A typed suffix wins over the filter and keeps its case; without one, the filter supplies
// the suffix, and CSV is the fallback.
void TstDigitalTimingExport::theFullExportWritesTheRun_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");

    const QString csv = QStringLiteral("CSV文件 (*.csv)");
    const QString json = QStringLiteral("JSON文件 (*.json)");
    QTest::newRow("JSON filter, no suffix") << "run" << json << "run.json";
    QTest::newRow("CSV filter, no suffix") << "run" << csv << "run.csv";
    QTest::newRow("the suffix decides") << "run.csv" << json << "run.csv";
    QTest::newRow("upper-case JSON suffix") << "run.JSON" << csv << "run.JSON";
    // Only "*.json" in that case counts.
    QTest::newRow("filter in other case") << "run" << "JSON (*.JSON)" << "run.csv";
}

void TstDigitalTimingExport::theFullExportWritesTheRun()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);

    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    // No level known at the start: the history is empty until the first change.
    Project project = chartProject(folder.path());
    // Replaces the levels of chartProject by 5 for all three parameters, so no channel has a level
    // and nothing is recorded at the start.
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"initialValue", 5}},
                                                      QJsonObject{{"name", "b"}, {"initialValue", 5}},
                                                      QJsonObject{{"name", "c"}, {"initialValue", 5}}}}};
    CardRun run;
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    // The button works even without data because it opens the menu; it is the full export entry
    // that stays disabled while the history is empty.
    QVERIFY(chart->exportButton->isEnabled());
    QCOMPARE(chart->history.count(), qint64(0));
    QVERIFY(!menuState(chart).full);
    // The order shows in the rows below: with a known alone the cells are 1 and two empty ones,
    // and once b follows they are 1, 0 and one empty.
    QVERIFY(run.context()->projectData()->setParameter("a", "1"));
    QVERIFY(run.context()->projectData()->setParameter("b", "0"));
    QVERIFY(menuState(chart).full);

    QString askedTitle;
    QString askedFilters;
    fileDialogs().saveFileNameWithFilter = [&](QWidget *, const QString &title, const QString &proposed,
                                               const QString &filters, QString *chosen) {
        askedTitle = title;
        askedFilters = filters;
        // The dialog is expected to open without a proposed name. If one is passed, this acts as a
        // cancel, no file appears and the check on the bytes fails.
        if (!proposed.isEmpty())
            return QString();
        *chosen = filter;
        return folder.filePath(typed);
    };
    choose(chart, kFullExport);
    QCOMPARE(askedTitle, QStringLiteral("导出时序数据"));
    QCOMPARE(askedFilters, QStringLiteral("CSV文件 (*.csv);;JSON文件 (*.json)"));
    QCOMPARE(run.notices.size(), 0);
    const QByteArray bytes = fileBytes(folder.filePath(written));
    QVERIFY(!bytes.isEmpty());
    // A name like run.JSON takes the other branch, where the content has to parse as JSON with the
    // same column names.
    if (written.endsWith(QStringLiteral(".csv"))) {
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFtime_s,A,B,C\r\n"));
        const QList<QList<QByteArray>> rows = rowsOf(bytes);
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows.at(0).mid(1), (QList<QByteArray>{"1", "", ""}));
        QCOMPARE(rows.at(1).mid(1), (QList<QByteArray>{"1", "0", ""}));
    } else {
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(object.value("columns").toArray(), (QJsonArray{"time_s", "A", "B", "C"}));
        QVERIFY(object.value("rows").toArray().size() >= 2);
    }
    // One run, one file: no second format and no leftover under a similar name.
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("run*")}, QDir::Files).size(), 1);
}

// An earlier export under the same name has to survive two failures: an empty history and a target
// that cannot be opened.
void TstDigitalTimingExport::aFailedFullExportKeepsTheTarget()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    Project project = chartProject(folder.path());
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"initialValue", 5}},
                                                      QJsonObject{{"name", "b"}, {"initialValue", 5}},
                                                      QJsonObject{{"name", "c"}, {"initialValue", 5}}}}};
    CardRun run;
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();

    // Nothing recorded yet.
    const QString target = folder.filePath(QStringLiteral("old.csv"));
    writeOrFail(target, "previous export");
    QString error;
    // Refused before the target is touched, so the old content is still there.
    QVERIFY(!chart->saveHistory(target, &error));
    QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
    QCOMPARE(fileBytes(target), QByteArray("previous export"));

    // A target that cannot be written is reported through the menu.
    QVERIFY(run.context()->projectData()->setParameter("a", "1"));
    // old.csv is a plain file, so nothing can be created below it, even by root.
    fileDialogs().saveFileNameWithFilter = [&](QWidget *, const QString &, const QString &, const QString &,
                                               QString *) { return folder.filePath(QStringLiteral("old.csv/x")); };
    choose(chart, kFullExport);
    QCOMPARE(countNotices(run, QStringLiteral("时序数据导出失败")), 1);
    const RecordedNotice *notice = noticeOf(run, QStringLiteral("时序数据导出失败"));
    QCOMPARE(notice->level, QStringLiteral("错误"));
    QCOMPARE(notice->durationMs, 2000);
    QVERIFY(!notice->text.isEmpty());
    QCOMPARE(fileBytes(target), QByteArray("previous export"));

    // A cancelled dialog changes nothing.
    fileDialogs().saveFileNameWithFilter = [](QWidget *, const QString &, const QString &, const QString &,
                                              QString *) { return QString(); };
    choose(chart, kFullExport);
    // Still the one notice from the failed export: an empty file name means cancelled, not failed.
    QCOMPARE(run.notices.size(), 1);
}

// A recording takes over the display only. The live run goes on collecting behind it, and
// returnToLive brings it back.
void TstDigitalTimingExport::aRecordingShowsInPlaceOfTheLiveRun()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench run.csv"));
    // Starts at 2.0 on purpose: the view has to begin at the first sample of the recording and not
    // at 0.
    writeOrFail(path, "time_s,X,Y\r\n2.0,1,0\r\n5.0,0,1\r\n");
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    QVERIFY(chart->refreshTimer.isActive());

    QString askedTitle;
    QString askedFolder = QStringLiteral("unset");
    QString askedFilters;
    fileDialogs().openFileName = [&](QWidget *, const QString &title, const QString &start, const QString &filters) {
        askedTitle = title;
        askedFolder = start;
        askedFilters = filters;
        return path;
    };
    chart->importButton->click();
    QCOMPARE(askedTitle, QStringLiteral("导入时序数据"));
    QCOMPARE(askedFolder, QString());
    QCOMPARE(askedFilters, QStringLiteral("时序文件 (*.csv *.json);;CSV文件 (*.csv);;JSON文件 (*.json)"));
    QVERIFY(chart->plot->recording);
    QCOMPARE(chart->plot->recording->channels, (QStringList{"X", "Y"}));
    QCOMPARE(chart->recordingName, QStringLiteral("bench run.csv"));
    // Every bit is set, though the recording has just two channels, so an import begins with no
    // channel hidden.
    QCOMPARE(chart->recordingChannelMask, 0xFFFFFFFFu);
    // This recording lasts 3 s and is shown whole, from 2.0 to 5.0.
    QCOMPARE(chart->plot->shownMin, 2.0);
    QCOMPARE(chart->plot->shownMax, 5.0);
    // The export button is off while a recording is shown; the import button stays on so that
    // another recording can replace it. The refresh timer rests too, as the picture no longer
    // moves with the clock.
    QVERIFY(!chart->exportButton->isEnabled());
    QVERIFY(chart->importButton->isEnabled());
    QVERIFY(!chart->refreshTimer.isActive());
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("记录 · bench run.csv"));
    // The columns of a later export stay those of the live run.
    QCOMPARE(chart->channelNames, (QStringList{"A", "B", "C"}));

    // Live samples go on meanwhile, into the store and the history.
    const size_t shown = chart->plot->samples.size();
    const qint64 stored = chart->history.count();
    QVERIFY(run.context()->projectData()->setParameter("c", "1"));
    QCOMPARE(chart->plot->samples.size(), shown + 1);
    QCOMPARE(chart->history.count(), stored + 1);

    // A second import replaces the first.
    const QString json = folder.filePath(QStringLiteral("second.json"));
    // The same kind of data as the CSV, but as JSON: the column names in one array, then one array
    // per sample with the time first.
    writeOrFail(json, R"({"columns":["time_s","P"],"rows":[[0,1],[30,0]]})");
    QVERIFY(chart->loadHistory(json));
    QCOMPARE(chart->plot->recording->channels, QStringList{"P"});
    QCOMPARE(chart->plot->shownMin, 0.0);
    // The rows span 30 s, yet the view ends at 10: a longer recording opens on a window at its
    // start.
    QCOMPARE(chart->plot->shownMax, 10.0);
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("记录 · second.json"));

    chart->returnToLive();
    QVERIFY(!chart->plot->recording);
    QVERIFY(chart->exportButton->isEnabled());
    QVERIFY(chart->refreshTimer.isActive());
    QCOMPARE(run.notices.size(), 0);
}

// Each row names a kind of bad file, which the test below creates, and the text expected in the
// notice. An empty text means that any reason will do.
void TstDigitalTimingExport::aBadRecordingIsReportedAndTheChartKeepsItsView_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    const QString unreadable = QStringLiteral("无法读取曲线历史");
    QTest::newRow("not UTF-8") << "bytes" << "文件不是 UTF-8 文本";
    QTest::newRow("no samples") << "header only" << "文件没有时序样本";
    QTest::newRow("no time_s column") << "first column" << "时序文件首列须为 time_s，并包含 1–32 个通道";
    QTest::newRow("oversized") << "oversized" << unreadable;
    QTest::newRow("a pipe") << "fifo" << unreadable;
    QTest::newRow("a folder") << "folder" << unreadable;
    QTest::newRow("missing") << "missing" << QString();
}

void TstDigitalTimingExport::aBadRecordingIsReportedAndTheChartKeepsItsView()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recording.csv"));
    if (kind == QStringLiteral("bytes")) {
        // The bytes ff and fe never occur in UTF-8, so the file fails as text although its header
        // is correct.
        writeOrFail(path, "time_s,A\r\n0,\xff\xfe\r\n");
    } else if (kind == QStringLiteral("header only")) {
        writeOrFail(path, "time_s,A\r\n");
    } else if (kind == QStringLiteral("first column")) {
        writeOrFail(path, "t,A\r\n0,1\r\n");
    } else if (kind == QStringLiteral("oversized")) {
        // Sparse: refused by its size, never read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(kMaxChartFileBytes + 1));
    } else if (kind == QStringLiteral("fifo")) {
        // Opening a pipe for reading blocks until somebody writes to it. The chart has to turn it
        // down by its type, or the test would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    // For the kind "missing" no branch above applies, so the path names nothing when the chart
    // tries to read it.
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    // Kept for the comparison at the end: a failed import must not leave the name of the recording
    // in the readout.
    const QString before = chart->readoutLabel->text();
    fileDialogs().openFileName = [&](QWidget *, const QString &, const QString &, const QString &) { return path; };
    // Called directly rather than through the button; the handler above supplies the path.
    chart->openRecording();

    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("时序数据导入失败"));
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QCOMPARE(run.notices.first().durationMs, 2000);
    if (error.isEmpty())
        QVERIFY(!run.notices.first().text.isEmpty());
    else
        QCOMPARE(run.notices.first().text, error);
    QVERIFY(!chart->plot->recording);
    QVERIFY(chart->recordingName.isEmpty());
    QVERIFY(chart->exportButton->isEnabled());
    QVERIFY(chart->refreshTimer.isActive());
    QCOMPARE(chart->readoutLabel->text(), before);
}

// Crosses four nested event loops with three ways for the chart to leave, which gives twelve rows.
void TstDigitalTimingExport::theChartMayGoDuringANestedLoop_data()
{
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("what");

    for (const char *loop : {"menu", "save dialog", "folder dialog", "open dialog"}) {
        for (const char *what : {"deleted", "detached", "stopped"})
            QTest::addRow("%s, %s", what, loop) << QString::fromLatin1(loop) << QString::fromLatin1(what);
    }
}

// While a menu or dialog waits, other events still run and can end the run or delete the chart.
// When the wait returns, the chart must drop the user's choice and not touch members that may be
// gone.
void TstDigitalTimingExport::theChartMayGoDuringANestedLoop()
{
    QFETCH(QString, loop);
    QFETCH(QString, what);

    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    DialogScope dialogs;
    QTemporaryDir folder;
    const QString exports = folder.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(exports));
    const QString recording = folder.filePath(QStringLiteral("recording.csv"));
    writeOrFail(recording, "time_s,X\r\n0,1\r\n");
    CardRun run;
    run.start(chartProject(folder.path()));
    // A QPointer, since the chart is destroyed in the "deleted" rows; it turns null then, and the
    // checks at the end rely on that.
    QPointer<DigitalTimingChartWidget> chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    // The full export entry needs recorded data. Otherwise it would be disabled and the menu and
    // save dialog rows would prove nothing.
    QVERIFY(chart->history.count() > 0);

    // Called at most once per row, from inside the loop under test. In the "detached" and
    // "stopped" rows the chart lives on, without its run or with an inactive one.
    const auto leave = [&run, &chart, what] {
        if (what == QStringLiteral("deleted"))
            run.stop();
        else if (what == QStringLiteral("detached"))
            chart->detach();
        else
            run.context()->setActive(false);
    };
    bool asked = false;
    fileDialogs().saveFileNameWithFilter = [&](QWidget *, const QString &, const QString &, const QString &,
                                               QString *) {
        asked = true;
        // In the menu rows the chart has already left by the time a dialog could open. Leaving
        // again might reach a deleted chart, so a dialog that opens there is only recorded in
        // asked.
        if (loop == QStringLiteral("save dialog"))
            leave();
        // A usable path is returned even after the chart has left, so an empty folder at the end
        // shows that the chart gave up by itself.
        return QDir(exports).filePath(QStringLiteral("run.csv"));
    };
    fileDialogs().existingFolder = [&](QWidget *, const QString &, const QString &) {
        asked = true;
        leave();
        return exports;
    };
    fileDialogs().openFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        asked = true;
        leave();
        return recording;
    };

    if (loop == QStringLiteral("menu")) {
        whenMenuShown(chart, [&leave](LumoraQt::CheckableMenu *menu) {
            // Triggering the entry does not open the dialog yet; the chart acts on the choice
            // after the menu has closed. Leaving in between has to cancel it, so asked stays
            // false.
            menuEntry(menu, kFullExport)->trigger();
            leave();
        });
        chart->showExportMenu();
        QVERIFY(!asked);
    } else if (loop == QStringLiteral("save dialog")) {
        choose(chart, kFullExport);
        QVERIFY(asked);
    } else if (loop == QStringLiteral("folder dialog")) {
        choose(chart, kAutoExport);
        QVERIFY(asked);
    } else {
        chart->openRecording();
        QVERIFY(asked);
    }

    // No full export and no automatic one were written, and dropping the choice is not reported as
    // an error either.
    QCOMPARE(QDir(exports).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(run.notices.size(), 0);
    QCOMPARE(bool(chart), what != QStringLiteral("deleted"));
    if (chart) {
        QVERIFY(!chart->plot->recording);
        QVERIFY(!chart->autoExport);
        QVERIFY(!chart->autoExportFile.isOpen());
        // The choice made in the folder dialog must not be stored, or the next run would start
        // exporting without the user having seen it take effect.
        QVERIFY(!chart->viewPreference(QStringLiteral("timingAutoExport"), false).toBool());
    }
}

// The entry hands the stored path to the desktop, which may start a program for a plain file, so
// the path has to be a folder at that moment.
void TstDigitalTimingExport::theExportFolderOpensOnlyAsAFolder()
{
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_export"));
    QTemporaryDir folder;
    OpenedUrls catcher;
    // Catches file URLs for the whole process, so nothing opens on the desktop during the test. It
    // is removed again below, before the catcher is destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    CardRun run;
    run.start(chartProject(folder.path()));
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();

    chart->exportDirectory = folder.path();
    choose(chart, kOpenFolder);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder.path())});

    // A stored folder that is gone, or a path that is no folder, opens nothing.
    chart->exportDirectory = folder.filePath(QStringLiteral("gone"));
    choose(chart, kOpenFolder);
    // This path exists but is no folder, so a check for existence alone would let it through.
    writeOrFail(folder.filePath(QStringLiteral("tool.sh")), "#!/bin/sh\n");
    chart->exportDirectory = folder.filePath(QStringLiteral("tool.sh"));
    choose(chart, kOpenFolder);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Still the one URL from the real folder; the two later choices added none.
    QCOMPARE(catcher.urls.size(), 1);
}

// The moc include below is needed because classes with Q_OBJECT are defined in this source file
// and not in a header.
TMSL_TEST_MAIN(TstDigitalTimingExport)
#include "tst_digital_timing_export.moc"
