// The real-time chart on its own: curves from the properties, display points, the display window,
// the short number text, pause and clear, the cursor read-out, saving the recording and loading
// comparison curves.
#include "widgets/charts/realtime_chart.h"

#include "core/pointmap/chart_file.h"
#include "core/pointmap/chart_history.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "widgets/chart_header.h"
#include "widgets/chart_plot.h"
#include "widgets/file_dialogs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"
#include "tests/widgets/charts/chart_header_values.h"
#include "tests/widgets/widget_harness.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The chart is created by its type name, as a widget without a parent, so the returned pointer is
// its only owner. If the factory yields another type, that widget is deleted here and the result
// is empty.
std::unique_ptr<RealtimeChartWidget> makeChart(const QJsonObject &properties = {})
{
    HmiWidget *widget = createHmiWidget(QStringLiteral("RealtimeChart"), properties, nullptr, {});
    auto *chart = qobject_cast<RealtimeChartWidget *>(widget);
    if (!chart)
        delete widget;
    return std::unique_ptr<RealtimeChartWidget>(chart);
}

// Samples count up by one from the first value. Starting at 0, each value equals its sample
// number, so the tests can read an index straight from a displayed value.
void fill(RealtimeChartWidget *chart, int curve, int count, double first = 0.0)
{
    for (int k = 0; k < count; ++k)
        chart->appendSample(curve, first + k);
}

// A chart file with the columns under the names, in the format of its name.
bool writeChart(const QString &path, const QStringList &names, const QList<QList<double>> &columns)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<SampleCursor> cursors;
    for (const QList<double> &column : columns) {
        // Each cursor owns a copy of its column and its own position, and returns false once the
        // column is used up. Columns may therefore differ in length, as in {{1, 2}, {3}}.
        cursors.append([column, k = qsizetype(0)](double *value) mutable {
            if (k >= column.size())
                return false;
            *value = column.at(k++);
            return true;
        });
    }
    // The file closes when the function returns, so its bytes are on hand for the test that reads
    // it next.
    return writeChartFile(&file, chartFileFormat(path), names, cursors);
}

// Replaces the file dialogs for one test: the save dialog answers name and filter, the open
// dialog the path.
struct DialogAnswers {
    // The dialogs are shared by the whole program, so the current set is kept here and put back by
    // the destructor, also when a failed check returns early from a test.
    DialogAnswers() : saved(fileDialogs()) {}
    ~DialogAnswers() { fileDialogs() = saved; }
    void answerSave(const QString &name, const QString &filter)
    {
        // The replacement captures this object and notes what it was asked, so it must not be
        // called after the object is gone; restoring the saved dialogs ensures that.
        fileDialogs().saveFileNameWithFilter = [this, name, filter](QWidget *, const QString &caption,
                                                                      const QString &, const QString &offered,
                                                                      QString *chosen) {
            askedCaption = caption;
            offeredFilter = offered;
            *chosen = filter;
            return name;
        };
    }
    void answerOpen(const QString &path)
    {
        fileDialogs().openFileName = [this, path](QWidget *, const QString &caption, const QString &,
                                                  const QString &offered) {
            askedCaption = caption;
            offeredFilter = offered;
            return path;
        };
    }
    FileDialogs saved;
    QString askedCaption;
    QString offeredFilter;
};

} // namespace

// Qt Test runs each private slot as a test; one whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. Charts are made afresh inside each test, so
// no recording carries over from one to the next.
class TstRealtimeChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void curveCountGivesOneToEightCurves_data();
    void curveCountGivesOneToEightCurves();
    void displayPointsAreClamped_data();
    void displayPointsAreClamped();
    void theFaceHasItsControls();
    void eachCurveShowsItsNewestSamplesFromZero();
    void shortNumberTextKeepsFourDigits_data();
    void shortNumberTextKeepsFourDigits();
    void pausedSamplesAreLostButQualitiesShow();
    void nonFiniteSamplesAreDroppedSilently();
    void aReadingIsRecordedAsItsNumber_data();
    void aReadingIsRecordedAsItsNumber();
    void aRecordingErrorIsShownAndRecordingGoesOn();
    void clearEmptiesTheCurvesButKeepsReferences();
    void fewerCurvesKeepTheFirstHistories();
    void theCursorReadsTheNearestSampleHalvesToEven_data();
    void theCursorReadsTheNearestSampleHalvesToEven();
    void theCursorReadsReferencesAtTheWindowIndex();
    void saveNamesTakeTheChosenFilter_data();
    void saveNamesTakeTheChosenFilter();
    void savingWritesEverySampleOfEveryCurve();
    void aFailedSaveLeavesNoFile();
    void aFailedWriteKeepsTheOldFile();
    void savingBeforeAnySampleWritesTheNames();
    void loadedReferencesContinueThePalette();
    void aSecondLoadReplacesAFailedLoadKeeps();
    void aHiddenReferenceIsNeitherDrawnNorFitted();
    void applyRemovesTheReferences();

