// The digital timing chart widget: its window box, the bit-word preview and readout, the channel
// menu, channel levels, and a running project feeding CAN and data-point channels.
#include "widgets/charts/digital_timing_chart.h"

#include "comm/can/can_backend.h"
#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/menu/checkable_menu.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "runtime/project_data.h"
#include "widgets/charts/digital_timing_widget.h"
#include "widgets/widget_factory.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The chart has no parent, so the returned pointer owns it. The result is null if the factory
// yields nothing or a widget of another type.
std::unique_ptr<DigitalTimingChartWidget> buildChart(const QJsonObject &properties = {})
{
    HmiWidget *widget = buildHmiWidget(QStringLiteral("DigitalTimingChart"), properties, nullptr, QString());
    return std::unique_ptr<DigitalTimingChartWidget>(qobject_cast<DigitalTimingChartWidget *>(widget));
}

// A chart node whose channel i reads the fields of channels[i].
QJsonObject timingChartNode(const QString &id, const QList<QJsonObject> &channels)
{
    // This source mode gives each channel a binding of its own, and curveCount must agree with the
    // number of bindings written below.
    QJsonObject properties{{"timingSource", "逐路绑定"}, {"curveCount", int(channels.size())}};
    for (int i = 0; i < channels.size(); ++i) {
        // The fields are flattened into the chart's own properties: a "key" of "b" in channels[1]
        // becomes "_curve_1_key".
        for (auto it = channels.at(i).begin(); it != channels.at(i).end(); ++it)
            properties.insert(QStringLiteral("_curve_%1_%2").arg(i).arg(it.key()), it.value());
    }
    return widgetNode(id, "DigitalTimingChart", geometryOf(10, 10, 500, 260), {}, properties);
}

// Channel n is bit n of the masks. A sample with bit 0 high, bit 1 low and bit 2 unknown gives
// {true, false, nullopt} for a count of 3, so one comparison covers level and validity together.
QList<std::optional<bool>> levelsOf(const TimingLevels &levels, int count)
{
    QList<std::optional<bool>> result;
    for (int n = 0; n < count; ++n)
        result.append(levels.level(quint32(1) << n));
    return result;
}

// An empty plot gives default levels, since back() on an empty container is undefined. A test that
// must tell "nothing stored" from "stored as unknown" looks at samples itself.
TimingLevels newest(const DigitalTimingChartWidget *chart)
{
    return chart->plot->samples.empty() ? TimingLevels() : chart->plot->samples.back().levels;
}

} // namespace

// The tests work at two depths. Some build a bare chart and feed it through properties, setters or
// a bound value; others run a whole project in a CardRun and feed it through ProjectData, emitted
// hub signals or a virtual CAN bus. Both then read the chart's members directly, mainly
// plot->samples, where a sample holds one mask of known channels and one of high channels. Samples
// are stored at once, while the readout text may follow with the refresh timer, so its checks
// often wait.
class TstDigitalTimingChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theWindowBoxOffersPresetsAndOneCustomItem();
    void theWindowIsClampedAndNotStored();
    void theBitWordPreviewAndReadout_data();
    void theBitWordPreviewAndReadout();
    void aBadValueGivesNoWordAndEveryChannelUnknown_data();
    void aBadValueGivesNoWordAndEveryChannelUnknown();
    void channelMenuRowsNameTheBits_data();
    void channelMenuRowsNameTheBits();
    void aValueIsALevelOnlyAtExactlyZeroOrOne_data();
    void aValueIsALevelOnlyAtExactlyZeroOrOne();
    void dataPointChannelsFollowTheProjectWhileItRuns();
    void canChannelsTakeOnlyTheirFrames();
    void aRepeatedFrameFollowsItsStreamAndCompetitors();
    void aVirtualBusAndAProjectParameterFeedTheChannels();
    void masksAndTheWindowComeFromViewPreferences();
    void aCustomWindowComesFromTheDialog();
    void theChartMayGoWhileTheWindowDialogIsOpen();
    void theReadoutShowsTheCursorAndAnExpiredBinding();
    void aFailedHistoryIsNotifiedOnceAndDrawingGoesOn();
};

void TstDigitalTimingChart::theWindowBoxOffersPresetsAndOneCustomItem()
{
    const auto chart = buildChart();
    QVERIFY(chart);
    LumoraQt::ComboBox *box = chart->windowBox;
    // Six presets plus the custom entry, which is recognised by its data 0 and not by its
    // position.
    QCOMPARE(box->count(), 7);
    QCOMPARE(box->currentData().toInt(), 10);
    QCOMPARE(box->itemText(6), QStringLiteral("自定义…"));
    QCOMPARE(box->itemData(6).toInt(), 0);
    QCOMPARE(box->itemText(0), QStringLiteral("2 秒"));

    // 45 is not a preset, so it gets an item of its own at index 6, which pushes the custom entry
    // to index 7.
    chart->setWindowSeconds(45);
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->itemText(6), QStringLiteral("45 秒"));
    QCOMPARE(box->currentIndex(), 6);
    // A second custom length takes over the existing item: the count stays 8 and index 6 changes
    // from 45 to 90.
    chart->setWindowSeconds(90);
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->itemData(6).toInt(), 90);
    // 30 is a preset, so it is merely selected; the 90 item stays available.
    chart->setWindowSeconds(30);
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->currentData().toInt(), 30);
    QCOMPARE(box->itemData(6).toInt(), 90);
    QCOMPARE(chart->plot->windowLength, 30);
}

