// The CAN monitor widget: its properties and views, traffic from CAN cards on the virtual bus and
// over slcan, the frozen log view, the CSV export and the automatic capture with its folder.
#include "widgets/can/can_monitor_widget.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/protocol/data_route.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/menu/round_menu.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "tests/comm/support/slcan_peer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "tests/widgets/support/can_capture_support.h"
#include "tests/widgets/support/language_scope.h"
#include "widgets/can_recorder.h"
#include "widgets/can_widgets.h"
#include "widgets/cards/can_config_card.h"
#include "runtime/app_dialog.h"
#include "widgets/file_dialogs.h"
#include "widgets/widget_factory.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QJsonArray>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Builds the monitor through the widget factory, with no project behind it, so tests see its
// design face: no hub traffic, no folder dialog and no capture. The caller owns the result. The
// cast gives null if the factory hands back another type, which the first test checks before using
// the monitor.
std::unique_ptr<CanMonitorWidget> designMonitor(const QJsonObject &properties = {})
{
    return std::unique_ptr<CanMonitorWidget>(
        qobject_cast<CanMonitorWidget *>(buildHmiWidget("CanMonitor", properties, nullptr, {})));
}

// Finds a control anywhere below the monitor by object name and type. Control may be a base class,
// as with QWidget or QAbstractButton in many calls. A wrong name or type gives null, and callers
// that dereference the result at once rely on both being right, so renaming a control in the
// widget means changing the name here too.
template <class Control>
Control *control(QWidget *monitor, const char *name)
{
    return monitor->findChild<Control *>(QString::fromLatin1(name));
}

// The default time is one fixed instant, so frames built without a time all carry the same
// timestamp. A test that needs a period passes its own: 1700000000020 after the default gives the
// 20.0 ms expected in the export test.
CanFrame frameOf(quint32 id, const QByteArray &data, bool extended = false, qint64 timeMs = 1700000000000)
{
    CanFrame frame;
    frame.id = id;
    frame.extended = extended;
    frame.data = data;
    frame.timestampMs = timeMs;
    return frame;
}

// The link id decides whether a monitor bound to a source card accepts the frames, and link id and
// stream id together keep rows of the same CAN id apart: a/3 and a/5 are two rows in the summary
// test.
DataSource canSourceOf(const QString &linkId, quint64 stream, const QString &endpoint = {})
{
    DataSource source;
    source.linkId = linkId;
    source.streamId = stream;
    source.endpoint = endpoint;
    source.isCan = true;
    return source;
}

// The texts of one column, top to bottom as the table shows them.
QStringList columnTexts(CanMonitorWidget *monitor, int column)
{
    QStringList texts;
    // Reads the proxy, so filter and sorting apply, and not the view, so a column hidden in the
    // table still gives its texts.
    const QAbstractItemModel *shown = monitor->proxyModel();
    for (int row = 0; row < shown->rowCount(); ++row)
        texts.append(shown->index(row, column).data().toString());
    return texts;
}

// Gives each id an entry on the same bus, so the channels of one card, or of two cards given the
// same bus name, hear each other.
QJsonArray channelEntries(const QString &bus, const QStringList &ids)
{
    QJsonArray entries;
    for (const QString &id : ids)
        entries.append(QJsonObject{{"id", id}, {"channel", bus}});
    return entries;
}

// A new name on each call keeps traffic of another test, or of a second run at the same time, off
// the bus.
QString uniqueMonitorBus()
{
    return QStringLiteral("monitor-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A running project with a shown monitor "mon" over the given cards.
class MonitorRun {
public:
    // Starts a project holding the given cards and, after them, the monitor, then shows the
    // surface so that row geometry, scrolling and mouse clicks work. The lookup by node id can
    // come back empty, so tests check monitor before they use it.
    explicit MonitorRun(const QJsonObject &monitorProperties, const QJsonArray &cards = {})
    {
        QJsonArray nodes = cards;
        nodes.append(widgetNode("mon", "CanMonitor", geometryOf(0, 0, 760, 420), {}, monitorProperties));
        run.start(projectOf(nodes, 800, 460));
        run.run.surface->resize(800, 460);
        run.run.surface->show();
        monitor = run.card<CanMonitorWidget>("mon");
    }

    // Hands a batch to the hub as a CAN link does.
    void deliver(const QList<CanFrame> &frames, const DataSource &source, bool sent = false, CanLink *link = nullptr)
    {
        // Emits the hub's signal directly, so a test can choose any link id and stream without
        // opening a link; link stays null unless the caller passes one. With sent set, the frames
        // show as 发 instead of 收 and get rows of their own in the summary.
        Q_EMIT run.hub()->canFrames(link, frames, sent, source);
    }

    CardRun run;
    // Points into the project that run holds, and must not be used after it.
    CanMonitorWidget *monitor = nullptr;
};

// Answers the next save dialog with the name; the dialog was asked with these texts.
struct SaveAnswer {
    // Set by the test before the export and handed back as the chosen path; an empty one stands
    // for a cancelled dialog. The other three fields are filled in when the dialog is asked for.
    QString answer;
    QString caption;
    QString proposed;
    QString filter;
};

// Swaps the application-wide save dialog function for one that answers at once, and puts the
// previous one back at the end of the scope. Without that the next test would write through a
// pointer to a dead SaveAnswer.
class SaveDialogScope {
public:
    explicit SaveDialogScope(SaveAnswer *answer) : m_previous(fileDialogs().saveFileName)
    {
        // The pointer is captured, not the value, so a test can change the answer between two
        // exports. The SaveAnswer must outlive this scope, which is why it is declared first where
        // both are used.
        fileDialogs().saveFileName = [answer](QWidget *, const QString &caption, const QString &proposed,
                                              const QString &filter) {
            answer->caption = caption;
            answer->proposed = proposed;
            answer->filter = filter;
            return answer->answer;
        };
    }
    ~SaveDialogScope() { fileDialogs().saveFileName = m_previous; }

private:
    // Taken from the field's own type, so it follows any change of the function's signature.
    decltype(FileDialogs::saveFileName) m_previous;
};

} // namespace

// Each slot builds its own monitor, so the tests share no widget state and can run alone or in any
// order. QTest pairs a slot with the one of the same name ending in _data and runs it once for
// each row that one adds. Tests of plain properties use designMonitor; those that need traffic,
// dialogs or notices use MonitorRun.
class TstCanMonitorWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsItsControlsInOrder();
    void rowLimitIsClamped_data();
    void rowLimitIsClamped();
    void signalsColumnAddsTwelfthColumn();
    void hiddenFilterBarDropsTypedFilter();
    void displayModeSetsColumnsSortingAndAutoScroll();
    void invalidQueryShowsErrorAndKeepsParsedTerms();
    void summaryRowsFollowIdentityOrder();
    void summaryKeepsMostRecentlyUpdatedRows();
    void trafficFromSecondCardShowsOneRowPerKey();
    void slcanTrafficReachesTheMonitor();
    void vcanTrafficFromCangenReachesTheMonitor();
    void pausedFramesReachOnlyTheCapture();
    void firstLinkClearsRowsAndLastLinkEndsCapture();
    void folderDialogChoosesTheCaptureFolder();
    void autoSaveWithoutFolderAsksAtAttach();
    void frozenLogKeepsRowsInViewWhileExportHoldsNewest();
    void exportWritesQuotedRowsAtomically_data();
    void exportWritesQuotedRowsAtomically();
    void exportNamesAndFailures();
    void recorderFailureSwitchesAutoSaveOff();
    void folderOpenerFailureIsNotified();
    void inspectingARowOpensThePacketPreview();
    void speaksEnglish();
};