private:
    // Lives as long as the test object and so spans every test that creates a chart through the
    // factory.
    WidgetFactoryScope m_factory;
};

void TstRealtimeChart::curveCountGivesOneToEightCurves_data()
{
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<int>("curves");
    // An undefined value stands for a property that is not given at all, which must act like the
    // smallest count.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1;
    QTest::newRow("zero") << QJsonValue(0) << 1;
    QTest::newRow("three") << QJsonValue(3) << 3;
    QTest::newRow("twelve") << QJsonValue(12) << 8;
}

void TstRealtimeChart::curveCountGivesOneToEightCurves()
{
    QFETCH(QJsonValue, count);
    QFETCH(int, curves);
    QJsonObject properties;
    // The undefined row leaves the key out, so the chart sees an object without curveCount.
    if (!count.isUndefined())
        properties.insert("curveCount", count);
    auto chart = makeChart(properties);
    QVERIFY(chart);
    // The count must agree in every place that holds something per curve: the curve list, the
    // recorded histories, the plot's series and the header's entries.
    QCOMPARE(chart->curves().size(), curves);
    QCOMPARE(chart->historyCount(), curves);
    QCOMPARE(chart->plot()->seriesCount(), curves);
    QCOMPARE(chart->curves().first().name, QStringLiteral("曲线1"));
    // No sample has arrived yet, so the curve is waiting and its header value is a placeholder
    // instead of a number.
    QCOMPARE(chart->curves().first().quality, DataQuality::Waiting);
    QCOMPARE(chart->header()->entries.size(), curves);
    QCOMPARE(chart->header()->entries.first().value, QStringLiteral("--"));
}

void TstRealtimeChart::displayPointsAreClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("points");
    // The accepted range is 10 to 10000; a value outside moves to the nearer limit instead of
    // being refused.
    QTest::newRow("below") << 5 << 10;
    QTest::newRow("inside") << 300 << 300;
    QTest::newRow("above") << 20000 << 10000;
}

void TstRealtimeChart::displayPointsAreClamped()
{
    QFETCH(int, given);
    QFETCH(int, points);
    auto chart = makeChart({{"displayPoints", given}});
    // The clamped number, not the given one, must reach the edit field and the plot's capacity as
    // well; otherwise the user would read one window size and see another.
    QCOMPARE(chart->displayPoints(), points);
    QCOMPARE(chart->displayPointsEdit()->text(), QString::number(points));
    QCOMPARE(chart->plot()->capacity(), points);
}

void TstRealtimeChart::theFaceHasItsControls()
{
    auto chart = makeChart();
    QCOMPARE(chart->header()->title, QStringLiteral("实时曲线"));
    QCOMPARE(chart->displayPoints(), 200);
    auto *edit = chart->findChild<LumoraQt::LineEdit *>("chartDisplayPoints");
    QVERIFY(edit);
    QCOMPARE(edit->accessibleName(), QStringLiteral("显示点数"));
    QCOMPARE(edit->width(), 80);
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
    QCOMPARE(chart->statusLabel()->textFormat(), Qt::PlainText);
    auto *pause = chart->findChild<LumoraQt::ToolButton *>("chartPause");
    QVERIFY(pause && pause->isCheckable());
    QVERIFY(chart->findChild<LumoraQt::ToolButton *>("chartClear"));
    // The chart is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the button itself was hidden explicitly.
    QVERIFY(chart->clearReferenceButton()->isHidden());
    // A single-shot timer fires once per start, so an idle chart does not keep redrawing; 33 ms
    // allows about 30 timed refreshes a second.
    QVERIFY(chart->refreshTimer()->isSingleShot());
    QCOMPARE(chart->refreshTimer()->interval(), 33);
}