void TstDigitalTimingChart::theWindowIsClampedAndNotStored()
{
    const auto chart = buildChart();
    // The accepted range is 1 to 3600 seconds: 0 is raised to 1 and 5000 is cut to 3600.
    chart->setWindowSeconds(0);
    QCOMPARE(chart->windowSeconds, 1);
    chart->setWindowSeconds(5000);
    QCOMPARE(chart->windowSeconds, 3600);
    // The box must show the clamped length, not the 5000 that was asked for.
    QCOMPARE(chart->windowBox->currentData().toInt(), 3600);
    // Not attached, the preview spans the window.
    QCOMPARE(chart->plot->presentTime, 3600.0);
}

void TstDigitalTimingChart::theBitWordPreviewAndReadout_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<quint32>("high");

    // 165 is 0xA5. The readout pads to one hex digit for every four bits, so the same value reads
    // 0x00A5 at a width of 16.
    QTest::newRow("165, 8 bits") << QJsonValue(165) << 8 << "0xA5" << 0xA5u;
    QTest::newRow("165, 16 bits") << QJsonValue(165) << 16 << "0x00A5" << 0xA5u;
    QTest::newRow("5") << QJsonValue(5) << 8 << "0x05" << 5u;
    // Eight bits end at 255, so 256 gives no word: the placeholder text appears and the plot stays
    // empty.
    QTest::newRow("256") << QJsonValue(256) << 8 << "待数据" << 0u;
}

void TstDigitalTimingChart::theBitWordPreviewAndReadout()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, width);
    QFETCH(QString, readout);
    QFETCH(quint32, high);

    // The value is present before the width is set, so setBitProfiles() has to work out the
    // preview and the readout again.
    const auto chart = buildChart(QJsonObject{{"value", value}});
    chart->setBitProfiles(QJsonObject{{"default", QJsonObject{{"width", width}}}});
    QCOMPARE(chart->channelCount, width);
    QCOMPARE(chart->readoutLabel->text(), readout);
    if (readout == QStringLiteral("待数据")) {
        QVERIFY(chart->plot->samples.empty());
        return;
    }
    QCOMPARE(chart->plot->samples.size(), size_t(1));
    QCOMPARE(chart->plot->samples.front().levels.high, high);
    // Every bit inside the width is known, including the low ones: a width of 8 gives 0xFF and a
    // width of 16 gives 0xFFFF, although 165 sets bits only in the lower half.
    QCOMPARE(chart->plot->samples.front().levels.known, (quint32(1) << width) - 1);
    // Without a project the preview ends at the default window length of 10 seconds.
    QCOMPARE(chart->plot->presentTime, 10.0);
}

void TstDigitalTimingChart::aBadValueGivesNoWordAndEveryChannelUnknown_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("word"); // -1 for none

    QTest::newRow("165") << QVariant(165) << 8 << 165;
    // Text holding a whole number counts as that number.
    QTest::newRow("text 255") << QVariant(QStringLiteral("255")) << 8 << 255;
    QTest::newRow("256 in 8 bits") << QVariant(256) << 8 << -1;
    QTest::newRow("256 in 16 bits") << QVariant(256) << 16 << 256;
    // 65536 is one more than 16 bits can hold.
    QTest::newRow("65536 in 16 bits") << QVariant(65536) << 16 << -1;
    QTest::newRow("negative") << QVariant(-1) << 8 << -1;
    QTest::newRow("fraction") << QVariant(2.5) << 8 << -1;
    // A boolean is refused as a word even though QVariant could turn true into 1.
    QTest::newRow("boolean") << QVariant(true) << 8 << -1;
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 8 << -1;
}