// Checks the defaults of a monitor with no properties, then the limits of its boxes, the table,
// and the controls that appear with auto-save. The texts are the Chinese source texts;
// speaksEnglish checks their translations.
void TstCanMonitorWidget::buildsItsControlsInOrder()
{
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor();
    QVERIFY(monitor);
    auto *idFilter = control<LumoraQt::LineEdit>(monitor.get(), "canIdFilter");
    QVERIFY(idFilter);
    QCOMPARE(idFilter->placeholderText(), QStringLiteral("筛选 ID / 范围 / 名称，如 18FF, 100-1FF, Motor"));
    QVERIFY(idFilter->isClearButtonEnabled());
    auto *typeFilter = control<LumoraQt::ComboBox>(monitor.get(), "canTypeFilter");
    QStringList types;
    for (int i = 0; i < typeFilter->count(); ++i)
        types.append(typeFilter->itemText(i));
    QCOMPARE(types, QStringList({"全部类型", "Data", "RTR", "FD", "TP"}));
    auto *mode = control<LumoraQt::ComboBox>(monitor.get(), "canDisplayMode");
    QCOMPARE(mode->count(), 2);
    // The item data holds the mode's text as a fixed key. The displayMode property is matched
    // against it, so changing it would break the selection made from a saved project.
    QCOMPARE(mode->itemData(0).toString(), QStringLiteral("按 ID 汇总"));
    QCOMPARE(mode->itemData(1).toString(), QStringLiteral("滚动日志"));
    auto *maxRows = control<LumoraQt::SpinBox>(monitor.get(), "canMaxMessages");
    QCOMPARE(maxRows->minimum(), 1);
    QCOMPARE(maxRows->maximum(), 50000);
    QCOMPARE(maxRows->value(), 1000);
    QCOMPARE(maxRows->width(), 160);
    // With keyboard tracking on, typing 5000 would pass through 5, 50 and 500, and the limit of 5
    // would already have dropped rows from the model.
    QVERIFY(!maxRows->keyboardTracking());
    auto *rowsPerFile = control<LumoraQt::SpinBox>(monitor.get(), "canAutoSaveRows");
    QCOMPARE(rowsPerFile->maximum(), 1000000);
    // A node without the key takes it from maxMessages, as projects from before it do.
    QCOMPARE(rowsPerFile->value(), 1000);
    // Twice the upper limit, so the box must settle at 1000000 instead of keeping its old value or
    // taking the new one as it is.
    monitor->setProperties(QJsonObject{{"autoSaveRows", 2000000}});
    QCOMPARE(rowsPerFile->value(), 1000000);
    monitor->setProperties(QJsonObject{{"autoSaveRows", 100000}});
    QCOMPARE(rowsPerFile->value(), 100000);
    QVERIFY(control<QWidget>(monitor.get(), "canMonitorHelp"));

    auto *table = control<LumoraQt::TableView>(monitor.get(), "canMessages");
    QVERIFY(table->isSortingEnabled());
    // Column 2 holds the CAN id, the order a summary starts with.
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(monitor->proxyModel()->columnCount(), 11);
    // The model's limit and the box above must agree from the start, not only after the first
    // edit.
    QCOMPARE(monitor->liveModel()->maxRows(), 1000);
    // The sample texts set the widths, so the data column is wider than the number column.
    QVERIFY(table->columnWidth(6) > table->columnWidth(0));

    // Design face: nothing runs and the capture controls wait for auto-save.
    QVERIFY(!monitor->refreshTimerObject()->isActive());
    // Later tests wait 250 ms before they check that nothing changed; that spans at least two of
    // these intervals.
    QCOMPARE(monitor->refreshTimerObject()->interval(), 100);
    // Uses isHidden, not isVisible: this monitor is never shown, so isVisible would be false for
    // every control, while isHidden tells only whether the control itself was hidden.
    QVERIFY(control<QWidget>(monitor.get(), "canCaptureFolder")->isHidden());
    QVERIFY(rowsPerFile->parentWidget()->isHidden());
    QVERIFY(!control<QWidget>(monitor.get(), "inspectCanPacket")->isEnabled());
    QCOMPARE(control<QWidget>(monitor.get(), "canClear")->toolTip(), QStringLiteral("清空报文"));
    QCOMPARE(control<QWidget>(monitor.get(), "canExportCsv")->toolTip(), QStringLiteral("导出当前筛选后的报文 (CSV)"));

    auto *autoSave = control<LumoraQt::CheckBox>(monitor.get(), "canAutoSave");
    // In a running project this same step opens the folder dialog when no folder is set. Here it
    // may only reveal the capture controls.
    autoSave->setChecked(true);
    QVERIFY(!control<QWidget>(monitor.get(), "canCaptureFolder")->isHidden());
    QCOMPARE(control<QWidget>(monitor.get(), "canCaptureFolder")->toolTip(), QStringLiteral("选择 CAN 自动保存目录"));
    // Not attached: no dialog and no capture.
    QVERIFY(!monitor->openFolderDialog());
    QVERIFY(!monitor->captureRecorder()->active());

    auto *pause = control<QAbstractButton>(monitor.get(), "canPause");
    QCOMPARE(pause->toolTip(), QStringLiteral("暂停显示"));
    pause->click();
    QVERIFY(monitor->isPaused());
    QCOMPARE(pause->toolTip(), QStringLiteral("恢复显示"));
    pause->click();
    QVERIFY(!monitor->isPaused());
}

void TstCanMonitorWidget::rowLimitIsClamped_data()
{
    // The names and types here must match the QFETCH lines of the test, or the fetch fails at run
    // time.
    QTest::addColumn<int>("maxMessages");
    QTest::addColumn<int>("limit");
    // The limit is kept within 1 to 50000, so 0 and -5 both end at 1, 60000 ends at 50000, and
    // 1234 passes unchanged. A limit of 0 would leave a monitor that can show no frame.
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("inside") << 1234 << 1234;
    QTest::newRow("above the top") << 60000 << 50000;
}

void TstCanMonitorWidget::rowLimitIsClamped()
{
    QFETCH(int, maxMessages);
    QFETCH(int, limit);
    // Both the box and the model are compared, since a clamp in just one of them would show a
    // limit that is not the one in force.
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor({{"maxMessages", maxMessages}});
    QCOMPARE(control<LumoraQt::SpinBox>(monitor.get(), "canMaxMessages")->value(), limit);
    QCOMPARE(monitor->liveModel()->maxRows(), limit);
}

void TstCanMonitorWidget::signalsColumnAddsTwelfthColumn()
{
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor({{"showSignals", true}});
    QCOMPARE(monitor->proxyModel()->columnCount(), 12);
    QCOMPARE(monitor->proxyModel()->headerData(11, Qt::Horizontal).toString(), QStringLiteral("信号"));
    // The CSV header keeps its fixed English key while the table header is the display text 信号, so
    // exports read the same in either language.
    QVERIFY(monitor->liveModel()->csvHeaders().contains(QStringLiteral("signals")));
    // Switching the property off must take the column out of the table and the export again, not
    // just hide it.
    monitor->setProperties(QJsonObject{{"showSignals", false}});
    QCOMPARE(monitor->proxyModel()->columnCount(), 11);
    QVERIFY(!monitor->liveModel()->csvHeaders().contains(QStringLiteral("signals")));
}