void TstRealtimeChart::eachCurveShowsItsNewestSamplesFromZero()
{
    auto chart = makeChart({{"curveCount", 2}});
    fill(chart.get(), 0, 500);
    fill(chart.get(), 1, 100, 1000.0);
    // Called directly so that the checks need not wait for the refresh timer.
    chart->refresh();
    // The longest curve sets the window: 500 samples less the default 200 display points make it
    // start at sample 300.
    QCOMPARE(chart->windowStart(), 300);
    QCOMPARE(chart->plot()->seriesValues.size(), 2);
    QCOMPARE(chart->plot()->seriesValues.at(0).size(), 200);
    QCOMPARE(chart->plot()->seriesValues.at(0).first(), 300.0);
    QCOMPARE(chart->plot()->seriesValues.at(0).last(), 499.0);
    // The shorter curve shows its own newest samples. With 100 recorded and room for 200 it
    // appears whole, although none of its sample numbers reaches the window start of 300.
    QCOMPARE(chart->plot()->seriesValues.at(1).size(), 100);
    QCOMPARE(headerValues(chart.get()), (QStringList{"499", "1099"}));

    // The live read-out index is the longest curve's newest sample number.
    QTemporaryDir folder;
    // The reference holds ten times its index, so a value read from it tells which index was used:
    // 4990 means 499, and 3000 means the window start of 300.
    const QString path = folder.filePath("ref.csv");
    QStringList names{"R"};
    QList<QList<double>> values{{}};
    for (int k = 0; k < 600; ++k)
        values[0].append(k * 10.0);
    QVERIFY(writeChart(path, names, values));
    QVERIFY(chart->loadReference(path));
    QCOMPARE(headerValues(chart.get()).last(), QStringLiteral("4990"));
    QCOMPARE(chart->plot()->overlayValues.size(), 1);
    QCOMPARE(chart->plot()->overlayValues.first().size(), 200);
    QCOMPARE(chart->plot()->overlayValues.first().first(), 3000.0);
}

void TstRealtimeChart::shortNumberTextKeepsFourDigits_data()
{
    // The texts follow the 'g' number style with four significant digits: trailing zeros go, and
    // the exponent form takes over below 0.0001 and from 10000 on. So 9999 stays as it is, while
    // 123456 becomes 1.235e+05.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounded") << 12.3456 << "12.35";
    QTest::newRow("whole") << 5.0 << "5";
    QTest::newRow("small fixed") << 0.0001234 << "0.0001234";
    QTest::newRow("small scientific") << 0.00001234 << "1.234e-05";
    QTest::newRow("large scientific") << 123456.0 << "1.235e+05";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("four digits") << 9999.0 << "9999";
}

void TstRealtimeChart::shortNumberTextKeepsFourDigits()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(RealtimeChartWidget::shortNumberText(value), text);
}

void TstRealtimeChart::pausedSamplesAreLostButQualitiesShow()
{
    auto chart = makeChart();
    chart->refresh();
    chart->pauseButton()->setChecked(true);
    QVERIFY(chart->isPaused());
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("已暂停"));
    QCOMPARE(chart->pauseButton()->toolTip().isEmpty(), false);
    // A valid reading during a pause is neither recorded nor a reason to redraw.
    chart->updateCurve(0, DataPointSample{4.0, DataSource(), {}, DataQuality::Valid, {}});
    QCOMPARE(chart->history(0)->count(), 0);
    QVERIFY(!chart->refreshTimer()->isActive());

    // A change of quality without a value still schedules a refresh, since the user must see that
    // the data went stale even while recording stands still.
    chart->updateCurve(0, DataPointSample{QVariant(), DataSource(), {}, DataQuality::Old, {}});
    QVERIFY(chart->refreshTimer()->isActive());
    // The header changes only when the timer fires, so the check has to run the event loop until
    // then.
    QTRY_COMPARE_WITH_TIMEOUT(headerValues(chart.get()), QStringList{"旧值"}, 1000);

    chart->pauseButton()->setChecked(false);
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
    chart->updateCurve(0, DataPointSample{4.0, DataSource(), {}, DataQuality::Valid, {}});
    // One sample, not two: the reading that came during the pause is not made up for afterwards.
    QCOMPARE(chart->history(0)->count(), 1);
    QVERIFY(chart->refreshTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(headerValues(chart.get()), QStringList{"4"}, 1000);
}

void TstRealtimeChart::nonFiniteSamplesAreDroppedSilently()
{
    auto chart = makeChart();
    chart->appendSample(0, qQNaN());
    chart->appendSample(0, qInf());
    // The chart has a single curve, so -1 and 5 lie on either side of the only valid index, 0.
    // Such samples are ignored in the same way as non-finite ones, without an error text or a
    // scheduled refresh.
    chart->appendSample(-1, 1.0);
    chart->appendSample(5, 1.0);
    QCOMPARE(chart->history(0)->count(), 0);
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
    QVERIFY(!chart->refreshTimer()->isActive());
}