void TstDigitalTimingChart::aBadValueGivesNoWordAndEveryChannelUnknown()
{
    QFETCH(QVariant, value);
    QFETCH(int, width);
    QFETCH(int, word);

    const auto chart = buildChart();
    chart->setBitProfiles(QJsonObject{{"default", QJsonObject{{"width", width}}}});
    // word() is checked by itself first. A missing result is mapped to -1, which no valid word can
    // equal, so one column covers both outcomes.
    const std::optional<quint16> result = chart->word(value);
    QCOMPARE(result ? int(*result) : -1, word);

    // The same value now takes the path of a bound value, which needs an entry parsed from widget
    // JSON.
    const std::optional<BindingEntry> binding = BindingEntry::fromWidget(QJsonObject{
        {"type", "DigitalTimingChart"}, {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", "p"}}}});
    QVERIFY(binding);
    static_cast<HmiWidget *>(chart.get())->applyBoundValue(value, *binding);
    // The word is accepted or refused as a whole: 256 makes all 16 channels known at a width of 16
    // and none at a width of 8.
    QCOMPARE(newest(chart.get()).known, word < 0 ? 0u : (quint32(1) << width) - 1);
}

void TstDigitalTimingChart::channelMenuRowsNameTheBits_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");

    // In the status word mode a row carries the bit index followed by the name, and a name equal
    // to the index is not repeated. With a binding for each channel the name stands alone.
    QTest::newRow("bit named as its index") << "状态字" << "B3" << "B3";
    QTest::newRow("bit with a name") << "状态字" << "Pump" << "B3 · Pump";
    QTest::newRow("channel mode") << "逐路绑定" << "Pump" << "Pump";
}

void TstDigitalTimingChart::channelMenuRowsNameTheBits()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, row);

    // The name is given twice, here for channel 3 and below for bit 3, so one setup serves both
    // modes and timingSource decides which name is used.
    QJsonObject properties{{"timingSource", source}, {"curveCount", 4}, {"_curve_3_name", name}};
    const auto chart = buildChart(properties);
    QJsonArray bits;
    // The other bits keep their index as name, so only bit 3 can produce the row being looked for.
    for (int n = 0; n < 8; ++n)
        bits.append(QJsonObject{{"name", n == 3 ? name : QStringLiteral("B%1").arg(n)}});
    chart->setBitProfiles(QJsonObject{{"default", QJsonObject{{"width", 8}, {"bits", bits}}}});
    chart->show();
    chart->selectChannels();
    auto *menu = chart->findChild<LumoraQt::CheckableMenu *>();
    QVERIFY(menu);
    const QList<QAction *> actions = menu->menuActions();
    // One row for showing everything plus at least four channels. The status word mode has eight
    // bits and so more rows.
    QVERIFY(actions.size() >= 5);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("全部显示"));
    QStringList texts;
    for (QAction *action : actions)
        texts.append(action->text());
    // The row is searched for in the whole menu, and on failure all texts are printed, joined by
    // bars.
    QVERIFY2(texts.contains(row), qPrintable(texts.join(QLatin1Char('|'))));
    menu->close();
}

void TstDigitalTimingChart::aValueIsALevelOnlyAtExactlyZeroOrOne_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("level"); // 1 high, 0 low, -1 unknown

    QTest::newRow("1") << QVariant(1) << QString() << 1;
    // Zero is given as a floating-point number: the numeric value counts, not the type that
    // carries it.
    QTest::newRow("0") << QVariant(0.0) << QString() << 0;
    // Neither 2 nor 0.5 is rounded or read as true; anything numeric other than 0 and 1 is
    // unknown.
    QTest::newRow("2") << QVariant(2) << QString() << -1;
    QTest::newRow("0.5") << QVariant(0.5) << QString() << -1;
    QTest::newRow("text") << QVariant(QStringLiteral("on")) << QString() << -1;
    // The expression runs before the comparison: 6 - 5 is 1, hence high. The raw 6 would be
    // unknown.
    QTest::newRow("converted first") << QVariant(6) << QStringLiteral("value - 5") << 1;
}