// A filter left in force behind a hidden bar would hold rows back with nothing on screen to tell
// why, so hiding the bar has to empty both the controls and the proxy.
void TstCanMonitorWidget::hiddenFilterBarDropsTypedFilter()
{
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor();
    auto *idFilter = control<LumoraQt::LineEdit>(monitor.get(), "canIdFilter");
    auto *typeFilter = control<LumoraQt::ComboBox>(monitor.get(), "canTypeFilter");
    idFilter->setText(QStringLiteral("18FF"));
    // Index 2 is RTR in the list of types. Setting both filters first makes sure that each of them
    // is really cleared below.
    typeFilter->setCurrentIndex(2);
    QCOMPARE(monitor->proxyModel()->terms().size(), 1);
    QCOMPARE(monitor->proxyModel()->typeFilter(), 2);

    monitor->setProperties(QJsonObject{{"showFilter", false}});
    QVERIFY(idFilter->parentWidget()->isHidden());
    QCOMPARE(idFilter->text(), QString());
    QCOMPARE(typeFilter->currentIndex(), 0);
    QVERIFY(monitor->proxyModel()->terms().isEmpty());
    QCOMPARE(monitor->proxyModel()->typeFilter(), 0);

    monitor->setProperties(QJsonObject{{"showFilter", true}});
    QVERIFY(!idFilter->parentWidget()->isHidden());
}

void TstCanMonitorWidget::displayModeSetsColumnsSortingAndAutoScroll()
{
    // Auto-scroll starts off, so the change to following further down comes from the check box and
    // not from the default.
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor({{"autoScroll", false}});
    auto *table = control<LumoraQt::TableView>(monitor.get(), "canMessages");
    auto *mode = control<LumoraQt::ComboBox>(monitor.get(), "canDisplayMode");
    auto *autoScroll = control<LumoraQt::CheckBox>(monitor.get(), "canAutoScroll");
    QVERIFY(autoScroll->isHidden());
    QVERIFY(!autoScroll->isEnabled());

    mode->setCurrentIndex(1);
    QVERIFY(monitor->liveModel()->scrolling());
    // Columns 7 and 8 are the period and the count. They describe a series of frames, so they have
    // no place in the log, where a row stands for one frame; the data in column 6 stays.
    QVERIFY(table->isColumnHidden(7));
    QVERIFY(table->isColumnHidden(8));
    QVERIFY(!table->isColumnHidden(6));
    QVERIFY(!table->isSortingEnabled());
    // A sort column of -1 gives the proxy the order of the source model back, which in the log is
    // the order of arrival. A sort left over from the summary would mix old and new rows.
    QCOMPARE(monitor->proxyModel()->sortColumn(), -1);
    QVERIFY(!autoScroll->isHidden());
    QVERIFY(autoScroll->isEnabled());
    QVERIFY(!monitor->liveModel()->csvHeaders().contains(QStringLiteral("period_ms")));
    autoScroll->setChecked(true);
    // Following needs both the log view and the box: the summary hides and disables the box even
    // when it is checked.
    QVERIFY(monitor->isFollowing());

    // A model reset keeps the log view's hidden columns.
    monitor->clearRows();
    QVERIFY(table->isColumnHidden(7));

    mode->setCurrentIndex(0);
    QVERIFY(!monitor->liveModel()->scrolling());
    QVERIFY(!table->isColumnHidden(7));
    QVERIFY(!table->isColumnHidden(8));
    QVERIFY(table->isSortingEnabled());
    // Going back must restore the sort by id and not only permit sorting, since the log view had
    // set the column to -1.
    QCOMPARE(monitor->proxyModel()->sortColumn(), 2);
    QCOMPARE(monitor->proxyModel()->sortOrder(), Qt::AscendingOrder);
    QVERIFY(autoScroll->isHidden());
    QVERIFY(!autoScroll->isEnabled());

    // The property selects by the item's data; an unknown text leaves the box.
    monitor->setProperties(QJsonObject{{"displayMode", "滚动日志"}});
    QCOMPARE(mode->currentIndex(), 1);
    monitor->setProperties(QJsonObject{{"displayMode", "other"}});
    QCOMPARE(mode->currentIndex(), 1);
}

void TstCanMonitorWidget::invalidQueryShowsErrorAndKeepsParsedTerms()
{
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor();
    auto *idFilter = control<LumoraQt::LineEdit>(monitor.get(), "canIdFilter");
    // The middle range runs backwards, from 300 down to 200, which makes it the one bad term
    // between a valid range and a plain name.
    const QString query = QStringLiteral("100-1FF, 300-200, Motor");
    QString error;
    // The expected error and terms come from the parser itself, so the test checks that the widget
    // passes them on and does not depend on the wording.
    const QList<MonitorQuery::Term> parsed = MonitorQuery::parse(query, &error);
    QVERIFY(!error.isEmpty());

    idFilter->setText(query);
    QVERIFY(idFilter->isError());
    QCOMPARE(idFilter->toolTip(), error);
    QCOMPARE(monitor->proxyModel()->terms().size(), parsed.size());
    // The terms around the bad one stay usable: the first still has its id filter, and Motor still
    // stands at index 2, so the bad term keeps its place in the list.
    QVERIFY(monitor->proxyModel()->terms().at(0).filter.has_value());
    QCOMPARE(monitor->proxyModel()->terms().at(2).text, QStringLiteral("Motor"));

    // A valid text must clear the mark and the tooltip too, or the old error would stay on the
    // box.
    idFilter->setText(QStringLiteral("18FF"));
    QVERIFY(!idFilter->isError());
    QCOMPARE(idFilter->toolTip(), QString());
}