void TstRealtimeChart::aReadingIsRecordedAsItsNumber_data()
{
    QTest::addColumn<QVariant>("reading");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<double>>("recorded");
    QTest::newRow("double") << QVariant(2.5) << QString() << QList<double>{2.5};
    QTest::newRow("negative zero") << QVariant(-0.0) << QString() << QList<double>{-0.0};
    // This integer, -(2^53 + 1), has no exact double. The expected value goes through the same
    // conversion and so carries the same rounding, to -9007199254740992.
    QTest::newRow("64-bit integer") << QVariant(qlonglong(-9007199254740993LL)) << QString()
                                    << QList<double>{double(-9007199254740993LL)};
    QTest::newRow("int") << QVariant(int(-7)) << QString() << QList<double>{-7};
    QTest::newRow("unsigned") << QVariant(uint(7)) << QString() << QList<double>{7};
    QTest::newRow("truth") << QVariant(true) << QString() << QList<double>{1};
    // Spaces around the number do not stop a text reading from being recorded.
    QTest::newRow("text") << QVariant(QStringLiteral(" 1.25 ")) << QString() << QList<double>{1.25};
    QTest::newRow("not a number") << QVariant(qQNaN()) << QString() << QList<double>{};
    QTest::newRow("infinite") << QVariant(-qInf()) << QString() << QList<double>{};
    // A null variant that has a type counts as that type's zero and is recorded, while the variant
    // without a type in the next row gives no sample.
    QTest::newRow("null double") << QVariant(QMetaType::fromType<double>()) << QString() << QList<double>{0};
    QTest::newRow("no reading") << QVariant() << QString() << QList<double>{};
    QTest::newRow("converted double") << QVariant(2.5) << QStringLiteral("value * 2") << QList<double>{5};
    QTest::newRow("converted integer") << QVariant(qlonglong(3)) << QStringLiteral(" value + 1 ")
                                       << QList<double>{4};
    // An expression of spaces alone counts as no conversion, so 3 stays 3.
    QTest::newRow("blank conversion") << QVariant(qlonglong(3)) << QStringLiteral("  ") << QList<double>{3};
}

void TstRealtimeChart::aReadingIsRecordedAsItsNumber()
{
    QFETCH(QVariant, reading);
    QFETCH(QString, expression);
    QFETCH(QList<double>, recorded);
    // The key is what gives the curve a binding; without it there would be no chartSample() to
    // compare with.
    QJsonObject properties{{"_curve_0_key", "v"}};
    if (!expression.isEmpty())
        properties.insert("_curve_0_expression", expression);
    auto chart = makeChart(properties);
    QVERIFY(chart && chart->curves().at(0).binding);
    // What the binding makes of the reading is what the curve records.
    const std::optional<double> expected = chart->curves().at(0).binding->chartSample(reading);
    // An empty optional becomes an empty list, so one column describes both a recorded number and
    // a reading that records nothing.
    QCOMPARE(expected ? QList<double>{*expected} : QList<double>{}, recorded);
    chart->receiveCurve(0, reading, DataSource());
    // Asks for more samples than the one expected, so a reading recorded twice would show up.
    const QList<double> tail = chart->history(0)->tail(10);
    QCOMPARE(tail, recorded);
    // Bit for bit: a conversion tells -0 from 0.
    for (qsizetype i = 0; i < tail.size(); ++i)
        QCOMPARE(std::signbit(tail.at(i)), std::signbit(recorded.at(i)));
    // A reading that yields no number leaves the curve waiting, as if nothing had arrived.
    QCOMPARE(chart->curves().at(0).quality, recorded.isEmpty() ? DataQuality::Waiting : DataQuality::Valid);
}

