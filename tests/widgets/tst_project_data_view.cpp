// The project data monitor window: rows and their sources, coalesced refreshes, filters, details,
// quality colours, its life beside its host and its ProjectData, and the parameter dialog.
#include "widgets/project_data_view.h"

#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "core/text/translation.h"
#include "kit/theme.h"
#include "runtime/project_data.h"
#include "tests/widgets/widget_harness.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/zone_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A text that doesn't parse gives an empty object, so a typing error in a test's JSON looks like a
// project without points.
QJsonObject logicOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A parameter, a calculated point and a device point in two groups, one ungrouped device point.
QJsonObject plantLogic()
{
    return logicOf(R"({"points": [
        {"name": "setpoint", "initialValue": 20.5, "unit": "kPa", "group": "泵站"},
        {"name": "double", "expression": "T[\u0022setpoint\u0022] * 2", "group": "阀门"},
        {"name": "temp", "unit": "°C", "binding": {"parseMode": "键值匹配", "key": "temp"}},
        {"name": "Flow", "unit": "m3/h", "group": " 泵站 ", "binding": {"parseMode": "键值匹配", "key": "flow"}}
    ]})");
}

// Without a stream number each call takes a new stream. Two calls with the same link and endpoint
// are therefore two different streams; a test that wants to go on with the same source keeps the
// returned value.
DataSource dataSourceOf(const QString &link, const QString &endpoint, quint64 stream = 0)
{
    DataSource source;
    source.linkId = link;
    source.endpoint = endpoint;
    source.streamId = stream ? stream : nextDataStream();
    return source;
}

// The open monitor windows (not yet deleted).
QList<QWidget *> monitors()
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed window stays among the top-level widgets until it is deleted, so the visibility
        // decides whether it counts as open.
        if (widget->objectName() == QLatin1String("projectDataMonitor") && widget->isVisible())
            found.append(widget);
    }
    return found;
}

void deleteClosedWindows()
{
    // processEvents() alone does not carry out deferred deletions, so they are sent explicitly.
    // Without this step a QPointer to a closed window would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QTableWidget *readings(QWidget *window)
{
    return window->findChild<QTableWidget *>(QStringLiteral("projectDataReadings"));
}

// Finds the first row with exactly this name, hidden or not, and gives -1 if there is none. With
// repeated names the later rows are out of its reach.
int rowOf(QTableWidget *table, const QString &name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == name)
            return row;
    }
    return -1;
}

QString readingCell(QWidget *window, const QString &name, int column)
{
    QTableWidget *table = readings(window);
    const int row = rowOf(table, name);
    // A missing row comes back as a text such as "<no row temp>", so the failed comparison names
    // the point.
    return row < 0 ? QStringLiteral("<no row %1>").arg(name) : table->item(row, column)->text();
}

// Names of the rows the filters leave, in table order.
QStringList shownNames(QWidget *window)
{
    QTableWidget *table = readings(window);
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            names.append(table->item(row, 0)->text());
    }
    return names;
}

// The data configured from logic and evaluated once, so parameters and calculated points publish.
std::unique_ptr<ProjectData> dataOf(const QJsonObject &logic)
{
    auto data = std::make_unique<ProjectData>();
    data->configure(logic, QString());
    data->evaluate();
    return data;
}

// The function under test returns nothing, so the window is looked up afterwards. This fits tests
// with one open monitor at a time; the result is null if none is visible.
QWidget *openMonitor(const QJsonObject &logic, ProjectData *data, QWidget *parent = nullptr)
{
    openProjectDataMonitor(logic, data, parent);
    const QList<QWidget *> open = monitors();
    return open.isEmpty() ? nullptr : open.last();
}