// Delivers seven kinds of row in an order unlike the expected one. The summary must sort them by
// id, then received before sent, plain before reassembled, then by link id and stream id, with the
// extended 0x100 after the standard one.
void TstCanMonitorWidget::summaryRowsFollowIdentityOrder()
{
    MonitorRun run({});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    const QByteArray data("\x01\x02", 2);
    CanFrame reassembled = frameOf(0x100, QByteArray(20, '\x11'));
    // A frame count makes this a reassembled message: it shows as TP (3) and gets a row apart from
    // the plain frame of the same id and source.
    reassembled.transportFrames = 3;
    // A wire frame of a transport carries the transport's sequence but no frame count: it is a
    // plain frame for the row key and for the order.
    CanFrame wire = frameOf(0x100, data);
    wire.transportSequence = 7;
    // Four batches give four rows, although all carry the id 0x100: they differ in source, in the
    // extended flag, in direction, or in being reassembled.
    run.deliver({frameOf(0x100, data)}, canSourceOf("b", 2));
    run.deliver({frameOf(0x100, data, true)}, canSourceOf("a", 3));
    run.deliver({frameOf(0x100, data)}, canSourceOf("a", 3), true);
    run.deliver({reassembled}, canSourceOf("a", 3));
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 4);
    // Rows arriving into a shown summary are inserted in their place.
    run.deliver({frameOf(0x100, data)}, canSourceOf("a", 5));
    // Both frames fall on one key, so this adds a single row with count 2. Together with a/5
    // before it and 0x0FF after it, the four rows become seven.
    run.deliver({frameOf(0x100, data), wire}, canSourceOf("a", 3));
    run.deliver({frameOf(0x0FF, data)}, canSourceOf("z", 9));
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 7);

    const auto described = [monitor] {
        QStringList rows;
        const QList<CanMonitorModel::Row> &modelRows = monitor->liveModel()->rows();
        for (int row = 0; row < monitor->proxyModel()->rowCount(); ++row) {
            const QModelIndex index = monitor->proxyModel()->index(row, 0);
            // Link id and stream id are read from the model's row, so the proxy row is mapped to
            // its source row first. Using the proxy's number directly would pick the wrong row as
            // soon as the two orders differ.
            const CanMonitorModel::Row &entry = modelRows.at(monitor->proxyModel()->mapToSource(index).row());
            rows.append(QStringLiteral("%1 %2 %3 %4/%5 ×%6")
                            .arg(monitor->proxyModel()->index(row, 2).data().toString(),
                                 monitor->proxyModel()->index(row, 3).data().toString(),
                                 monitor->proxyModel()->index(row, 4).data().toString(), entry.source.linkId)
                            .arg(entry.source.streamId)
                            .arg(monitor->proxyModel()->index(row, 8).data().toString()));
        }
        return rows;
    };
    const QStringList expected{
        "0x0FF 收 Data z/9 ×1",       "0x100 收 Data a/3 ×2", "0x100 收 Data a/5 ×1", "0x100 收 Data b/2 ×1",
        "0x100 收 TP (3) a/3 ×1",     "0x100 发 Data a/3 ×1", "0x00000100 收 Data a/3 ×1",
    };
    QCOMPARE(described(), expected);
    // The reassembled message's 20 bytes take three lines; the others one.
    auto *table = control<LumoraQt::TableView>(monitor, "canMessages");
    QTRY_VERIFY(table->rowHeight(4) > table->rowHeight(0));
    QCOMPARE(table->rowHeight(1), table->rowHeight(0));

    // Through the log view and back, the summary is rebuilt in the same order.
    auto *mode = control<LumoraQt::ComboBox>(monitor, "canDisplayMode");
    // The log view starts from the summary's rows, one a key, by recency.
    mode->setCurrentIndex(1);
    QCOMPARE(monitor->proxyModel()->rowCount(), 7);
    // 0x0FF came in the last batch, so by recency it is the last of the seven rows, though it is
    // the first one in the summary.
    QCOMPARE(monitor->proxyModel()->index(6, 2).data().toString(), QStringLiteral("0x0FF"));
    // Back in the summary, each key is one log row again (counts start anew) in identity order.
    mode->setCurrentIndex(0);
    QStringList recounted = expected;
    // The log took over one row for a/3, not two, so the rebuilt summary counts it once. The other
    // rows were at ×1 already.
    recounted.replaceInStrings(QStringLiteral("×2"), QStringLiteral("×1"));
    QCOMPARE(described(), recounted);
}

void TstCanMonitorWidget::summaryKeepsMostRecentlyUpdatedRows()
{
    MonitorRun run({{"maxMessages", 3}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    const DataSource source = canSourceOf("can", 1);
    run.deliver({frameOf(0x1, "a"), frameOf(0x2, "b"), frameOf(0x3, "c")}, source);
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 3);
    // The limit is 3. This batch updates 0x001 and adds 0x004, which makes four keys, and 0x002 is
    // now the one updated longest ago, so it goes. Dropping by age of the row would have removed
    // 0x001 instead. The counts 2, 1 and 1 show that 0x001 kept its row.
    run.deliver({frameOf(0x1, "d"), frameOf(0x4, "e")}, source);
    QTRY_COMPARE(columnTexts(monitor, 2), QStringList({"0x001", "0x003", "0x004"}));
    QCOMPARE(columnTexts(monitor, 8), QStringList({"2", "1", "1"}));
}

// Sends real frames from one card to another over the virtual bus. The monitor is bound to the
// receiving card, so a frame must cross the bus to be counted, and it must be counted once
// although both cards see it.
void TstCanMonitorWidget::trafficFromSecondCardShowsOneRowPerKey()
{
    const QString bus = uniqueMonitorBus();
    const QJsonObject channels{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channelEntries(bus, {"CAN0"})}};
    QJsonObject decoding = channels;
    // The definition goes to the receiving card alone. Speed is the unsigned byte at bit 0 with
    // factor 2 and offset 0, so its largest raw value 255 gives the 510 of the range.
    decoding.insert("canSignals", "0x100 Speed : 0|8@1+ (2,0) [0|510] \"km/h\"\n");
    MonitorRun run({{"sourceCardId", "rx"}, {"showSignals", true}},
                   QJsonArray{cardNode("rx", "CanConfigCard", decoding), cardNode("tx", "CanConfigCard", channels)});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *receiver = run.run.card<CanConfigCardWidget>("rx");
    auto *sender = run.run.card<CanConfigCardWidget>("tx");
    receiver->connectChannel(0);
    sender->connectChannel(0);
    // State 2 is the connected state. Both ends must reach it before the first send, because a
    // frame sent to a channel that is not open yet would be missing from the counts.
    QTRY_COMPARE_WITH_TIMEOUT(receiver->channelState(0), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sender->channelState(0), 2, 5000);

    for (int i = 0; i < 5; ++i) {
        QString error;
        // The route names the card tx, so the frames leave through the sender. Its payload counts
        // from 0 to 4, while 0x200 goes out only in the first three rounds; that gives the counts
        // 5 and 3 below.
        QVERIFY2(run.run.hub()->sendCanFrame(frameOf(0x100, QByteArray(1, char(i))), &error, DataRoute{"tx", {}}) == 1,
                 qPrintable(error));
        if (i < 3)
            QVERIFY(run.run.hub()->sendCanFrame(frameOf(0x200, "xy"), &error, DataRoute{"tx", {}}) == 1);
    }
    QTRY_COMPARE(columnTexts(monitor, 8), QStringList({"5", "3"}));
    QCOMPARE(columnTexts(monitor, 2), QStringList({"0x100", "0x200"}));
    // Only the receiving card's traffic: the sender's own frames are on another route.
    QCOMPARE(columnTexts(monitor, 3), QStringList({"收", "收"}));
    // The summary shows the latest payload of each id: 04 from the last round, and 78 79, the
    // character codes of x and y.
    QCOMPARE(columnTexts(monitor, 6), QStringList({"04", "78 79"}));
    // The receiving link's signals decode the latest frame in the twelfth column (by the next refresh).
    QTRY_COMPARE(columnTexts(monitor, 11), QStringList({"Speed=8 km/h", ""}));
}

// Runs the slcan path through a pair of linked serial devices: the peer writes to end B and the
// card opens end A. Without the tool that makes the pair the test is skipped, not failed.
void TstCanMonitorWidget::slcanTrafficReachesTheMonitor()
{
    SocatPair pair;
    QString reason;
    if (!pair.start(&reason))
        QSKIP(qPrintable(reason));
    SlcanPeer peer;
    QVERIFY(peer.start(pair.deviceB()));
    const QJsonArray entries{QJsonObject{{"id", "CAN0"}, {"channel", pair.deviceA()}}};
    MonitorRun run({{"sourceCardId", "can"}, {"displayMode", "滚动日志"}},
                   QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "slcan"}, {"canChannels", entries}})});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *card = run.run.card<CanConfigCardWidget>("can");
    card->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(0), 2, 5000);
    // In slcan a small t starts a standard frame with a three-digit id: 123, then the length 2,
    // then AA BB. A capital T has an eight-digit id: 18FF0001, length 3, then 01 02 03. The
    // carriage return ends the frame.
    peer.inject("t1232AABB\r");
    peer.inject("T18FF00013010203\r");
    QTRY_COMPARE_WITH_TIMEOUT(monitor->proxyModel()->rowCount(), 2, 5000);
    QCOMPARE(columnTexts(monitor, 2), QStringList({"0x123", "0x18FF0001"}));
    QCOMPARE(columnTexts(monitor, 6), QStringList({"AA BB", "01 02 03"}));
    // The channel column shows the configured id CAN0 and not the path of the device behind it.
    QCOMPARE(columnTexts(monitor, 10), QStringList({"CAN0", "CAN0"}));
}