void TstDigitalTimingChart::aValueIsALevelOnlyAtExactlyZeroOrOne()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expression);
    QFETCH(int, level);

    const std::optional<BindingEntry> binding = BindingEntry::fromWidget(QJsonObject{
        {"type", "DigitalTimingChart"},
        {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", "p"}, {"expression", expression}}}});
    QVERIFY(binding);
    // levelOf() is static, so the rule is tested without building a chart.
    const std::optional<bool> result = DigitalTimingChartWidget::levelOf(*binding, value);
    // An empty result becomes -1, which keeps unknown apart from low.
    QCOMPARE(result.has_value() ? int(*result) : -1, level);
}

void TstDigitalTimingChart::dataPointChannelsFollowTheProjectWhileItRuns()
{
    CardRun run;
    Project project = projectOf(QJsonArray{timingChartNode(
        "chart", {QJsonObject{{"parseMode", "工程数据点"}, {"key", "a"}},
                  QJsonObject{{"parseMode", "工程数据点"}, {"key", "b"}},
                  QJsonObject{{"parseMode", "工程数据点"}, {"key", "missing"}, {"sourceCardId", "nowhere"}}})});
    // "a" starts at 1, a valid level, and "b" at 7, which is a value but no level. The third
    // channel names a source that is not in the project.
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"initialValue", 1}},
                                                      QJsonObject{{"name", "b"}, {"initialValue", 7}}}}};
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    QCOMPARE(chart->inputs.size(), size_t(3));
    ProjectData *data = run.context()->projectData();
    // The initial values are already in the plot after the start: 1 gives high, while 7 and the
    // absent source both give unknown.
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, std::nullopt, std::nullopt}));
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("有效 1/3 路"));
    QVERIFY(chart->refreshTimer.isActive());

    // The value is passed as text, yet "0" must still count as the number 0 and turn channel 1
    // low.
    QVERIFY(data->setParameter("b", "0"));
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, false, std::nullopt}));
    // The sample is stored inside setParameter(), but the text is only brought up to date on a
    // later refresh, so this check waits.
    QTRY_COMPARE(chart->readoutLabel->text(), QStringLiteral("有效 2/3 路"));
    const size_t stored = chart->plot->samples.size();
    // The same levels again store nothing.
    QVERIFY(data->setParameter("b", "0"));
    QCOMPARE(chart->plot->samples.size(), stored);
    // The history on file and the samples in the plot must grow in step.
    QCOMPARE(chart->history.count(), qint64(stored));

    // Hidden or showing a recording, the chart does not refresh.
    chart->hide();
    QVERIFY(!chart->refreshTimer.isActive());
    chart->show();
    QVERIFY(chart->refreshTimer.isActive());
    TimingRecording recording;
    // One channel with one sample at 0 s, high and known, is enough to make the plot count as
    // showing a recording.
    recording.channels = QStringList{QStringLiteral("A")};
    recording.samples = {TimingSample{0.0, {1, 1}}};
    chart->plot->setRecording(recording);
    chart->updateRefreshTimer();
    QVERIFY(!chart->refreshTimer.isActive());
    // Unlike setRecording() on the plot, which the test follows with updateRefreshTimer(), this
    // call has to start the timer again by itself.
    chart->returnToLive();
    QVERIFY(chart->refreshTimer.isActive());

    // Stopping turns every trace unknown once; values meanwhile are ignored.
    run.context()->setActive(false);
    // Exactly one sample is added, so the traces end at the stop instead of running on at their
    // last level.
    QCOMPARE(chart->plot->samples.size(), stored + 1);
    QCOMPARE(newest(chart).known, 0u);
    QVERIFY(!chart->refreshTimer.isActive());
    QVERIFY(!chart->exportButton->isEnabled());
    // "a" was 1, so this is a real change that would have stored a sample while the project was
    // running.
    QVERIFY(data->setParameter("a", "0"));
    QCOMPARE(chart->plot->samples.size(), stored + 1);
}

void TstDigitalTimingChart::canChannelsTakeOnlyTheirFrames()
{
    CardRun run;
    // Channel 0 reads eight bits of frame 0x123 from canA alone, while channel 1 takes a signal
    // called Pump from any CAN link. The two cards supply the link ids the bindings refer to.
    run.start(QJsonArray{
        widgetNode("canA", "CanConfigCard"),
        widgetNode("canB", "CanConfigCard"),
        timingChartNode("chart", {QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "canA"}, {"canId", "123"},
                                        {"canBitLength", 8}},
                            QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "@all"}, {"key", "Pump"}}}),
    });
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();
    QVERIFY(chart->inputs.at(0).binding);
    QVERIFY(chart->inputs.at(1).binding);
    CommHub *hub = run.hub();
    // The signals are emitted by hand below, so these two sources stand in for open links. linkId
    // says which card a frame came from and streamId which connection of it.
    DataSource a;
    a.linkId = QStringLiteral("canA");
    a.isCan = true;
    a.streamId = 11;
    DataSource b = a;
    b.linkId = QStringLiteral("canB");
    b.streamId = 12;
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray("\x01", 1);
    Message empty;

    // A frame whose channels all resolve unknown stores nothing.
    CanFrame other = frame;
    // Eight bits of 0x05 read as 5, which is no level, and the decoded message is empty, so
    // neither channel has anything to store.
    other.data = QByteArray("\x05", 1);
    Q_EMIT hub->canFrameDecoded(other, empty, a);
    QVERIFY(chart->plot->samples.empty());
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("待数据"));
    // With nothing stored there is nothing to scroll, so the timer has to stay off even though the
    // chart is visible.
    QVERIFY(!chart->refreshTimer.isActive());

    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    QCOMPARE(levelsOf(newest(chart), 2), (QList<std::optional<bool>>{true, std::nullopt}));
    // Another identifier, another link, a remote or an error frame change nothing.
    CanFrame elsewhere = frame;
    elsewhere.id = 0x124;
    elsewhere.data = QByteArray("\x00", 1);
    Q_EMIT hub->canFrameDecoded(elsewhere, empty, a);
    // This frame would turn channel 0 low if it were let through. It is tried from the wrong link,
    // then as a remote frame and then as an error frame; a filter that failed would show up as
    // false in the comparison below.
    CanFrame low = frame;
    low.data = QByteArray("\x00", 1);
    Q_EMIT hub->canFrameDecoded(low, empty, b);
    CanFrame remote = low;
    remote.remote = true;
    Q_EMIT hub->canFrameDecoded(remote, empty, a);
    CanFrame error = low;
    error.error = true;
    Q_EMIT hub->canFrameDecoded(error, empty, a);
    QCOMPARE(levelsOf(newest(chart), 2), (QList<std::optional<bool>>{true, std::nullopt}));

    // "@all" takes a named signal from either link; a message without it leaves it as it was.
    Message named;
    // The signal travels with identifier 0x124, so channel 0 cannot be affected and only the name
    // decides.
    named.insert(QStringLiteral("Pump"), 0);
    Q_EMIT hub->canFrameDecoded(elsewhere, named, b);
    QCOMPARE(levelsOf(newest(chart), 2), (QList<std::optional<bool>>{true, false}));
    Q_EMIT hub->canFrameDecoded(elsewhere, empty, a);
    QCOMPARE(levelsOf(newest(chart), 2), (QList<std::optional<bool>>{true, false}));
    QTRY_COMPARE(chart->readoutLabel->text(), QStringLiteral("有效 2/2 路"));

    // Closing the stream that delivered the named signal leaves it without a valid source.
    Q_EMIT hub->streamClosed(b);
    // Channel 0 keeps its level because it was fed by stream 11 of canA, which is still open.
    QCOMPARE(levelsOf(newest(chart), 2), (QList<std::optional<bool>>{true, std::nullopt}));

    // A stopped project takes no frames; a restart starts every CAN channel from nothing.
    run.context()->setActive(false);
    QCOMPARE(newest(chart).known, 0u);
    const size_t stored = chart->plot->samples.size();
    Q_EMIT hub->canFrameDecoded(low, empty, a);
    QCOMPARE(chart->plot->samples.size(), stored);
    // The stop clears what the routing held, but the parsed binding stays, ready for the next
    // start.
    QVERIFY(!chart->inputs.at(0).routed.held);
    QVERIFY(chart->inputs.at(0).binding);
}