void TstRealtimeChart::aRecordingErrorIsShownAndRecordingGoesOn()
{
    auto chart = makeChart();
    chart->appendSample(0, 1.0);
    {
        // The history file may not grow: once its writes reach the disk, a sample is refused.
        FileSizeLimit limit(8);
        // Runs until the first refused sample shows its error. The bound of 20000 makes the loop
        // end even if no sample is refused; the check after it then fails.
        for (int k = 0; k < 20000 && !chart->statusLabel()->text().startsWith(QStringLiteral("记录失败: ")); ++k)
            chart->appendSample(0, 2.0);
        QVERIFY2(chart->statusLabel()->text().startsWith(QStringLiteral("记录失败: ")),
                 qPrintable(chart->statusLabel()->text()));
        // The prefix must be followed by a reason.
        QVERIFY(chart->statusLabel()->text().size() > QStringLiteral("记录失败: ").size());
    }
    // The limit ended with the block above, so the history can grow again. The count covers the
    // single 1.0 and each 2.0 that was accepted.
    const qint64 before = chart->history(0)->count();
    chart->appendSample(0, 3.0);
    QCOMPARE(chart->history(0)->count(), before + 1);
    QCOMPARE(chart->history(0)->last(), std::optional<double>(3.0));

    // What was refused left no hole: the saved recording holds exactly the recorded samples.
    QTemporaryDir folder;
    const QString path = folder.filePath("after.csv");
    QVERIFY(chart->saveHistory(path));
    QStringList names;
    QList<QList<double>> values;
    QVERIFY(readChartFile(fileBytes(path), ChartFileFormat::Csv, names, values));
    QCOMPARE(values.first().size(), before + 1);
    QCOMPARE(values.first().first(), 1.0);
    QCOMPARE(values.first().last(), 3.0);
    // With 1000 accepted samples of 2.0, before is 1001 and the file holds 1002 values: the 1.0,
    // the thousand and the final 3.0. A refused sample that was written after all would raise this
    // count.
    QCOMPARE(values.first().count(2.0), before - 1);
}

void TstRealtimeChart::clearEmptiesTheCurvesButKeepsReferences()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("run.csv");
    QVERIFY(writeChart(path, {"A"}, {{1, 2, 3}}));
    auto chart = makeChart();
    // With 300 samples the window starts at 100, past the end of the three-value reference, so the
    // overlay can only appear once clearing moves the window back.
    fill(chart.get(), 0, 300);
    QVERIFY(chart->loadReference(path));
    // Puts up a cursor so that clearing has one to remove.
    chart->onCursorMoved(1.0);
    chart->findChild<LumoraQt::ToolButton *>("chartClear")->click();
    QCOMPARE(chart->history(0)->count(), 0);
    QVERIFY(!chart->isCursorShown());
    QVERIFY(!chart->plot()->cursorVisible);
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
    QCOMPARE(chart->references().size(), 1);
    // The window starts at 0 again, so the reference is drawn from its start.
    QCOMPARE(chart->plot()->overlayValues, (QList<QList<double>>{{1, 2, 3}}));
    // With no samples there is no newest index either, so the reference is kept and drawn but has
    // no live value to show.
    QCOMPARE(headerValues(chart.get()), (QStringList{"--", "--"}));
}

void TstRealtimeChart::fewerCurvesKeepTheFirstHistories()
{
    auto chart = makeChart({{"curveCount", 3}});
    // The curves get 10, 11 and 12 samples, so each history can be told by its length. After the
    // change 10 and 11 must remain, in that order.
    for (int i = 0; i < 3; ++i)
        fill(chart.get(), i, 10 + i);
    chart->onCursorMoved(2.0);
    chart->setProperties({{"curveCount", 2}});
    QCOMPARE(chart->historyCount(), 2);
    QCOMPARE(chart->history(0)->count(), 10);
    QCOMPARE(chart->history(1)->count(), 11);
    // Applying properties removes the cursor, so the header below shows each curve's newest sample
    // instead of sample 2.
    QVERIFY(!chart->isCursorShown());
    QCOMPARE(chart->plot()->seriesCount(), 2);
    QCOMPARE(headerValues(chart.get()), (QStringList{"9", "10"}));
}

void TstRealtimeChart::theCursorReadsTheNearestSampleHalvesToEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("values");
    // A position halfway between two samples goes to the even one: 12.5 to 12 and 13.5 to 14. The
    // second curve holds samples 0 to 12, so it has a value at 12 and none at 14.
    QTest::newRow("12.5 reads 12") << 12.5 << "游标: x=12" << QStringList{"12", "12"};
    QTest::newRow("13.5 reads 14") << 13.5 << "游标: x=14" << QStringList{"14", "--"};
    QTest::newRow("left of 0") << -1.0 << "游标: x=-1" << QStringList{"--", "--"};
    QTest::newRow("beyond every tail") << 40.0 << "游标: x=40" << QStringList{"--", "--"};
}