QStringList comboTexts(QWidget *widget)
{
    auto *combo = qobject_cast<LumoraQt::ComboBox *>(widget);
    QStringList texts;
    // If the widget is no kit combo box, the loop ends at once and the list is empty.
    for (int i = 0; combo && i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The checks return from this helper only. The failure is recorded, but the calling test goes on
// with the old selection.
void setComboText(QWidget *widget, const QString &text)
{
    auto *combo = qobject_cast<LumoraQt::ComboBox *>(widget);
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

// The label under the table.
QLabel *problemLabel(QWidget *window)
{
    // Only direct children are searched, which leaves out captions nested deeper. A second caption
    // placed directly in the window would make this return null.
    const QList<LumoraQt::CaptionLabel *> labels =
        window->findChildren<LumoraQt::CaptionLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return labels.size() == 1 ? labels.first() : nullptr;
}

// Waits until the pending flush ran.
void waitForFlush()
{
    // Longer than the 150 ms interval at which changes are gathered.
    QTest::qWait(250);
}

// A host window that can refuse to close.
class ClosableHost : public QWidget {
public:
    bool refuse = false;

protected:
    // Ignoring the event makes close() leave the window visible, just as when a user cancels a
    // question about unsaved work.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

} // namespace

class TstProjectDataView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and data row, also after a failed one, so an open window or the dark
    // theme doesn't reach the next. The list is a snapshot, so closing windows while going through
    // it is no problem.
    void cleanup()
    {
        for (QWidget *window : monitors())
            window->close();
        deleteClosedWindows();
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void nullDataOpensNothing()
    {
        // Without data there is nothing to watch: no window appears, not even an empty one.
        openProjectDataMonitor(plantLogic(), nullptr, nullptr);
        QVERIFY(monitors().isEmpty());
    }

    void windowShowsOneRowPerPointWithItsColumns()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("工程数据监视"));
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        // The monitor is a window of its own without a parent widget; its tie to a host is tested
        // in monitorClosesWithItsHost().
        QVERIFY(!window->parentWidget());
        QTableWidget *table = readings(window);
        QCOMPARE(table->columnCount(), 7);
        QStringList headers;
        for (int column = 0; column < 7; ++column)
            headers.append(table->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, QStringList({"数据点", "最近有效值", "单位", "数据质量", "来源", "最近采样", "分类"}));
        // The rows keep the order of the points in the logic and are not sorted by name or group.
        QCOMPARE(shownNames(window), QStringList({"setpoint", "double", "temp", "Flow"}));
        QCOMPARE(readingCell(window, "setpoint", 1), QStringLiteral("20.5"));
        QCOMPARE(readingCell(window, "setpoint", 2), QStringLiteral("kPa"));
        QCOMPARE(readingCell(window, "setpoint", 3), QStringLiteral("有效"));
        // 20.5 × 2 = 41, shown as "41.0": a floating-point value keeps its decimal place, while a
        // whole number such as the 99 of the burst test is shown without one.
        QCOMPARE(readingCell(window, "double", 1), QStringLiteral("41.0"));
        // The blanks around the group name in the logic are gone in the table.
        QCOMPARE(readingCell(window, "Flow", 6), QStringLiteral("泵站"));
        // A point without a sample yet waits, with no value and no time.
        QCOMPARE(readingCell(window, "temp", 1), QString());
        QCOMPARE(readingCell(window, "temp", 3), QStringLiteral("等待数据"));
        QCOMPARE(readingCell(window, "temp", 5), QString());
        QVERIFY(table->editTriggers() == QAbstractItemView::NoEditTriggers);
        auto *edit = window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"));
        QCOMPARE(edit->text(), QStringLiteral("修改工程参数…"));
        // No row is current yet, so there is no parameter to edit.
        QVERIFY(!edit->isEnabled());
        QCOMPARE(window->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->text(),
                 QStringLiteral("关闭"));
        auto *search = window->findChild<QLineEdit *>(QStringLiteral("projectDataSearchEdit"));
        QCOMPARE(search->placeholderText(), QStringLiteral("搜索点名、分类、来源或单位"));
        QVERIFY(qobject_cast<LumoraQt::LineEdit *>(search)->isClearButtonEnabled());
        // Comparing the width with itself clamped to 130 to 220 passes exactly inside that range.
        // A width of 240 would be compared with 220, and the failure would show both numbers.
        QCOMPARE(table->columnWidth(0), std::clamp(table->columnWidth(0), 130, 220));
        QVERIFY(table->columnWidth(1) >= 110);
        QVERIFY(table->columnWidth(3) >= 90);
        QVERIFY(table->columnWidth(5) >= 110);
    }

    void englishInterfaceTexts()
    {
        TableTranslator english;
        QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
        QCoreApplication::installTranslator(&english);
        // Takes the translator out again on any way out of the test, also after a failed check.
        // Declared after the translator, the guard runs before that is destroyed.
        const auto removeTable = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QCOMPARE(window->windowTitle(), QStringLiteral("Project data monitor"));
        QTableWidget *table = readings(window);
        QStringList headers;
        for (int column = 0; column < 7; ++column)
            headers.append(table->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, QStringList({"Data points", "Last valid value", "Unit", "Quality", "Source", "Last sample",
                                       "Group"}));
        auto *groups = window->findChild<QWidget *>(QStringLiteral("projectDataGroupFilter"));
        QCOMPARE(groups->accessibleName(), QStringLiteral("Group"));
        // Only the two fixed entries are translated. The group names behind them come from the
        // logic and stay as written there.
        QCOMPARE(comboTexts(groups).mid(0, 2), QStringList({"All groups", "Ungrouped"}));
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("projectDataSearchEdit"))->placeholderText(),
                 QStringLiteral("Search by point name, group, source, or unit"));
        QCOMPARE(window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"))->text(),
                 QStringLiteral("Edit project parameter…"));
        QCOMPARE(readingCell(window, "setpoint", 4), QStringLiteral("Project parameter"));
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("Only matching connection · temp"));
    }

    void closeButtonClosesTheWindow()
    {
        const auto data = dataOf(plantLogic());
        // The QPointer turns null only when the window is really deleted, so the last check tells
        // deletion from mere hiding.
        QPointer<QWidget> window = openMonitor(plantLogic(), data.get());
        window->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept"))->click();
        deleteClosedWindows();
        QVERIFY(!window);
    }

    void sourceColumnNamesWhatDelivered_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("twoSources");
        QTest::addColumn<QString>("expected");
        // The column has its own text for each kind of point: a fixed word for a parameter, the
        // expression for a calculated point, and for a device point the connection, the endpoint
        // if known, and the key, joined by " · ".
        QTest::newRow("parameter") << "setpoint" << "" << "" << false << "工程参数";
        QTest::newRow("calculated point") << "double" << "" << "" << false << "T[\"setpoint\"] * 2";
        QTest::newRow("no sample yet") << "temp" << "" << "" << false << "自动匹配唯一连接 · temp";
        QTest::newRow("link of the sample") << "temp" << "tcp9" << "" << false << "tcp9 · temp";
        QTest::newRow("link and endpoint of the sample")
            << "temp" << "tcp9" << "10.0.0.5:502" << false << "tcp9 · 10.0.0.5:502 · temp";
        // What the binding fixes wins over what the sample brings: the sample comes from tcp9, but
        // the card named in the binding is shown. The endpoint is open in this binding, so it is
        // taken from the sample.
        QTest::newRow("own card, endpoint of the sample")
            << "fixed" << "tcp9" << "10.0.0.5:502" << false << "card1 · 10.0.0.5:502 · fixed";
        QTest::newRow("own card and endpoint") << "pinned" << "tcp9" << "10.0.0.5:502" << false
                                               << "card1 · 10.0.0.7:502 · pinned";
        // With two competing endpoints on one link, naming either would be misleading, so only the
        // link and the key remain.
        QTest::newRow("source not unique keeps the endpoint open")
            << "temp" << "tcp9" << "10.0.0.5:502" << true << "tcp9 · temp";
    }
    void sourceColumnNamesWhatDelivered()
    {
        QFETCH(QString, point);
        QFETCH(QString, link);
        QFETCH(QString, endpoint);
        QFETCH(bool, twoSources);
        QFETCH(QString, expected);
        QJsonObject logic = plantLogic();
        QJsonArray points = logic.value("points").toArray();
        points.append(QJsonObject{{"name", "fixed"},
                                  {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", "fixed"}, {"sourceCardId", "card1"}}}});
        points.append(QJsonObject{{"name", "pinned"},
                                  {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", "pinned"},
                                                          {"sourceCardId", "card1"}, {"sourceEndpoint", "10.0.0.7:502"}}}});
        // toArray() gave a copy, so the extended list has to be put back into the logic.
        logic.insert("points", points);
        const auto data = dataOf(logic);
        // An empty link means that no sample is sent, and the column has to be filled from the
        // binding alone.
        if (!link.isEmpty()) {
            data->setSample(point, 1, dataSourceOf(link, endpoint), DataQuality::Valid);
            if (twoSources)
                data->setSample(point, 2, dataSourceOf(link, "10.0.0.6:502"), DataQuality::Valid);
            data->evaluate();
        }
        // Makes sure that the second sample really led to the doubtful state; otherwise the row
        // would not test what its name says.
        if (twoSources)
            QCOMPARE(data->sample(point).quality, DataQuality::SourceNotUnique);
        // Opened after the samples arrived, so this covers the first filling of the table. The
        // next test covers changes in an open window.
        QWidget *window = openMonitor(logic, data.get());
        QCOMPARE(readingCell(window, point, 4), expected);
    }

    void sourceColumnFollowsTheUniquenessOfTheSource()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        // Kept in a variable because it is used again at the end: the stream number has to be the
        // same for it to count as the held source.
        const DataSource first = dataSourceOf("tcp1", "10.0.0.5:502");
        data->setSample("temp", 1, first, DataQuality::Valid);
        data->evaluate();
        // Changes are shown with a delay, so the first check after each of them waits. The
        // following plain comparison can rely on the row having been refreshed as a whole.
        QTRY_COMPARE(readingCell(window, "temp", 4), QStringLiteral("tcp1 · 10.0.0.5:502 · temp"));
        const DataSource second = dataSourceOf("tcp1", "10.0.0.6:502");
        data->setSample("temp", 2, second, DataQuality::Valid);
        data->evaluate();
        QTRY_COMPARE(readingCell(window, "temp", 3), QStringLiteral("来源不唯一"));
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("tcp1 · temp"));
        // The competitor goes; the held source is unique again and shows its endpoint.
        data->invalidateStream(second.streamId);
        data->setSample("temp", 3, first, DataQuality::Valid);
        data->evaluate();
        QTRY_COMPARE(readingCell(window, "temp", 3), QStringLiteral("有效"));
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("tcp1 · 10.0.0.5:502 · temp"));
    }

    void sampleTimesShowInLocalTimeAcrossAnOffsetChange()
    {
        if (!QFile::exists("/usr/share/zoneinfo/Europe/Berlin"))
            QSKIP("no time zone data");
        // Set before the window opens and the samples arrive, so that the local times are worked
        // out in this zone whatever the machine uses.
        const test::ZoneScope zone("Europe/Berlin");
        const QJsonObject logic = logicOf(R"({"points": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})");
        const auto data = dataOf(logic);
        QWidget *window = openMonitor(logic, data.get());
        const DataSource device = dataSourceOf("tcp1", "a:1");
        // Summer time starts at 01:00 UTC on 29 March 2026.
        data->setSample("a", 1, device, DataQuality::Valid, QDateTime::fromString("2026-03-29T00:59:59.500Z", Qt::ISODateWithMs));
        data->setSample("b", 1, device, DataQuality::Valid, QDateTime::fromString("2026-03-29T01:00:00.250Z", Qt::ISODateWithMs));
        data->setSample("c", 1, device, DataQuality::Valid, QDateTime::fromString("2026-01-10T12:00:00.000Z", Qt::ISODateWithMs));
        data->evaluate();
        QTRY_COMPARE(readingCell(window, "a", 5), QStringLiteral("01:59:59.500"));
        QCOMPARE(readingCell(window, "b", 5), QStringLiteral("03:00:00.250"));
        QCOMPARE(readingCell(window, "c", 5), QStringLiteral("13:00:00.000"));
    }

    // Sends 100 rounds of changes to two points without letting the event loop run, then counts
    // the cells written. Gathering them must give one refresh per row with the last values, not
    // 100.
    void burstOfChangesRefreshesEachRowOnceAfterTheFirst()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        QList<int> writtenRows;
        // The model reports each written cell, so the list holds one row number per cell and its
        // length tells how much work a refresh did.
        connect(table->model(), &QAbstractItemModel::dataChanged, window,
                [&writtenRows](const QModelIndex &topLeft) { writtenRows.append(topLeft.row()); });
        const DataSource source = dataSourceOf("tcp1", "127.0.0.1:9000");
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 100; ++i) {
            data->setSample("temp", i, source, DataQuality::Valid);
            data->setSample("Flow", i * 2, source, DataQuality::Valid);
            data->evaluate();
            // A name without a row must be passed over: it may neither write a cell nor upset the
            // pending refresh.
            Message unknown;
            unknown.insert("no such point", 1);
            Q_EMIT data->valuesChanged(unknown);
        }
        const qint64 burst = clock.elapsed();
        // On a slow machine the interval could already be over before the loop ends, and the
        // checks below would prove nothing.
        if (burst >= 150)
            QSKIP("the burst took longer than the coalescing interval");
        QVERIFY(writtenRows.isEmpty());
        QTRY_VERIFY(!writtenRows.isEmpty());
        // A coarse timer may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= 142);
        const QList<int> firstFlush = writtenRows;
        // Two further intervals without changes: the refresh must not repeat itself once there is
        // nothing left to show.
        QTest::qWait(300);
        QCOMPARE(writtenRows, firstFlush);
        const int temp = rowOf(table, "temp");
        const int flow = rowOf(table, "Flow");
        // One refresh per row writes each changed cell once: value, quality, source, time.
        QCOMPARE(firstFlush.count(temp), 4);
        QCOMPARE(firstFlush.count(flow), 4);
        QCOMPARE(firstFlush.size(), 8);
        // The last round has i = 99, which gives 99 for "temp" and 2 × 99 = 198 for "Flow".
        QCOMPARE(readingCell(window, "temp", 1), QStringLiteral("99"));
        QCOMPARE(readingCell(window, "Flow", 1), QStringLiteral("198"));
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("tcp1 · 127.0.0.1:9000 · temp"));
        QVERIFY(!readingCell(window, "temp", 5).isEmpty());
    }

    void filtersSelectRows_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << "全部分类" << "" << QStringList{"setpoint", "double", "temp", "Flow"};
        QTest::newRow("ungrouped only") << "未分类" << "" << QStringList{"temp"};
        QTest::newRow("one group") << "泵站" << "" << QStringList{"setpoint", "Flow"};
        // The search text is trimmed and compared without regard to letter case: "  fLoW " finds
        // "Flow".
        QTest::newRow("name, any case, blanks around") << "全部分类" << "  fLoW " << QStringList{"Flow"};
        QTest::newRow("group text") << "全部分类" << "阀" << QStringList{"double"};
        QTest::newRow("unit") << "全部分类" << "KPA" << QStringList{"setpoint"};
        // No sample has arrived, so both device points still show the text for automatic matching
        // and both are found by it.
        QTest::newRow("shown source") << "全部分类" << "自动匹配" << QStringList{"temp", "Flow"};
        QTest::newRow("calculated source") << "全部分类" << "* 2" << QStringList{"double"};
        // "20.5" is the value of "setpoint" and "有效" its quality, and both searches stay empty.
        // Rows would otherwise come and go while values change.
        QTest::newRow("not the value") << "全部分类" << "20.5" << QStringList{};
        QTest::newRow("not the quality") << "全部分类" << "有效" << QStringList{};
        // Both filters have to agree: the group leaves "setpoint" and "Flow", and the unit m3/h
        // then leaves "Flow" alone.
        QTest::newRow("group and search together") << "泵站" << "m3" << QStringList{"Flow"};
    }
    void filtersSelectRows()
    {
        QFETCH(QString, group);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        auto *groups = window->findChild<QWidget *>(QStringLiteral("projectDataGroupFilter"));
        QVERIFY(!groups->isHidden());
        QCOMPARE(groups->accessibleName(), QStringLiteral("分类"));
        // The two fixed entries come first, then the groups as they first appear in the points.
        // The group with blanks around it adds no entry of its own.
        QCOMPARE(comboTexts(groups), QStringList({"全部分类", "未分类", "泵站", "阀门"}));
        QVERIFY(!readings(window)->isColumnHidden(6));
        setComboText(groups, group);
        window->findChild<QLineEdit *>(QStringLiteral("projectDataSearchEdit"))->setText(search);
        QCOMPARE(shownNames(window), shown);
    }

    void groupFilterFollowsTheLogicsGroups_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::addColumn<QStringList>("items");
        // An empty list stands for a logic without any group, for which the filter and the group
        // column are both hidden.
        QTest::newRow("no groups") << logicOf(R"({"points": [{"name": "a"}, {"name": "b", "initialValue": 1}]})")
                                   << QStringList{};
        // With no ungrouped point the entry for them is missing. "g2" stays before "g1", so the
        // order is that of the points, not the alphabet.
        QTest::newRow("every point grouped")
            << logicOf(R"({"points": [{"name": "a", "group": "g2"}, {"name": "b", "group": "g1"}]})")
            << QStringList{"全部分类", "g2", "g1"};
        QTest::newRow("a declared group without points")
            << logicOf(R"({"dataPointGroups": ["empty"], "points": [{"name": "a"}]})")
            << QStringList{"全部分类", "未分类", "empty"};
    }
    void groupFilterFollowsTheLogicsGroups()
    {
        QFETCH(QJsonObject, logic);
        QFETCH(QStringList, items);
        const auto data = dataOf(logic);
        QWidget *window = openMonitor(logic, data.get());
        auto *groups = window->findChild<QWidget *>(QStringLiteral("projectDataGroupFilter"));
        // isHidden() asks whether the widget itself was hidden, independent of the state of the
        // window around it.
        QCOMPARE(groups->isHidden(), items.isEmpty());
        QCOMPARE(readings(window)->isColumnHidden(6), items.isEmpty());
        if (!items.isEmpty())
            QCOMPARE(comboTexts(groups), items);
    }

    void rowWhoseSourceChangesIsFilteredAtOnce()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        window->findChild<QLineEdit *>(QStringLiteral("projectDataSearchEdit"))->setText("tcp7");
        QCOMPARE(shownNames(window), QStringList());
        data->setSample("temp", 1, dataSourceOf("tcp7", "1.2.3.4:5"), DataQuality::Valid);
        data->evaluate();
        QTRY_COMPARE(shownNames(window), QStringList({"temp"}));
    }

    void detailsFollowTheCurrentRow()
    {
        const auto data = dataOf(plantLogic());
        const DataSource device = dataSourceOf("tcp1", "a:1");
        data->setSample("temp", 1, device, DataQuality::ConversionFailed, {}, "转换失败：除以零");
        data->evaluate();
        QWidget *window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        auto *edit = window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"));
        QLabel *problem = problemLabel(window);
        // "temp" already has a problem, but no row is current, so there is nothing to show yet.
        QVERIFY(problem && problem->isHidden());

        // Only a parameter can be edited. The calculated point and the device point that follow
        // switch the button off again.
        table->setCurrentCell(rowOf(table, "setpoint"), 0);
        QVERIFY(edit->isEnabled());
        QVERIFY(problem->isHidden());
        table->setCurrentCell(rowOf(table, "double"), 0);
        QVERIFY(!edit->isEnabled());
        table->setCurrentCell(rowOf(table, "temp"), 0);
        QVERIFY(!edit->isEnabled());
        QVERIFY(!problem->isHidden());
        QCOMPARE(problem->text(), QStringLiteral("转换失败：除以零"));
        // The text can carry characters such as "<"; plain text format shows them as they are.
        QCOMPARE(problem->textFormat(), Qt::PlainText);

        // The problem goes with the next flush of the current row.
        data->setSample("temp", 2, device, DataQuality::Valid);
        data->evaluate();
        QTRY_VERIFY(problem->isHidden());
        QCOMPARE(problem->text(), QString());

        table->setCurrentCell(rowOf(table, "setpoint"), 0);
        QVERIFY(edit->isEnabled());
        // The filter hides the row of the parameter. The button has to go off with it, or a value
        // no longer in view could still be changed.
        window->findChild<QLineEdit *>(QStringLiteral("projectDataSearchEdit"))->setText("temp");
        QVERIFY(!edit->isEnabled());
        QVERIFY(problem->isHidden());
    }

    void alertedQualitiesTakeTheThemesColour()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        // Looks the row up at each call and returns the brush of the quality cell. The style
        // NoBrush means that no colour is set and the table's own text colour applies.
        auto quality = [table](const QString &name) { return table->item(rowOf(table, name), 3)->foreground(); };
        // Waiting for data is no alert and gets no colour.
        QCOMPARE(quality("temp").style(), Qt::NoBrush);

        const DataSource device = dataSourceOf("tcp1", "a:1");
        data->setSample("temp", 1, device, DataQuality::Old);
        data->setSample("Flow", 1, device, DataQuality::SourceMisconfigured);
        data->evaluate();
        QTRY_COMPARE(quality("temp").color(), QColor("#93400D"));
        QCOMPARE(quality("Flow").color(), QColor("#93400D"));
        QCOMPARE(quality("setpoint").style(), Qt::NoBrush);

        // The cells already shown must be recoloured by the change of theme itself, so the next
        // comparison doesn't wait and no new sample is sent.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        QCOMPARE(quality("temp").color(), QColor("#FFB270"));
        QCOMPARE(quality("Flow").color(), QColor("#FFB270"));
        QCOMPARE(quality("setpoint").style(), Qt::NoBrush);

        data->setSample("temp", 2, device, DataQuality::Valid);
        data->evaluate();
        // Back to valid, the colour is taken away again and not replaced by a fixed one. "Flow"
        // had no new sample and keeps its alert.
        QTRY_COMPARE(quality("temp").style(), Qt::NoBrush);
        QCOMPARE(quality("Flow").color(), QColor("#FFB270"));
    }

    void openingTwiceBringsTheSameWindowBack()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        window->showMinimized();
        QVERIFY(window->isMinimized());
        // The same data leads back to the open window, and the logic given this time is ignored:
        // the table still has its four rows, not none.
        openProjectDataMonitor(logicOf(R"({"points": []})"), data.get(), nullptr);
        QCOMPARE(monitors(), QList<QWidget *>{window});
        QVERIFY(!window->isMinimized());
        QCOMPARE(readings(window)->rowCount(), 4);
        QCOMPARE(QApplication::activeWindow(), window);
    }

    void reopeningAfterCloseBuildsFromTheNewLogic()
    {
        const auto data = dataOf(plantLogic());
        QPointer<QWidget> first = openMonitor(plantLogic(), data.get());
        first->close();
        deleteClosedWindows();
        QVERIFY(!first);
        // The data were configured with the plant's points, yet the table shows "only": the rows
        // come from the logic passed on opening, and after a real close nothing is kept of the old
        // window.
        QWidget *second = openMonitor(logicOf(R"({"points": [{"name": "only"}]})"), data.get());
        QVERIFY(second);
        QCOMPARE(shownNames(second), QStringList({"only"}));
    }

    void monitorClosesWithItsHost_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("host closes") << false << false;
        // The monitor goes as soon as its host is asked to close, even if the host then stays
        // open.
        QTest::newRow("host refuses to close") << true << false;
        QTest::newRow("host destroyed") << false << true;
    }
    void monitorClosesWithItsHost()
    {
        QFETCH(bool, refuse);
        QFETCH(bool, destroy);
        const auto data = dataOf(plantLogic());
        auto host = std::make_unique<ClosableHost>();
        host->refuse = refuse;
        host->setWindowIcon(QIcon(QPixmap(16, 16)));
        // The monitor is opened from a widget inside the host, so it has to find the window around
        // that widget for both the icon and the closing.
        auto *inner = new QWidget(host.get());
        host->show();
        QPointer<QWidget> window = openMonitor(plantLogic(), data.get(), inner);
        QVERIFY(window);
        // Equal cache keys mean the very same icon, not just one that looks alike.
        QCOMPARE(window->windowIcon().cacheKey(), host->windowIcon().cacheKey());
        if (destroy)
            host.reset();
        else
            host->close();
        // After reset() the pointer is null and the left side false, which matches the row with
        // refuse = false. In the other rows it confirms that the host did what the row says.
        QCOMPARE(host && host->isVisible(), refuse);
        deleteClosedWindows();
        QVERIFY(!window);
    }

    void monitorClosesWithItsData()
    {
        auto data = dataOf(plantLogic());
        QPointer<QWidget> window = openMonitor(plantLogic(), data.get());
        // There is no host here, so the end of the data alone has to close the window.
        data.reset();
        deleteClosedWindows();
        QVERIFY(!window);
    }

    void missingOrEmptyPointsOpenAnEmptyTable_data()
    {
        QTest::addColumn<QJsonObject>("logic");
        QTest::newRow("no points") << QJsonObject();
        QTest::newRow("empty points") << logicOf(R"({"points": []})");
        // An object in place of the list is treated like no points at all; its "name" must not
        // become a row.
        QTest::newRow("points not an array") << logicOf(R"({"points": {"name": "a"}})");
    }
    void missingOrEmptyPointsOpenAnEmptyTable()
    {
        QFETCH(QJsonObject, logic);
        const auto data = dataOf(logic);
        QWidget *window = openMonitor(logic, data.get());
        QVERIFY(window);
        QCOMPARE(readings(window)->rowCount(), 0);
        QVERIFY(problemLabel(window)->isHidden());
        QVERIFY(!window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"))->isEnabled());
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("projectDataGroupFilter"))->isHidden());
    }

    void pointsThatAreNoObjectsAndRepeatedNames()
    {
        const QJsonObject logic = logicOf(R"({"points": [{"name": "a", "unit": "V"}, 7, {"name": "a", "unit": "A"}]})");
        const auto data = dataOf(logic);
        QWidget *window = openMonitor(logic, data.get());
        QTableWidget *table = readings(window);
        // The number 7 is no point, but it still takes a row, with an empty name and the waiting
        // state. Rows and list entries thus keep the same index.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(1, 0)->text(), QString());
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("等待数据"));
        QCOMPARE(table->item(2, 2)->text(), QStringLiteral("A"));
        // The later row of a repeated name is the one that follows the changes.
        data->setSample("a", 5, dataSourceOf("tcp1", "a:1"), DataQuality::Valid);
        data->evaluate();
        QTRY_COMPARE(table->item(2, 1)->text(), QStringLiteral("5"));
        // The first row of the repeated name keeps its empty value, which shows that one change
        // reaches one row only.
        QCOMPARE(table->item(0, 1)->text(), QString());
    }

    void parameterDialogWritesOnlyAcceptedTexts()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        table->setCurrentCell(rowOf(table, "setpoint"), 0);
        QString title;
        bool plainTitle = false;
        QString shownValue;
        QString refusal;
        bool stayedOpen = false;
        // Set up before the click below, because the dialog is handled while that click is still
        // running. A failed check in here would leave only the lambda, so the findings are stored
        // and compared after the click.
        whenDialogShown(window, [&](AppDialog *dialog) {
            title = dialog->titleLabel()->text();
            plainTitle = dialog->titleLabel()->textFormat() == Qt::PlainText;
            auto *edit = dialog->findChild<QLineEdit *>();
            shownValue = edit->text();
            // No number, so it has to be refused: the dialog stays open and says why. The same
            // dialog then accepts the second text.
            edit->setText("abc");
            dialog->yesButton()->click();
            stayedOpen = dialog->isVisible();
            for (auto *label : dialog->findChildren<LumoraQt::CaptionLabel *>()) {
                if (!label->text().isEmpty())
                    refusal = label->text();
            }
            // The blanks around the number are dropped, and 42 is stored and shown as "42.0".
            edit->setText(" 42 ");
            dialog->yesButton()->click();
        });
        window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"))->click();
        QCOMPARE(title, QStringLiteral("修改工程参数 · setpoint"));
        QVERIFY(plainTitle);
        QCOMPARE(shownValue, QStringLiteral("20.5"));
        QVERIFY(stayedOpen);
        QCOMPARE(refusal, QStringLiteral("工程参数的值与类型不匹配"));
        QCOMPARE(data->sample("setpoint").value.toDouble(), 42.0);
        QTRY_COMPARE(readingCell(window, "setpoint", 1), QStringLiteral("42.0"));
        // The calculated point follows the new parameter: 42 × 2 = 84. It is refreshed together
        // with the parameter, so no further waiting is needed.
        QCOMPARE(readingCell(window, "double", 1), QStringLiteral("84.0"));
        QTRY_VERIFY(!window->findChild<AppDialog *>());
    }

    void cancelledParameterDialogChangesNothing()
    {
        const auto data = dataOf(plantLogic());
        QWidget *window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        table->setCurrentCell(rowOf(table, "setpoint"), 0);
        whenDialogShown(window, [](AppDialog *dialog) {
            // The value 7 would be accepted, so only the cancelling can be the reason why 20.5
            // stays.
            dialog->findChild<QLineEdit *>()->setText("7");
            dialog->cancelButton()->click();
        });
        window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"))->click();
        QCOMPARE(data->sample("setpoint").value.toDouble(), 20.5);
    }

    void dataDestroyedWhileAFlushIsPending()
    {
        auto data = dataOf(plantLogic());
        QPointer<QWidget> window = openMonitor(plantLogic(), data.get());
        // Starts the delayed refresh; the data are then destroyed before it is due. Waiting past
        // the interval shows that nothing touches them afterwards.
        data->setSample("temp", 1, dataSourceOf("tcp1", "a:1"), DataQuality::Valid);
        data->evaluate();
        data.reset();
        waitForFlush();
        deleteClosedWindows();
        QVERIFY(!window);
        QVERIFY(monitors().isEmpty());
    }

    void dataDestroyedWhileTheParameterDialogIsOpen()
    {
        auto data = dataOf(plantLogic());
        QPointer<QWidget> window = openMonitor(plantLogic(), data.get());
        QTableWidget *table = readings(window);
        table->setCurrentCell(rowOf(table, "setpoint"), 0);
        // Guarded, since closing the monitor may take the dialog with it. The check at the end
        // accepts a deleted dialog as well as a hidden one.
        QPointer<AppDialog> shown;
        bool reached = false;
        whenDialogShown(window, [&](AppDialog *dialog) {
            reached = true;
            shown = dialog;
            data.reset();
            // Still open: OK must not reach the destroyed data.
            if (dialog && dialog->isVisible()) {
                dialog->findChild<QLineEdit *>()->setText("1");
                dialog->yesButton()->click();
            }
        });
        window->findChild<QAbstractButton *>(QStringLiteral("projectDataEditParameter"))->click();
        // Without this check the test would also pass if the dialog never opened.
        QVERIFY(reached);
        deleteClosedWindows();
        QVERIFY(!window);
        QVERIFY(!shown || !shown->isVisible());

        // A new ProjectData, wherever it lands, gets a monitor of its own.
        const auto next = dataOf(logicOf(R"({"points": [{"name": "fresh"}]})"));
        QWidget *fresh = openMonitor(logicOf(R"({"points": [{"name": "fresh"}]})"), next.get());
        QVERIFY(fresh);
        QCOMPARE(shownNames(fresh), QStringList({"fresh"}));
    }

    void newDataAtTheAddressOfAClosingOneGetsItsOwnMonitor()
    {
        auto data = dataOf(plantLogic());
        QPointer<QWidget> old = openMonitor(plantLogic(), data.get());
        data.reset();
        // The old window is closed but not deleted yet; the next data may take the same address.
        const auto next = dataOf(logicOf(R"({"points": [{"name": "fresh"}]})"));
        openProjectDataMonitor(logicOf(R"({"points": [{"name": "fresh"}]})"), next.get(), nullptr);
        const QList<QWidget *> open = monitors();
        // The old window is already closed and no longer counts, so the one found must belong to
        // the new data.
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first() != old.data());
        QCOMPARE(shownNames(open.first()), QStringList({"fresh"}));
        deleteClosedWindows();
        QVERIFY(!old);
        // The late deletion of the old window must not close the new one or take it for its own.
        QCOMPARE(monitors().size(), 1);
    }

    void runningProjectShowsTheDeliveringConnection()
    {
        // Declared before the running project, so it is destroyed after it.
        test::WidgetFactoryScope factory;
        test::RunningProject running;
        Project project = test::projectOf(QJsonArray{test::widgetNode("tcp1", "TcpConfigCard", test::geometryOf(0, 0, 300, 200))});
        project.logic = logicOf(R"({"points": [
            {"name": "limit", "initialValue": 30},
            {"name": "temp", "unit": "°C", "binding": {"parseMode": "键值匹配", "key": "temp", "expression": "value / 10"}},
            {"name": "over", "expression": "T[\u0022temp\u0022] > T[\u0022limit\u0022]"}
        ]})");
        running.build(project);
        QString reason;
        auto peer = std::make_unique<test::TcpTransportPeer>();
        test::TcpTransportPeer *tcp = peer.get();
        // If no connection can be set up on this machine, the test is skipped with the reason
        // instead of failing.
        if (!running.connect(std::move(peer), "tcp1", &reason))
            QSKIP(qPrintable(reason));
        ProjectData *data = running.context()->projectData();
        QWidget *window = openMonitor(project.logic, data);
        QVERIFY(window);
        QCOMPARE(readingCell(window, "limit", 4), QStringLiteral("工程参数"));
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("自动匹配唯一连接 · temp"));

        QVERIFY(tcp->deliver("temp=253\n", &reason));
        // The line brings 253, and the expression of the binding divides it by 10, which gives
        // 25.3.
        QTRY_COMPARE(readingCell(window, "temp", 1), QStringLiteral("25.3"));
        const DataPointSample sample = data->sample("temp");
        QVERIFY(!sample.source.endpoint.isEmpty());
        // The endpoint is known only once the connection exists, so the expected text is built
        // from the sample. The check before it rules out an empty one.
        QCOMPARE(readingCell(window, "temp", 4), QStringLiteral("tcp1 · %1 · temp").arg(sample.source.endpoint));
        QCOMPARE(readingCell(window, "temp", 3), QStringLiteral("有效"));
        QCOMPARE(readingCell(window, "temp", 5), sample.time.toLocalTime().toString("HH:mm:ss.zzz"));
        // 25.3 > 30 does not hold; the truth value is shown as a word.
        QCOMPARE(readingCell(window, "over", 1), QStringLiteral("False"));
        QCOMPARE(readingCell(window, "over", 4), QStringLiteral("T[\"temp\"] > T[\"limit\"]"));
        // The data belong to the running project, so the window is closed and deleted while they
        // still exist.
        window->close();
        deleteClosedWindows();
    }

    void windowIsPlacedInsideTheScreen_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::newRow("centred on the screen") << false;
        QTest::newRow("centred on the host, kept inside") << true;
    }
    void windowIsPlacedInsideTheScreen()
    {
        QFETCH(bool, withHost);
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The positions below are worked out for this one screen size and would be wrong on
        // another.
        if (screen->availableGeometry() != QRect(0, 0, 800, 800))
            QSKIP(qPrintable(QStringLiteral("placement is checked on the offscreen 800 × 800 screen, not %1 × %2")
                                 .arg(screen->availableGeometry().width())
                                 .arg(screen->availableGeometry().height())));
        const auto data = dataOf(plantLogic());
        ClosableHost host;
        // The host fills the lower right corner of the screen, up to 800 in both directions. A
        // monitor centred on it would stick out on both sides.
        host.setGeometry(600, 700, 200, 100);
        host.show();
        QWidget *window = openMonitor(plantLogic(), data.get(), withHost ? &host : nullptr);
        // 1050 × 580 bounded by 90 % of 800 × 800; near the host's corner it stays on the screen.
        QCOMPARE(window->size(), QSize(720, 580));
        // The centre of a QRect from 0 to 799 is 399, so without a host the corner is at 399 − 360
        // = 39 and 399 − 290 = 109. Centred on the host it would be at 699 − 360 = 339 and 749 −
        // 290 = 459. The last positions inside, counted from the edge 799, are 799 − 720 = 79 and
        // 799 − 580 = 219.
        QCOMPARE(window->pos(), withHost ? QPoint(79, 219) : QPoint(39, 109));
    }
};

TMSL_TEST_MAIN(TstProjectDataView)
#include "tst_project_data_view.moc"