void TstDigitalTimingChart::aRepeatedFrameFollowsItsStreamAndCompetitors()
{
    CardRun run;
    // Channels 0 and 1 read bit 0 and bit 1 of the same frame, so a payload of 0x01 gives high and
    // low. Channel 2 follows a project parameter and shows whether CAN traffic disturbs its
    // neighbours.
    Project project = projectOf(QJsonArray{
        widgetNode("canA", "CanConfigCard"),
        timingChartNode("chart", {QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "canA"}, {"canId", "123"},
                                        {"canBitLength", 1}},
                            QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "canA"}, {"canId", "123"},
                                        {"canStartBit", 1}, {"canBitLength", 1}},
                            QJsonObject{{"parseMode", "工程数据点"}, {"key", "p"}}}),
    });
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}}};
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    CommHub *hub = run.hub();
    DataSource a;
    a.linkId = QStringLiteral("canA");
    a.isCan = true;
    a.streamId = 21;
    // Same link id, new stream id: the chart must see this as a different sender.
    DataSource later = a;
    later.streamId = 22;
    CanFrame frame;
    frame.id = 0x123;
    frame.data = QByteArray("\x01", 1);
    const Message empty;
    // The parameter's initial value may already have stored samples, so growth is measured from
    // here and not from zero.
    const size_t before = chart->plot->samples.size();
    for (int repeat = 0; repeat < 3; ++repeat)
        Q_EMIT hub->canFrameDecoded(frame, empty, a);
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, false, false}));
    const size_t stored = chart->plot->samples.size();
    // Three equal frames store one sample, since only the first changes any level.
    QCOMPARE(stored, before + 1);

    // A repeat keeps what other channels set meanwhile.
    ProjectData *data = run.context()->projectData();
    QVERIFY(data->setParameter("p", "1"));
    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, false, true}));
    // The one new sample comes from the parameter. Had the repeat restored an older set of levels,
    // channel 2 would have dropped back to low.
    QCOMPARE(chart->plot->samples.size(), stored + 1);

    // After its stream closed, the same frame takes its channels again.
    Q_EMIT hub->streamClosed(a);
    // Only the two channels fed by the closed stream become unknown; the parameter stays high.
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{std::nullopt, std::nullopt, true}));
    // The first frame has to take the channels again although its payload equals the last one seen
    // before the closing. The second checks that a repeat leaves them so.
    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, false, true}));

    // Another stream of the same link competes while the held one is open: an equal frame of the
    // held stream does not bring the levels back.
    Q_EMIT hub->canFrameDecoded(frame, empty, later);
    // Both streams are open and claim the same channels, so neither is believed, even though their
    // payloads agree.
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{std::nullopt, std::nullopt, true}));
    // Sent twice because the first frame and its repeat may be handled differently; neither may
    // settle the competition.
    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    Q_EMIT hub->canFrameDecoded(frame, empty, a);
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{std::nullopt, std::nullopt, true}));

    // Another payload of the same identifier is decoded anew.
    Q_EMIT hub->streamClosed(later);
    CanFrame high = frame;
    // 0x03 sets bits 0 and 1, so channel 1 goes high for the first time. The competing stream was
    // closed just before, which lets the held stream feed the channels again.
    high.data = QByteArray("\x03", 1);
    Q_EMIT hub->canFrameDecoded(high, empty, a);
    Q_EMIT hub->canFrameDecoded(high, empty, a);
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, true, true}));
}