// Needs an interface that is already up, named in TMSL_TEST_VCAN, and the cangen tool; the test is
// skipped if either is missing.
void TstCanMonitorWidget::vcanTrafficFromCangenReachesTheMonitor()
{
    const QString vcan = qEnvironmentVariable("TMSL_TEST_VCAN");
    if (vcan.isEmpty())
        QSKIP("no vcan interface on this machine (set TMSL_TEST_VCAN to one that is up)");
    const QString cangen = QStandardPaths::findExecutable(QStringLiteral("cangen"));
    if (cangen.isEmpty())
        QSKIP("cangen (can-utils) is not installed");
    const QJsonArray entries{QJsonObject{{"id", "CAN0"}, {"channel", vcan}}};
    // The log view gives one row a frame. In the summary two generated frames with the same id
    // would share a row, and the count of 20 would not be reached.
    MonitorRun run({{"sourceCardId", "can"}, {"displayMode", "滚动日志"}},
                   QJsonArray{cardNode("can", "CanConfigCard", {{"defaultAdapter", "SocketCAN"}, {"canChannels", entries}})});
    auto *card = run.run.card<CanConfigCardWidget>("can");
    card->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(0), 2, 5000);
    // Sends 20 frames with a gap of 1 ms. The call returns when cangen has ended, and an exit code
    // other than 0 fails the test at once instead of after the wait for the rows.
    QVERIFY(QProcess::execute(cangen, {vcan, QStringLiteral("-n"), QStringLiteral("20"), QStringLiteral("-g"),
                                       QStringLiteral("1")}) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(run.monitor->proxyModel()->rowCount(), 20, 5000);
}

// Sends fifteen numbered frames in three lots: 1 to 5 shown, 6 to 12 while paused, and 13 to 15
// behind a filter that none of them should pass. The table must leave out the last two lots, and
// the capture must hold all fifteen in order.
void TstCanMonitorWidget::pausedFramesReachOnlyTheCapture()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Spaces around the folder must be trimmed, or the capture would go to a different path than
    // the one compared below.
    const QString padded = QStringLiteral("  ") + folder.path() + QStringLiteral(" ");
    MonitorRun run(QJsonObject{{"autoSave", true}, {"autoSaveDirectory", padded}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    QCOMPARE(monitor->recordingDirectory(), folder.path());
    QVERIFY(monitor->captureRecorder()->active());
    const DataSource source = canSourceOf("can", 1);
    run.deliver(numberedCaptureFrames(1, 5), source);
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 5);

    control<QAbstractButton>(monitor, "canPause")->click();
    run.deliver(numberedCaptureFrames(6, 7), source);
    // There is no event to wait for when nothing should happen, so the test lets a few refreshes
    // pass and then checks that the count is unchanged.
    QTest::qWait(250);
    QCOMPARE(monitor->proxyModel()->rowCount(), 5);
    // Resuming never shows the frames of the paused time.
    control<QAbstractButton>(monitor, "canPause")->click();
    QTest::qWait(250);
    QCOMPARE(monitor->proxyModel()->rowCount(), 5);
    // Nor does a filter keep frames from the capture.
    control<LumoraQt::LineEdit>(monitor, "canIdFilter")->setText(QStringLiteral("7FF"));
    run.deliver(numberedCaptureFrames(13, 3), source);

    // The spy is set up before the capture stops, or a signal sent during the stop would be
    // missed.
    QSignalSpy finished(monitor->captureRecorder(), &CanRecorder::finished);
    control<LumoraQt::CheckBox>(monitor, "canAutoSave")->setChecked(false);
    QVERIFY(!monitor->captureRecorder()->active());
    // The recorder turns inactive at once, but the file is complete only with finished. If the
    // signal came before the wait began, the wait runs out and the count of the spy decides.
    QVERIFY(finished.wait(5000) || finished.count() == 1);
    const QMap<QString, QList<CapturePart>> captures = readCaptures(folder.path());
    QCOMPARE(captures.size(), 1);
    const QList<CapturePart> &parts = captures.first();
    QCOMPARE(rowCount(parts), 15);
    // Frame n stands in row n - 1. All fifteen are looked up in the first part, since the default
    // of 1000 rows a file leaves no reason to start a second.
    for (int n = 1; n <= 15; ++n)
        QVERIFY2(rowHoldsFrame(parts.first().rows.at(n - 1), quint64(n)), qPrintable(QString::number(n)));
}

// Follows the links of a card with two channels. The first link to connect clears the table, a
// second one changes nothing, the capture ends only when the last link is gone, and connecting
// again starts a new capture.
void TstCanMonitorWidget::firstLinkClearsRowsAndLastLinkEndsCapture()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString bus = uniqueMonitorBus();
    MonitorRun run({{"sourceCardId", "rx"}, {"autoSave", true}, {"autoSaveDirectory", folder.path()}},
                   QJsonArray{cardNode("rx", "CanConfigCard",
                                       {{"defaultAdapter", "虚拟 CAN"}, {"canChannels", channelEntries(bus, {"CAN0", "CAN1"})}})});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *card = run.run.card<CanConfigCardWidget>("rx");
    CanRecorder *recorder = monitor->captureRecorder();
    // The link id is that of the source card, so these frames pass the monitor's route without a
    // link being open; those of other, sent below, do not.
    const DataSource source = canSourceOf("rx", 77);
    run.deliver({frameOf(0x10, "a")}, source);
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 1);
    // Frames of other routes stay out.
    run.deliver({frameOf(0x11, "b")}, canSourceOf("other", 78));

    card->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(0), 2, 5000);
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 0);
    QVERIFY(recorder->active());
    // The name is the capture's identity in this test: the same name means the capture went on,
    // another name means a new one was started.
    const QString firstCapture = recorder->writer()->captureName();

    run.deliver({frameOf(0x12, "c")}, source);
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 1);
    card->connectChannel(1);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(1), 2, 5000);
    // Gives a wrong clear or a new capture the time to show before the row and the name are
    // compared.
    QTest::qWait(250);
    QCOMPARE(monitor->proxyModel()->rowCount(), 1);
    QCOMPARE(recorder->writer()->captureName(), firstCapture);

    // Channel 1 is still connected, so the capture must survive this and end only with the next
    // disconnect.
    card->disconnectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(0), 0, 5000);
    QVERIFY(recorder->active());
    card->disconnectChannel(1);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(1), 0, 5000);
    QTRY_VERIFY(!recorder->active());

    card->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(card->channelState(0), 2, 5000);
    QTRY_VERIFY(recorder->active());
    QVERIFY(recorder->writer()->captureName() != firstCapture);
}