void TstRealtimeChart::theCursorReadsTheNearestSampleHalvesToEven()
{
    QFETCH(double, x);
    QFETCH(QString, status);
    QFETCH(QStringList, values);
    auto chart = makeChart({{"curveCount", 2}});
    // Both curves are shorter than the 200-point window, so a cursor position equals the sample
    // number and also the sample's value.
    fill(chart.get(), 0, 30);
    fill(chart.get(), 1, 13);
    chart->onCursorMoved(x);
    QVERIFY(chart->isCursorShown());
    QCOMPARE(chart->statusLabel()->text(), status);
    QCOMPARE(headerValues(chart.get()), values);
    // A refresh keeps the cursor read-out; a cleared cursor returns to the live one.
    chart->refresh();
    QCOMPARE(headerValues(chart.get()), values);
    chart->onCursorCleared();
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
    // Without the cursor each curve shows its own newest sample, 29 and 12, although the shorter
    // one has nothing at index 29.
    QCOMPARE(headerValues(chart.get()), (QStringList{"29", "12"}));
}

void TstRealtimeChart::theCursorReadsReferencesAtTheWindowIndex()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("ref.json");
    QList<double> column;
    // The half added to each value tells a reference reading from a curve reading at the same
    // index.
    for (int k = 0; k < 1000; ++k)
        column.append(k + 0.5);
    QVERIFY(writeChart(path, {"R"}, {column}));
    auto chart = makeChart();
    fill(chart.get(), 0, 500);
    QVERIFY(chart->loadReference(path));
    chart->onCursorMoved(10.0);
    // 500 samples put the window start at 300, so cursor position 10 means index 310 for the curve
    // and the reference alike.
    QCOMPARE(headerValues(chart.get()), (QStringList{"310", "310.5"}));
}

void TstRealtimeChart::saveNamesTakeTheChosenFilter_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("json");
    const QString csv = QStringLiteral("CSV文件 (*.csv)");
    const QString json = QStringLiteral("JSON文件 (*.json)");
    // The filter only supplies a suffix that the name lacks. The format then follows the name:
    // data.txt is written as CSV despite the JSON filter, and DATA.JSON as JSON despite the CSV
    // filter, whatever the case of its letters.
    QTest::newRow("csv filter") << "data" << csv << "data.csv" << false;
    QTest::newRow("json filter") << "data" << json << "data.json" << true;
    QTest::newRow("own suffix") << "data.txt" << json << "data.txt" << false;
    QTest::newRow("upper-case json") << "DATA.JSON" << csv << "DATA.JSON" << true;
}

void TstRealtimeChart::saveNamesTakeTheChosenFilter()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(bool, json);
    const ChartFileFormat format = json ? ChartFileFormat::Json : ChartFileFormat::Csv;
    QTemporaryDir folder;
    DialogAnswers dialogs;
    dialogs.answerSave(folder.filePath(chosen), filter);
    auto chart = makeChart({{"_curve_0_name", "T"}});
    fill(chart.get(), 0, 3);
    chart->findChild<LumoraQt::ToolButton *>("chartSave")->click();
    QCOMPARE(dialogs.askedCaption, QStringLiteral("保存完整曲线数据"));
    QCOMPARE(dialogs.offeredFilter, QStringLiteral("CSV文件 (*.csv);;JSON文件 (*.json)"));
    // The folder must hold exactly this one file, so neither a second name nor a leftover passes.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
    QStringList names;
    QList<QList<double>> values;
    QString error;
    // Reads with the format the row expects, so a file that has the right name but the other
    // format fails here.
    QVERIFY2(readChartFile(fileBytes(folder.filePath(written)), format, names, values, &error), qPrintable(error));
    QCOMPARE(names, QStringList{"T"});
    QCOMPARE(values, (QList<QList<double>>{{0, 1, 2}}));
    QCOMPARE(chart->statusLabel()->text(), QStringLiteral("实时"));
}

void TstRealtimeChart::savingWritesEverySampleOfEveryCurve()
{
    QTemporaryDir folder;
    auto chart = makeChart({{"curveCount", 2}});
    // Far more than the 10000 points the window can ever show, so the samples have to come from
    // the full recording and not from what is on display.
    constexpr int kSamples = 50000;
    for (int k = 0; k < kSamples; ++k) {
        // Quarters are exact in binary, so the values can be compared after the trip through text.
        // The second curve is negative, which would reveal swapped columns.
        chart->appendSample(0, k * 0.25);
        chart->appendSample(1, -k);
    }
    const QString path = folder.filePath("all.csv");
    QVERIFY(chart->saveHistory(path));
    QStringList names;
    QList<QList<double>> values;
    QVERIFY(readChartFile(fileBytes(path), ChartFileFormat::Csv, names, values));
    QCOMPARE(names, (QStringList{"曲线1", "曲线2"}));
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).size(), kSamples);
    QCOMPARE(values.at(1).size(), kSamples);
    // Checks 51 rows spread over the file, the last at 49850; the final sample is checked on its
    // own below.
    for (int k = 0; k < kSamples; k += 997) {
        QCOMPARE(values.at(0).at(k), k * 0.25);
        QCOMPARE(values.at(1).at(k), double(-k));
    }
    QCOMPARE(values.at(0).last(), (kSamples - 1) * 0.25);
}