void TstDigitalTimingChart::aVirtualBusAndAProjectParameterFeedTheChannels()
{
    QTemporaryDir folder;
    const QString dbc = folder.filePath(QStringLiteral("pumps.dbc"));
    {
        // The file lives in its own block so that it is closed, and its content written out,
        // before a link loads it.
        QFile file(dbc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // DBC identifiers are decimal: 256 is the 0x100 and 512 the 0x200 sent further down. Each
        // message has a single one-bit signal at bit 0.
        file.write("BO_ 256 Pumps: 1 ECU\n SG_ Pump : 0|1@1+ (1,0) [0|1] \"\" ECU\n\n"
                   "BO_ 512 Fans: 1 ECU\n SG_ Fan : 0|1@1+ (1,0) [0|1] \"\" ECU\n");
    }
    CardRun run;
    Project project = projectOf(QJsonArray{
        widgetNode("canA", "CanConfigCard"),
        widgetNode("canB", "CanConfigCard"),
        timingChartNode("chart", {QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "canA"}, {"canId", "300"},
                                        {"canBitLength", 1}},
                            QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "@all"}, {"key", "Pump"}},
                            QJsonObject{{"parseMode", "工程数据点"}, {"key", "p"}}})});
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 0}}}}};
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    chart->window()->show();

    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    // A fresh name for each run keeps test processes on the same machine from hearing each other's
    // frames.
    settings.channel = QStringLiteral("timing-") + QUuid::createUuid().toString(QUuid::Id128);
    QString reason;
    std::unique_ptr<CanBackend> device = CanBackend::create(settings.adapter, &reason);
    // The extra device is the sender on the bus. Where the virtual adapter cannot be opened the
    // test is skipped with the reason given, not failed.
    if (!device || !device->open(settings, &reason))
        QSKIP(qPrintable(reason));
    CanLink linkA;
    CanLink linkB;
    // The ids must equal those of the cards, since the channel bindings look for their source by
    // them.
    run.hub()->addLink(&linkA, QStringLiteral("canA"));
    run.hub()->addLink(&linkB, QStringLiteral("canB"));
    QVERIFY2(linkA.openAsync(settings, QString(), QString(), QString(), &reason), qPrintable(reason));
    // Only this link gets the DBC file, so Pump can be resolved from its frames and not from those
    // of the first link.
    QVERIFY2(linkB.openAsync(settings, dbc, QString(), QString(), &reason), qPrintable(reason));
    // openAsync() only reports that opening has begun, so sending has to wait until both links are
    // connected.
    QTRY_VERIFY_WITH_TIMEOUT(linkA.isConnected() && linkB.isConnected(), 5000);
    QVERIFY(linkB.signalSet());

    const auto send = [&device](quint32 id, const QByteArray &payload) {
        CanFrame frame;
        frame.id = id;
        frame.data = payload;
        QString error;
        QVERIFY2(device->send(frame, &error), qPrintable(error));
    };
    // The parameter came first: channel 2 low.
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{std::nullopt, std::nullopt, false}));
    // Each frame serves one channel: 0x300 the raw bit of channel 0 and 0x100 the named signal of
    // channel 1. The parameter on channel 2 must stay low throughout.
    send(0x300, QByteArray("\x01", 1));
    send(0x100, QByteArray("\x01", 1));
    QTRY_COMPARE_WITH_TIMEOUT(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, true, false}), 5000);
    QTRY_COMPARE(chart->readoutLabel->text(), QStringLiteral("有效 3/3 路"));
    QVERIFY(run.context()->projectData()->setParameter("p", "1"));
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{true, true, true}));

    // A frame of another message is not about the pump; a frame of its own without the signal is.
    send(0x200, QByteArray("\x00", 1));
    // Turning channel 0 low gives the wait below a visible change to look for, while Pump has to
    // keep its level.
    send(0x300, QByteArray("\x00", 1));
    QTRY_COMPARE_WITH_TIMEOUT(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{false, true, true}), 5000);
    // This is the message that defines Pump, but with no payload there is no bit 0 to read, so the
    // channel becomes unknown instead of keeping its old level.
    send(0x100, QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{false, std::nullopt, true}),
                              5000);
    QTRY_COMPARE(chart->readoutLabel->text(), QStringLiteral("有效 2/3 路"));

    // A stop turns everything unknown once; a restart starts the CAN channels from nothing.
    run.context()->setActive(false);
    QCOMPARE(newest(chart).known, 0u);
    run.context()->setActive(true);
    for (const DigitalTimingChartWidget::Input &input : chart->inputs)
        QVERIFY(!input.routed.held);
    // The parameter still holds 1 and is taken over at the restart, whereas a CAN channel has to
    // wait for a new frame.
    QCOMPARE(levelsOf(newest(chart), 3), (QList<std::optional<bool>>{std::nullopt, std::nullopt, true}));
    linkA.close();
    linkB.close();
}