// Goes through the ways a capture folder is chosen: the check box, the folder menu and a direct
// call. The dialog does not block, so the test can fetch it and answer it in the same function.
void TstCanMonitorWidget::folderDialogChoosesTheCaptureFolder()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    MonitorRun run({});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *autoSave = control<LumoraQt::CheckBox>(monitor, "canAutoSave");
    QVERIFY(!monitor->openFolderDialog());

    // Switching auto-save on without a folder asks for one; cancelling switches it off again.
    autoSave->setChecked(true);
    // A QPointer turns null when the dialog is deleted, which is how the test sees that it is
    // gone.
    QPointer<QFileDialog> dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择 CAN 自动保存目录"));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    QVERIFY(!autoSave->isChecked());
    QVERIFY(!monitor->openFolderDialog());
    // After a reject the deletion may need a turn of the event loop, so it is waited for;
    // openFolderDialog must give null before that.
    QTRY_VERIFY(!dialog);
    QVERIFY(!monitor->captureRecorder()->active());

    // Choosing a folder starts a capture there.
    autoSave->setChecked(true);
    dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    dialog->setDirectory(first.path());
    // QFileDialog makes done protected, while it is public in QDialog. The call through the base
    // class is allowed and, being virtual, still runs the file dialog's own version, which reports
    // the chosen folder.
    static_cast<QDialog *>(dialog.data())->done(QDialog::Accepted);
    QCOMPARE(monitor->captureFolder(), first.path());
    QVERIFY(autoSave->isChecked());
    QVERIFY(monitor->captureRecorder()->active());
    QCOMPARE(monitor->captureRecorder()->writer()->directory(), first.path());
    // Once a folder is set, its path takes the place of the general hint in the tooltip.
    QCOMPARE(control<QWidget>(monitor, "canCaptureFolder")->toolTip(), first.path());
    const QString capture = monitor->captureRecorder()->writer()->captureName();

    // The folder menu changes it: the same folder keeps the capture, another starts a new one.
    control<QAbstractButton>(monitor, "canCaptureFolder")->click();
    auto *menu = monitor->findChild<LumoraQt::RoundMenu *>(QStringLiteral("canCaptureFolderMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->menuActions().size(), 2);
    QCOMPARE(menu->menuActions().at(0)->text(), QStringLiteral("打开保存目录"));
    QVERIFY(menu->menuActions().at(0)->isEnabled());
    QCOMPARE(menu->menuActions().at(1)->text(), QStringLiteral("更换保存目录…"));
    menu->menuActions().at(1)->trigger();
    menu->close();
    dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    dialog->setDirectory(first.path());
    static_cast<QDialog *>(dialog.data())->done(QDialog::Accepted);
    // Confirming the folder in use must not cut the running capture in two, so the name stays.
    QCOMPARE(monitor->captureRecorder()->writer()->captureName(), capture);

    monitor->chooseRecordingDirectory(true);
    dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    // One dialog at a time.
    monitor->chooseRecordingDirectory(true);
    QCOMPARE(monitor->openFolderDialog(), dialog.data());
    dialog->setDirectory(second.path());
    static_cast<QDialog *>(dialog.data())->done(QDialog::Accepted);
    QCOMPARE(monitor->captureFolder(), second.path());
    QVERIFY(monitor->captureRecorder()->writer()->captureName() != capture);
    QCOMPARE(monitor->captureRecorder()->writer()->directory(), second.path());

    // A new number of rows a file starts a new capture.
    const QString secondCapture = monitor->captureRecorder()->writer()->captureName();
    // A value set from code takes effect at once; the box holds back only what is still being
    // typed. The rows a file is fixed for a running capture, so a change needs a new one.
    control<LumoraQt::SpinBox>(monitor, "canAutoSaveRows")->setValue(500);
    QVERIFY(monitor->captureRecorder()->writer()->captureName() != secondCapture);
    QCOMPARE(monitor->captureRecorder()->writer()->rowsPerFile(), 500);

    // Detaching closes an open dialog and ends the capture.
    monitor->chooseRecordingDirectory(true);
    dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    // The dialog must be gone when detach returns, with no turn of the event loop as after a
    // reject: left open, it could still be answered for a monitor that has no project any more.
    monitor->detach();
    QVERIFY(!dialog);
    QVERIFY(!monitor->captureRecorder()->active());
    QVERIFY(!monitor->refreshTimerObject()->isActive());
}

// A project saved with auto-save on but no folder has to ask when it starts. Nothing is recorded
// until the dialog is answered, and a cancel switches auto-save off without a notice, since it is
// a choice and not a failure.
void TstCanMonitorWidget::autoSaveWithoutFolderAsksAtAttach()
{
    MonitorRun run({{"autoSave", true}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    QPointer<QFileDialog> dialog = monitor->openFolderDialog();
    QVERIFY(dialog);
    QVERIFY(!monitor->captureRecorder()->active());
    dialog->reject();
    QVERIFY(!control<LumoraQt::CheckBox>(monitor, "canAutoSave")->isChecked());
    QVERIFY(run.run.notices.isEmpty());
}

// Keeps the log at 40 frames and half of them filtered out, then follows one reader from the live
// end, to a scrolled position, to a frozen table and back. The table may stand still, but the live
// model and the export must go on with the newest frames.
void TstCanMonitorWidget::frozenLogKeepsRowsInViewWhileExportHoldsNewest()
{
    MonitorRun run({{"displayMode", "滚动日志"}, {"maxMessages", 40}, {"autoScroll", true}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *table = control<LumoraQt::TableView>(monitor, "canMessages");
    QScrollBar *scrollBar = table->verticalScrollBar();
    // Frames of two identifiers alternate; the filter shows one of them.
    control<LumoraQt::LineEdit>(monitor, "canIdFilter")->setText(QStringLiteral("100"));
    const DataSource source = canSourceOf("can", 1);
    // Counts the frames delivered so far. It equals the sequence number of the newest one, so
    // expected rows can be worked out from it.
    quint64 sent = 0;
    const auto stream = [&](int count) {
        QList<CanFrame> frames;
        for (int i = 0; i < count; ++i) {
            ++sent;
            // Odd numbers get 0x100 and pass the filter, even ones get 0x200 and do not. The rows
            // shown therefore have odd sequence numbers.
            frames.append(frameOf(sent % 2 ? 0x100 : 0x200, QByteArray(8, char(sent))));
        }
        run.deliver(frames, source);
    };
    const auto topSequence = [&] {
        // Takes the row at the upper edge of the viewport, and an empty text if there is none. Its
        // sequence number names the frame itself, where a row number would shift as old rows are
        // dropped.
        const int top = table->rowAt(0);
        return top < 0 ? QString() : monitor->proxyModel()->index(top, 0).data().toString();
    };

    // Following: the newest row stays in view.
    stream(40);
    // Of the 40 frames kept, the 20 odd ones are shown.
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 20);
    QTRY_VERIFY(scrollBar->maximum() > 0);
    QTRY_COMPARE(scrollBar->value(), scrollBar->maximum());
    stream(10);
    // After 50 frames the newest with 0x100 is 49; frame 50 is kept too but filtered out.
    QTRY_COMPARE(columnTexts(monitor, 0).constLast(), QStringLiteral("49"));
    QTRY_COMPARE(scrollBar->value(), scrollBar->maximum());
    QVERIFY(monitor->isFollowing());

    // Reading: scrolled up, the top row keeps its place while rows arrive behind it.
    scrollBar->setValue(scrollBar->maximum() / 2);
    QVERIFY(!monitor->isFollowing());
    QTest::qWait(50);
    const QString reading = topSequence();
    QVERIFY(!reading.isEmpty());
    // Frames 51 and 52 push 11 and 12 out of the 40 kept. Row 11 was above the one being read, so
    // the view has to move its scroll position to hold the same frame at the top.
    stream(2);
    QTRY_COMPARE(columnTexts(monitor, 0).constLast(), QStringLiteral("51"));
    QCOMPARE(topSequence(), reading);
    QVERIFY(!monitor->frozenView());

    // The read row would be dropped: the table freezes while the live model goes on.
    stream(40);
    // With 92 frames sent the model keeps 53 to 92, so every row on screen before is gone from it.
    // Only a frozen copy can still show the row being read.
    QTRY_VERIFY(monitor->frozenView());
    const QStringList frozenRows = columnTexts(monitor, 0);
    QCOMPARE(topSequence(), reading);
    stream(30);
    // The live model must have taken in all 122 frames before the frozen rows are compared, or the
    // comparison would prove nothing.
    QTRY_COMPARE(monitor->liveModel()->lastSequence(), sent);
    QTest::qWait(250);
    QCOMPARE(columnTexts(monitor, 0), frozenRows);

    // The export holds the newest retained rows that pass the filter.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("frozen.csv"));
    QString error;
    QVERIFY2(monitor->saveCsv(path, &error), qPrintable(error));
    // Lines end in CR LF: the split takes the LF and the loop chops the CR. It starts at 1 to pass
    // over the header, and the empty piece after the last line adds no row.
    const QList<QByteArray> lines = fileBytes(path).split('\n');
    QStringList exported;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        bool wellFormed = true;
        const QStringList fields = splitQuotedLine(lines.at(i).chopped(lines.at(i).endsWith('\r') ? 1 : 0), &wellFormed);
        if (!fields.isEmpty())
            exported.append(fields.at(0));
    }
    QStringList newest;
    // Of 122 frames the last 40 are 83 to 122, and the odd ones among them, 83 to 121, make the 20
    // rows expected. The export must hold these and not the older rows the frozen table shows.
    for (quint64 n = sent - 39; n <= sent; ++n) {
        if (n % 2)
            newest.append(QString::number(n));
    }
    QCOMPARE(exported, newest);

    // Scrolling to the bottom with auto-scroll on returns to the live rows.
    scrollBar->setValue(scrollBar->maximum());
    QTRY_VERIFY(!monitor->frozenView());
    QTRY_COMPARE(columnTexts(monitor, 0), newest);
}

void TstCanMonitorWidget::exportWritesQuotedRowsAtomically_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("row");
    // The times are formatted by the function canCsvTime, so the expected bytes do not fix a
    // format here. The second time is 20 ms after the first.
    const QByteArray time = canCsvTime(1700000000000).toUtf8();
    const QByteArray later = canCsvTime(1700000000020).toUtf8();
    // The two frames share one key, so the summary writes one row with the values of the second:
    // sequence 2, a period of 20.0 and a count of 2.
    QTest::newRow("summary") << QJsonObject{}
                             << QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\","
                                           "\"period_ms\",\"count\",\"name\",\"timestamp_ms\",\"connection_id\","
                                           "\"channel\"\r\n")
                             << "\"2\",\"" + later + "\",\"0x123\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"20.0\",\"2\","
                                    "\"\",\"1700000000020\",\"=cmd|' /C calc'!A0\",\"\"\r\n";
    // The log writes both frames, each with its own sequence and time, and leaves out the period
    // and count columns, as the table does.
    QTest::newRow("log") << QJsonObject{{"displayMode", "滚动日志"}}
                         << QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\","
                                       "\"name\",\"timestamp_ms\",\"connection_id\",\"channel\"\r\n")
                         << "\"1\",\"" + time + "\",\"0x123\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"\",\"1700000000000\","
                                "\"=cmd|' /C calc'!A0\",\"\"\r\n\"2\",\""
                + later
                + "\",\"0x123\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"\",\"1700000000020\",\"=cmd|' /C calc'!A0\",\"\"\r\n";
    // The signals column stands after the name. Its cell is empty here because no signals are
    // defined for the source.
    QTest::newRow("signals") << QJsonObject{{"showSignals", true}}
                             << QByteArray("\"sequence\",\"time\",\"id\",\"direction\",\"type\",\"length\",\"data\","
                                           "\"period_ms\",\"count\",\"name\",\"signals\",\"timestamp_ms\","
                                           "\"connection_id\",\"channel\"\r\n")
                             << "\"2\",\"" + later + "\",\"0x123\",\"RX\",\"Data\",\"3\",\"01 02 03\",\"20.0\",\"2\","
                                    "\"\",\"\",\"1700000000020\",\"=cmd|' /C calc'!A0\",\"\"\r\n";
}