void TstRealtimeChart::aFailedSaveLeavesNoFile()
{
    QTemporaryDir folder;
    auto chart = makeChart();
    fill(chart.get(), 0, 5);
    // The parent folders do not exist, so the file cannot be created and saving must fail with a
    // message.
    const QString missing = folder.filePath("no/such/folder/x.csv");
    QVERIFY(!chart->saveHistory(missing));
    QVERIFY(chart->statusLabel()->text().startsWith(QStringLiteral("保存失败: ")));
    QVERIFY(!QFile::exists(missing));

    // Nothing may be left behind at the top of the folder either, such as a partly written file.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

void TstRealtimeChart::aFailedWriteKeepsTheOldFile()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath("old.csv");
    {
        // The block closes the file, so its three bytes are in place before the save tries to
        // replace it.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    auto chart = makeChart();
    // Filled before the limit applies, so it is the save that runs into it. As text, 20000 samples
    // need at least 40000 bytes, a digit and a separator each.
    fill(chart.get(), 0, 20000);
    {
        FileSizeLimit limit(4096);
        QVERIFY(!chart->saveHistory(existing));
    }
    QVERIFY2(chart->statusLabel()->text().startsWith(QStringLiteral("保存失败: ")),
             qPrintable(chart->statusLabel()->text()));
    // The failed save must not touch the earlier content, and the listing below shows that no
    // temporary file stays beside it.
    QCOMPARE(fileBytes(existing), QByteArray("old"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"old.csv"});
}

void TstRealtimeChart::savingBeforeAnySampleWritesTheNames()
{
    QTemporaryDir folder;
    // Only the second curve is named, so the file must mix a default name with a given one.
    auto chart = makeChart({{"curveCount", 2}, {"_curve_1_name", "压力"}});
    const QString path = folder.filePath("empty.json");
    QVERIFY(chart->saveHistory(path));
    QStringList names;
    QList<QList<double>> values;
    QVERIFY(readChartFile(fileBytes(path), ChartFileFormat::Json, names, values));
    QCOMPARE(names, (QStringList{"曲线1", "压力"}));
    // Accepts both a reader that returns an empty column for each name and one that returns no
    // columns.
    for (const QList<double> &column : values)
        QVERIFY(column.isEmpty());
}

void TstRealtimeChart::loadedReferencesContinueThePalette()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("run1.csv");
    // The columns have different lengths; B must come back with its single value and no padding.
    QVERIFY(writeChart(path, {"A", "B"}, {{1, 2}, {3}}));
    DialogAnswers dialogs;
    dialogs.answerOpen(path);
    auto chart = makeChart({{"curveCount", 3}});
    chart->findChild<LumoraQt::ToolButton *>("chartLoad")->click();
    QCOMPARE(dialogs.askedCaption, QStringLiteral("加载对比曲线"));
    QCOMPARE(dialogs.offeredFilter, QStringLiteral("CSV文件 (*.csv);;JSON文件 (*.json)"));
    QCOMPARE(chart->references().size(), 2);
    // A reference is named after its column, followed by the file's name without the suffix, which
    // keeps columns of the same name from different files apart.
    QCOMPARE(chart->references().at(0).name, QStringLiteral("A（run1）"));
    QCOMPARE(chart->references().at(1).name, QStringLiteral("B（run1）"));
    QCOMPARE(chart->references().at(1).values, QList<double>{3});
    QVERIFY(!chart->clearReferenceButton()->isHidden());
    // The three curves use colours 0 to 2, so the references go on with 3 and 4 and none shares a
    // colour with a curve.
    QCOMPARE(chart->plot()->overlayColors, (QList<QColor>{chartSeriesColor(3), chartSeriesColor(4)}));
    const QList<ChartHeader::Entry> &entries = chart->header()->entries;
    QCOMPARE(entries.size(), 5);
    // The header lists the curves first, so with three of them entry 3 is the first reference; its
    // dashes set it apart from a live curve.
    QVERIFY(entries.at(3).dashed);
    QCOMPARE(entries.at(3).color, chartSeriesColor(3));
    QCOMPARE(entries.at(3).name, QStringLiteral("A（run1）"));

    chart->clearReferenceButton()->click();
    QVERIFY(chart->references().isEmpty());
    QVERIFY(chart->clearReferenceButton()->isHidden());
    QCOMPARE(chart->header()->entries.size(), 3);
    // No more stored widths than entries may remain once the references are gone.
    QVERIFY(chart->header()->widths.size() <= 3);
}