void TstDigitalTimingChart::masksAndTheWindowComeFromViewPreferences()
{
    // The object spans both runs below, since the second one must read what the first has saved.
    IsolatedSettings settings(QStringLiteral("tst_digital_timing_chart"));
    QTemporaryDir folder;
    Project project = projectOf(QJsonArray{timingChartNode("chart", {QJsonObject(), QJsonObject(), QJsonObject()})});
    project.filePath = folder.filePath("plant.json");
    {
        QFile file(project.filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        // The first run ends with this block, so the second chart can only get its mask and window
        // from the stored preferences.
        CardRun run;
        run.start(project);
        auto *chart = run.card<DigitalTimingChartWidget>("chart");
        QVERIFY(chart);
        // Nothing stored: every channel shows.
        QCOMPARE(chart->channelMask, 0xFFFFFFFFu);
        QCOMPARE(chart->channelPreference(), QStringLiteral("timingBoundChannels32"));
        // The older 16-bit mask of an earlier version and a custom window.
        chart->saveViewPreference(QStringLiteral("timingBoundChannels"), 5);
        // 45 is not a preset, so restoring it must also bring back its own item in the box.
        chart->saveViewPreference(QStringLiteral("timingWindow"), 45);
    }
    CardRun run;
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    // The stored 5 has bits 0 and 2 set and covers only the lower 16 channels. Channels 16 to 31
    // are unknown to that mask and therefore shown, which gives 0xFFFF0005.
    QCOMPARE(chart->channelMask, 0xFFFF0005u);
    QCOMPARE(chart->windowSeconds, 45);
    QCOMPARE(chart->windowBox->currentText(), QStringLiteral("45 秒"));
    // The item after the restored one has data 0, so the 45 item sits directly above the custom
    // entry.
    QCOMPARE(chart->windowBox->itemData(chart->windowBox->currentIndex() + 1).toInt(), 0);

    chart->window()->show();
    chart->selectChannels();
    auto *menu = chart->findChild<LumoraQt::CheckableMenu *>();
    QVERIFY(menu);
    // Row 0 shows everything, so channel n is found at row n + 1. Switching channel 0 off clears
    // bit 0 and turns 5 into 4 in the low half.
    menu->menuActions().at(1)->trigger(); // channel 0 off
    QCOMPARE(chart->channelMask, 0xFFFF0004u);
    // The change is saved under the 32-bit key. The default of 0 passed here differs from the
    // expected mask, so a missing entry would be noticed.
    QCOMPARE(chart->viewPreference(QStringLiteral("timingBoundChannels32"), 0).toUInt(), 0xFFFF0004u);
    // Showing everything sets all 32 bits, not just those of the three channels in this chart.
    menu->menuActions().at(0)->trigger();
    QCOMPARE(chart->channelMask, 0xFFFFFFFFu);
    QCOMPARE(chart->viewPreference(QStringLiteral("timingBoundChannels32"), 0).toUInt(), 0xFFFFFFFFu);
    menu->close();
}

void TstDigitalTimingChart::aFailedHistoryIsNotifiedOnceAndDrawingGoesOn()
{
    // The history's temporary file cannot be made when the temporary folder is a plain file (a
    // missing folder would make Qt fall back to another one).
    QTemporaryDir folder;
    const QString notAFolder = folder.filePath(QStringLiteral("file"));
    {
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The folder above is made while the variable still has its old value; only what the chart
    // creates from here on meets the unusable path.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    CardRun run;
    Project project = projectOf(QJsonArray{timingChartNode("chart", {QJsonObject{{"parseMode", "工程数据点"}, {"key", "a"}}})});
    project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "a"}, {"initialValue", 1}}}}};
    run.start(project);
    auto *chart = run.card<DigitalTimingChartWidget>("chart");
    QVERIFY(chart);
    ProjectData *data = run.context()->projectData();
    // The initial 1 followed by 0 and 1 makes three level changes, so the chart has several
    // chances to write to its history after the first failure.
    QVERIFY(data->setParameter("a", "0"));
    QVERIFY(data->setParameter("a", "1"));
    // The environment belongs to the whole process, so it is put back before the checks below, any
    // of which may leave the function early.
    qputenv("TMPDIR", oldTmp);
    // qgetenv() gives a null array for a variable that was not set, which is different from one
    // set to nothing. In that case it has to be removed again.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");

    QVERIFY(chart->historyFailed);
    int failures = 0;
    // Other notices are allowed, so only those with this title are counted and examined.
    for (const RecordedNotice &notice : run.notices) {
        if (notice.title == QStringLiteral("时序记录失败")) {
            ++failures;
            QCOMPARE(notice.level, QStringLiteral("错误"));
            QCOMPARE(notice.durationMs, 2000);
            QVERIFY(!notice.text.isEmpty());
        }
    }
    QCOMPARE(failures, 1);
    // All three levels are in the plot, ending high: drawing does not depend on the history.
    QCOMPARE(chart->plot->samples.size(), size_t(3));
    QCOMPARE(newest(chart).high, 1u);
}