void TstCanMonitorWidget::exportWritesQuotedRowsAtomically()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);
    MonitorRun run(properties);
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY(monitor->saveCsv(path, &error));
    // An empty monitor still writes the byte order mark and the header. The mark EF BB BF tells
    // spreadsheet programs that the text is UTF-8.
    QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF") + header);

    // A link id that reads as a formula is written as it is; queued frames are included.
    const DataSource source = canSourceOf(QStringLiteral("=cmd|' /C calc'!A0"), 4);
    // No event loop runs between this and the save, so no refresh has moved the frames into the
    // table yet. The save must take them in first, or the file would hold the header alone.
    run.deliver({frameOf(0x123, "\x01\x02\x03"), frameOf(0x123, "\x01\x02\x03", false, 1700000000020)}, source);
    QVERIFY2(monitor->saveCsv(path, &error), qPrintable(error));
    QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF") + header + row);
}

// Uses one monitor for a chain of exports, so the notices add up: none after the good ones, one
// after the first failure, and still one at the end.
void TstCanMonitorWidget::exportNamesAndFailures()
{
    MonitorRun run({});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    QTemporaryDir folder;
    SaveAnswer answer;
    SaveDialogScope dialogs(&answer);

    // A name without a suffix gets .csv added. The next case, upper.CSV, already has it in
    // capitals and must not become upper.CSV.csv.
    answer.answer = folder.filePath(QStringLiteral("plain"));
    control<QAbstractButton>(monitor, "canExportCsv")->click();
    QCOMPARE(answer.caption, QStringLiteral("导出报文"));
    QCOMPARE(answer.proposed, QStringLiteral("can-messages.csv"));
    QCOMPARE(answer.filter, QStringLiteral("CSV文件 (*.csv)"));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("plain.csv"))));

    answer.answer = folder.filePath(QStringLiteral("upper.CSV"));
    monitor->chooseExportFile();
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("upper.CSV"))));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("upper.CSV.csv"))));
    QVERIFY(run.run.notices.isEmpty());

    // A folder in the way: the notice, and no file.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken.csv")));
    // A folder already has this name, so the file cannot be written. This works as a failure for
    // any user, where a folder without write permission would not stop root.
    answer.answer = folder.filePath(QStringLiteral("taken.csv"));
    monitor->chooseExportFile();
    QCOMPARE(run.run.notices.size(), 1);
    QCOMPARE(run.run.notices[0].title, QStringLiteral("保存失败"));
    QVERIFY(!run.run.notices[0].text.isEmpty());
    QCOMPARE(run.run.notices[0].level, QStringLiteral("错误"));
    QCOMPARE(run.run.notices[0].durationMs, 2000);
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken.csv"))).isDir());

    // The table's menu clears and exports too.
    run.deliver({frameOf(0x5, "x")}, canSourceOf("can", 1));
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 1);
    auto *table = control<LumoraQt::TableView>(monitor, "canMessages");
    // Emits the signal a right click would cause, so the menu opens without depending on the
    // window system.
    Q_EMIT table->customContextMenuRequested(QPoint(5, 5));
    auto *menu = monitor->findChild<LumoraQt::RoundMenu *>(QStringLiteral("canMessagesMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->menuActions().size(), 2);
    QCOMPARE(menu->menuActions().at(0)->text(), QStringLiteral("清空"));
    QCOMPARE(menu->menuActions().at(1)->text(), QStringLiteral("导出报文"));
    answer.answer = folder.filePath(QStringLiteral("menu.csv"));
    // The export is triggered before the clear, which would leave it no row to write. The id 0x005
    // in the file shows that the menu exports the rows of the table.
    menu->menuActions().at(1)->trigger();
    QVERIFY(fileBytes(folder.filePath(QStringLiteral("menu.csv"))).contains("\"0x005\""));
    menu->menuActions().at(0)->trigger();
    QCOMPARE(monitor->proxyModel()->rowCount(), 0);
    menu->close();

    // A cancelled dialog writes nothing.
    answer.answer.clear();
    // An empty answer means a cancel. The one notice counted here is still that of the folder in
    // the way.
    monitor->chooseExportFile();
    QCOMPARE(run.run.notices.size(), 1);

    // Detached, a failure is not notified.
    answer.answer = folder.filePath(QStringLiteral("taken.csv"));
    // The path would fail as before, so the unchanged count shows that a detached monitor keeps
    // quiet and not that the export went through.
    monitor->detach();
    monitor->chooseExportFile();
    QCOMPARE(run.run.notices.size(), 1);
}

void TstCanMonitorWidget::recorderFailureSwitchesAutoSaveOff()
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is a regular file, so no folder can be made below it and the
    // recorder cannot write there.
    const QString below = folder.filePath(QStringLiteral("blocker/captures"));
    MonitorRun run({{"autoSave", true}, {"autoSaveDirectory", below}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    // The failure is not known yet when the capture starts; it comes with the writing and switches
    // auto-save off later, which is why the check box is waited for.
    QVERIFY(monitor->captureRecorder()->active());
    run.deliver(numberedCaptureFrames(1, 4), canSourceOf("can", 1));
    QTRY_VERIFY_WITH_TIMEOUT(!control<LumoraQt::CheckBox>(monitor, "canAutoSave")->isChecked(), 5000);
    QVERIFY(!monitor->captureRecorder()->active());
    QCOMPARE(run.run.notices.size(), 1);
    QCOMPARE(run.run.notices[0].title, QStringLiteral("CAN 自动保存已停止"));
    // Only the end of the text is compared, as the front carries the reason. It must name all 4
    // frames delivered, since none of them reached a file.
    QVERIFY2(run.run.notices[0].text.endsWith(QStringLiteral("；4 帧未确认保存")), qPrintable(run.run.notices[0].text));
    QCOMPARE(run.run.notices[0].level, QStringLiteral("错误"));
    // This notice stays three times as long as the 2000 ms of a failed export: recording stops
    // without the user having done anything.
    QCOMPARE(run.run.notices[0].durationMs, 6000);
    // The display goes on.
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 4);
}

void TstCanMonitorWidget::folderOpenerFailureIsNotified()
{
    QTemporaryDir folder;
    MonitorRun run({{"autoSave", true}, {"autoSaveDirectory", folder.path()}});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    control<QAbstractButton>(monitor, "canCaptureFolder")->click();
    auto *menu = monitor->findChild<LumoraQt::RoundMenu *>(QStringLiteral("canCaptureFolderMenu"));
    QVERIFY(menu);
    // Action 0 opens the folder. When that fails, the notice gives the path as its text, so the
    // user can still go there by hand.
    menu->menuActions().at(0)->trigger();
    menu->close();
    QCOMPARE(run.run.notices.size(), 1);
    QCOMPARE(run.run.notices[0].title, QStringLiteral("无法打开保存目录"));
    QCOMPARE(run.run.notices[0].text, folder.path());
    QCOMPARE(run.run.notices[0].durationMs, 2000);
}

// Opens the preview in two ways, by the button for the current row and by a double click, and
// tells the two apart by the id in the dialog.
void TstCanMonitorWidget::inspectingARowOpensThePacketPreview()
{
    MonitorRun run({});
    CanMonitorWidget *monitor = run.monitor;
    QVERIFY(monitor);
    auto *table = control<LumoraQt::TableView>(monitor, "canMessages");
    auto *inspect = control<QAbstractButton>(monitor, "inspectCanPacket");
    run.deliver({frameOf(0x123, "\x10\x20"), frameOf(0x321, "\x01")}, canSourceOf("can", 1));
    QTRY_COMPARE(monitor->proxyModel()->rowCount(), 2);
    // Rows alone do not enable the button; there must be a current row to inspect.
    QVERIFY(!inspect->isEnabled());
    // Searches again on each call, from the monitor's window down, so the count follows dialogs as
    // they open and are deleted.
    const auto previews = [monitor] {
        return visibleWindow(monitor)->findChildren<AppDialog *>(QStringLiteral("canPacketPreview"));
    };
    const auto titleOf = [](AppDialog *dialog) {
        QStringList found;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            found.append(label->text());
        return found.join(u'|');
    };

    // Row 1 is 0x321 in id order. The column is of no importance; any cell of a row makes it
    // current.
    table->setCurrentIndex(monitor->proxyModel()->index(1, 3));
    QVERIFY(inspect->isEnabled());
    inspect->click();
    QTRY_COMPARE(previews().size(), 1);
    QVERIFY2(titleOf(previews().constLast()).contains(QStringLiteral("CAN 报文试解析 · 0x321")),
             qPrintable(titleOf(previews().constLast())));

    // Deletes the dialog at once, so the next count of 1 can only be a new dialog.
    qDeleteAll(previews());

    // A double click inspects the clicked row.
    const QRect cell = table->visualRect(monitor->proxyModel()->index(0, 2));
    // The row 0x321 is still current from the step before. The preview must show 0x123, the row
    // under the mouse, and not the one the button would have taken.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(previews().size(), 1);
    QVERIFY(titleOf(previews().constLast()).contains(QStringLiteral("CAN 报文试解析 · 0x123")));
    qDeleteAll(previews());

    // A clear leaves nothing to inspect.
    monitor->clearRows();
    QVERIFY(!inspect->isEnabled());
}

void TstCanMonitorWidget::speaksEnglish()
{
    // Set before the monitor is built, so its controls are made with English texts. Being declared
    // first, it also outlives the monitor.
    LanguageScope english(kLanguageEnglish.toString());
    // With auto-save on but no folder set, the tooltip below is the general hint and not a path.
    const std::unique_ptr<CanMonitorWidget> monitor = designMonitor({{"autoSave", true}});
    QCOMPARE(control<LumoraQt::LineEdit>(monitor.get(), "canIdFilter")->placeholderText(),
             QStringLiteral("Filter by ID, range, or name, e.g. 18FF, 100-1FF, Motor"));
    QCOMPARE(control<LumoraQt::ComboBox>(monitor.get(), "canTypeFilter")->itemText(0), QStringLiteral("All types"));
    QCOMPARE(control<QWidget>(monitor.get(), "canPause")->toolTip(), QStringLiteral("Pause display"));
    QCOMPARE(control<QWidget>(monitor.get(), "canClear")->toolTip(), QStringLiteral("Clear frames"));
    QCOMPARE(control<QWidget>(monitor.get(), "inspectCanPacket")->toolTip(), QStringLiteral("Inspect selected"));
    QCOMPARE(control<QWidget>(monitor.get(), "canExportCsv")->toolTip(),
             QStringLiteral("Export retained, filtered messages (CSV)"));
    QCOMPARE(control<QWidget>(monitor.get(), "canCaptureFolder")->toolTip(), QStringLiteral("Choose CAN recording directory"));
    QCOMPARE(control<QAbstractButton>(monitor.get(), "canAutoSave")->text(), QStringLiteral("Auto-save"));
}

// Registers the class under its own name, the first argument that selects it on the command line,
// and has a QApplication made for it, which widgets need. The moc file is included here because
// the class with Q_OBJECT is declared in this source file and not in a header.
TMSL_TEST_MAIN(TstCanMonitorWidget)
#include "tst_can_monitor_widget.moc"