void TstRealtimeChart::aSecondLoadReplacesAFailedLoadKeeps()
{
    QTemporaryDir folder;
    // The name has two dots: only the last suffix is dropped, so the reference is labelled
    // first.run.
    const QString first = folder.filePath("first.run.csv");
    const QString second = folder.filePath("second.json");
    const QString broken = folder.filePath("broken.csv");
    QVERIFY(writeChart(first, {"A", "B"}, {{1}, {2}}));
    QVERIFY(writeChart(second, {"C"}, {{5}}));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A UTF-8 byte order mark, a name row and a value that is no number. The literal is split
        // because the letter A is a hex digit and would otherwise be taken into the \xBF escape.
        file.write("\xEF\xBB\xBF" "A\r\nabc\r\n");
    }
    auto chart = makeChart();
    QVERIFY(chart->loadReference(first));
    QCOMPARE(chart->references().first().name, QStringLiteral("A（first.run）"));
    // Curves and references share one numbering. With a single curve at 0, number 1 is the first
    // reference, that is overlay 0.
    chart->toggleCurve(1);
    QCOMPARE(chart->plot()->overlayHidden, QList<bool>{true});
    QVERIFY(chart->loadReference(second));
    QCOMPARE(chart->references().size(), 1);
    QCOMPARE(chart->references().first().name, QStringLiteral("C（second）"));
    // The hidden mark belonged to the replaced reference and must not carry over to the new one at
    // the same position.
    QVERIFY(chart->plot()->overlayHidden.isEmpty());

    QVERIFY(!chart->loadReference(broken));
    QVERIFY(chart->statusLabel()->text().startsWith(QStringLiteral("加载失败: ")));
    QVERIFY(!chart->loadReference(folder.filePath("missing.csv")));
    QVERIFY(chart->statusLabel()->text().startsWith(QStringLiteral("加载失败: ")));
    // A file that does not parse and a file that does not exist both fail before anything is
    // replaced, so the reference from the last good load stays.
    QCOMPARE(chart->references().size(), 1);
    QCOMPARE(chart->references().first().name, QStringLiteral("C（second）"));
}

void TstRealtimeChart::aHiddenReferenceIsNeitherDrawnNorFitted()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("big.csv");
    // The reference lies far above the curve's values 0 to 2, so the fitted maximum shows whether
    // it was counted.
    QVERIFY(writeChart(path, {"Big"}, {{1000, 2000}}));
    auto chart = makeChart();
    fill(chart.get(), 0, 3);
    QVERIFY(chart->loadReference(path));
    QVERIFY(chart->plot()->fittedView.yMaximum >= 2000);
    chart->toggleCurve(1);
    QVERIFY(!chart->header()->entries.at(1).visible);
    // Hiding must also refit the view: left at the reference's scale, the live curve would be a
    // flat line at the bottom.
    QVERIFY(chart->plot()->fittedView.yMaximum < 1000);
    chart->toggleCurve(1);
    QVERIFY(chart->header()->entries.at(1).visible);
    QVERIFY(chart->plot()->fittedView.yMaximum >= 2000);
}

void TstRealtimeChart::applyRemovesTheReferences()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("r.csv");
    QVERIFY(writeChart(path, {"A"}, {{1}}));
    auto chart = makeChart();
    QVERIFY(chart->loadReference(path));
    chart->toggleCurve(1);
    // The count is the one already in use, so it is the applying itself that removes the
    // references, not a change in the number of curves.
    chart->setProperties({{"curveCount", 1}});
    QVERIFY(chart->references().isEmpty());
    // The mark for the hidden reference goes with it; otherwise the next reference loaded could
    // start out hidden.
    QVERIFY(chart->plot()->overlayHidden.isEmpty());
    QVERIFY(chart->clearReferenceButton()->isHidden());
    QCOMPARE(chart->header()->entries.size(), 1);
}

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
TMSL_TEST_MAIN(TstRealtimeChart)
#include "tst_realtime_chart.moc"