void TstDigitalTimingChart::aCustomWindowComesFromTheDialog()
{
    QWidget window;
    auto chart = buildChart();
    // The window becomes the parent because the dialog is expected there. The test's pointer still
    // owns the chart and has to delete it before the window goes, or the window would delete it as
    // its child.
    chart->setParent(&window);
    window.resize(800, 600);
    window.show();
    LumoraQt::ComboBox *box = chart->windowBox;

    // Picking "自定义…" keeps the old item; cancelling changes nothing.
    bool done = false;
    // The handler is registered before the item is picked, and the flag it sets proves that the
    // dialog really appeared.
    whenDialogShown(&window, [&done](AppDialog *dialog) {
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("自定义时间窗"));
        QCOMPARE(dialog->preferredSize(), QSize(390, 205));
        auto *spin = dialog->findChild<LumoraQt::SpinBox *>(QStringLiteral("timingWindowSeconds"));
        QVERIFY(spin);
        // The dialog starts from the window in use, here the default of 10 seconds.
        QCOMPARE(spin->value(), 10);
        QCOMPARE(spin->maximum(), 3600);
        spin->setValue(45);
        dialog->reject();
        done = true;
    });
    // The custom entry is found by its data 0, as its index moves from 6 to 7 once a custom length
    // exists.
    box->setCurrentIndex(box->findData(0));
    // The box is already back at 10 before the dialog has been answered, so a cancelled dialog
    // leaves nothing to undo.
    QCOMPARE(box->currentData().toInt(), 10);
    QTRY_VERIFY(done);
    QCOMPARE(chart->windowSeconds, 10);
    QCOMPARE(box->count(), 7);

    // 45 creates the custom item, 90 replaces it and 30 is a preset that leaves it alone.
    for (const int seconds : {45, 90, 30}) {
        done = false;
        whenDialogShown(&window, [&done, seconds](AppDialog *dialog) {
            dialog->findChild<LumoraQt::SpinBox *>(QStringLiteral("timingWindowSeconds"))->setValue(seconds);
            dialog->accept();
            done = true;
        });
        box->setCurrentIndex(box->findData(0));
        QTRY_VERIFY(done);
        // The new length may be applied only after the dialog has closed, so the check waits for
        // it.
        QTRY_COMPARE(chart->windowSeconds, seconds);
        QCOMPARE(box->currentData().toInt(), seconds);
    }
    // One custom item, directly above "自定义…", kept by the preset.
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->itemText(6), QStringLiteral("90 秒"));
    QCOMPARE(box->itemData(7).toInt(), 0);
    chart.reset();
}

void TstDigitalTimingChart::theChartMayGoWhileTheWindowDialogIsOpen()
{
    QWidget window;
    auto chart = buildChart();
    chart->setParent(&window);
    window.resize(800, 600);
    window.show();
    bool done = false;
    // The chart is deleted while its own dialog is open, and the dialog is then accepted. Whatever
    // follows the dialog must do without the chart.
    whenDialogShown(&window, [&done, &chart](AppDialog *dialog) {
        chart.reset();
        dialog->accept();
        done = true;
    });
    // The call is queued so that it starts from the event loop inside the wait below, when the
    // handler and its flag are in place.
    QMetaObject::invokeMethod(chart.get(), &DigitalTimingChartWidget::editWindow, Qt::QueuedConnection);
    QTRY_VERIFY(done);
    QVERIFY(!chart);
}

void TstDigitalTimingChart::theReadoutShowsTheCursorAndAnExpiredBinding()
{
    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // restored. The C locale fixes the decimal point of the number below.
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    const auto chart = buildChart(QJsonObject{{"value", 165}});
    // The cursor is placed at 12.3456 s, which lies beyond the default window of 10 seconds but
    // inside one of 30.
    chart->setWindowSeconds(30);
    chart->plot->cursorX = 12.3456;
    chart->plot->cursorVisible = true;
    chart->updateReadout();
    QLocale::setDefault(previous);
    // The time is rounded to three decimals, from 12.3456 to 12.346, and followed by the word at
    // the cursor.
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("游标 12.346 s · 0xA5"));
    QCOMPARE(chart->followButton->text(), QStringLiteral("暂停"));
    // The cursor is hidden so that the status text can be seen in the readout.
    chart->plot->cursorVisible = false;

    chart->setBindingStatus(HmiWidget::BindingStatus::Expired);
    // The preview had one sample; expiry adds a second with every channel unknown.
    QCOMPARE(chart->plot->samples.size(), size_t(2));
    QCOMPARE(newest(chart.get()).known, 0u);
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("数据已过期"));

    // An empty plot gets nothing.
    chart->setBindingStatus(HmiWidget::BindingStatus::Live);
    // The status went back to live first, so the next expiry is a real change. With no samples
    // there is no trace to end, so none may be added, but the text must still change.
    chart->plot->samples.clear();
    chart->setBindingStatus(HmiWidget::BindingStatus::Expired);
    QVERIFY(chart->plot->samples.empty());
    QCOMPARE(chart->readoutLabel->text(), QStringLiteral("数据已过期"));

    // The button names what a click would do: pause while following, return to live once following
    // is off.
    chart->plot->setFollowing(false);
    chart->updateReadout();
    QCOMPARE(chart->followButton->text(), QStringLiteral("回到实时"));
}

TMSL_TEST_MAIN(TstDigitalTimingChart)
#include "tst_digital_timing_chart.moc"
