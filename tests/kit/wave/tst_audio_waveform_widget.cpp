// The waveform view: sample normalisation, the bucket reduction, setter rules, mouse picking and
// painted pixels in both themes.
#include "kit/theme.h"
#include "kit/wave/audio_waveform_widget.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace LumoraQt;

namespace {

// Opens the internal operations and the drag flag to the tests and counts paints.
class ProbeWaveform : public AudioWaveformWidget {
public:
    using AudioWaveformWidget::AudioWaveformWidget;
    using AudioWaveformWidget::displaySamples;
    using AudioWaveformWidget::m_dragging;
    using AudioWaveformWidget::progressForPosition;

    // Raised once per paint event before the widget draws. Tests read it to show that a render
    // reached the widget exactly once, and one test sets it back to 0 to wait for a fresh paint.
    int paints = 0;

protected:
    // The event is passed on to the base class, so the pixels the tests read come from the real
    // painting and the count is a mere side effect.
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        AudioWaveformWidget::paintEvent(event);
    }
};

// NaN is unequal even to itself, so the tables below use it as input and expect a finite stored
// value, which can be compared.
constexpr double waveNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double waveInfinity = std::numeric_limits<double>::infinity();

// Puts all six signals into one recorder, so a comparison with names() checks their order across
// signals and also that none of the other recorded signals fired. The recorder sees what is
// emitted after this call, so tests call it once their setup is done.
void recordWaveform(test::SignalRecorder *recorder, const AudioWaveformWidget *view)
{
    recorder->record(view, &AudioWaveformWidget::samplesChanged);
    recorder->record(view, &AudioWaveformWidget::progressChanged);
    recorder->record(view, &AudioWaveformWidget::metricsChanged);
    recorder->record(view, &AudioWaveformWidget::colorsChanged);
    recorder->record(view, &AudioWaveformWidget::waveformClicked);
    recorder->record(view, &AudioWaveformWidget::waveformMoved);
}

// What a colour drawn over the background looks like on the screen.
QColor composed(const QColor &background, const QColor &top)
{
    // A single pixel is enough, since both colours are flat. With white below and (36, 36, 36, 36)
    // on top, each channel becomes 36 × 36 / 255 + 255 × 219 / 255, about 224. That is the grey
    // expected of a remaining bar in the light theme.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The order matters: the background goes down first and the translucent colour is blended over
    // it. Swapped, an opaque background would hide the colour altogether.
    painter.fillRect(image.rect(), background);
    painter.fillRect(image.rect(), top);
    painter.end();
    return image.pixelColor(0, 0);
}

// Sends the event straight to the widget at half its height, so the view need not be shown and its
// signals have been emitted when the call returns. The button is the one that caused the event,
// while buttons is the state after it: a left release passes LeftButton and NoButton, a move
// passes NoButton as its button. The position stays a double, so NaN and far-off values can be
// sent too.
void sendMouseAtX(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, double x)
{
    const QPointF position(x, widget->height() / 2.0);
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Full level makes each bar span the content height, so a pixel on the centre line tells whether a
// bar stands there and in which colour.
QList<qreal> waveOnes(int count)
{
    return QList<qreal>(count, 1.0);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the rows
// for the slot of the same name. The tests build their own views, so what they share is the kit's
// global state, above all the theme held by ThemeManager.
class TstAudioWaveformWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row. Several tests
    // leave the theme dark without putting it back, while others expect the light colours without
    // choosing a theme, so the reset has to happen here.
    void init() { test::resetKit(); }

    void constructionSetsTheDefaults();
    void samplesAreNormalisedAndAnnouncedOnChange();
    void sampleLevelsConvertThroughToReal();
    void clearAnnouncesOnlyWhenThereWasSomething();
    void bucketsTakeTheMaximumOfFloorBoundaries_data();
    void bucketsTakeTheMaximumOfFloorBoundaries();
    void hugeListsReduceToTheirMaxima();
    void settersBringValuesIntoRange_data();
    void settersBringValuesIntoRange();
    void changesBelowTheFuzzyLimitAreIgnored();
    void colourSettersAnnounceOnlyChanges();
    void customColourAlwaysAnnouncesOnce();
    void themeChoosesTheColourVariant();
    void positionMapsToProgress_data();
    void positionMapsToProgress();
    void clickAnnouncesPressThenRelease();
    void dragFollowsTheMouseUntilRelease();
    void otherButtonsChangeNothing();
    void contentWidthGivesTheBarCount();
    void fewerSamplesThanBarsStartAtTheLeft();
    void shortViewsPaintOnlyTheBackground_data();
    void shortViewsPaintOnlyTheBackground();
    void emptyViewDrawsADottedCentreLine();
    void barAtThePlaybackXIsPlayed_data();
    void barAtThePlaybackXIsPlayed();
    void themeSwitchRepaintsWithTheOtherColours();
    void oversizedBarsStillGiveOneBar_data();
    void oversizedBarsStillGiveOneBar();
    void extremeMetricsPaintWithoutFault_data();
    void extremeMetricsPaintWithoutFault();
};

void TstAudioWaveformWidget::constructionSetsTheDefaults()
{
    ProbeWaveform view;
    QVERIFY(view.samples().isEmpty());
    QCOMPARE(view.progress(), 0.0);
    QCOMPARE(view.barWidth(), 2.0);
    QCOMPARE(view.barGap(), 3.0);
    QCOMPARE(view.minBarHeight(), 2.0);
    QCOMPARE(view.lightPlayedColor(), QColor(36, 36, 36, 190));
    QCOMPARE(view.darkPlayedColor(), QColor(255, 255, 255, 210));
    QCOMPARE(view.lightRemainingColor(), QColor(36, 36, 36, 36));
    QCOMPARE(view.darkRemainingColor(), QColor(255, 255, 255, 46));
    QCOMPARE(view.lightBackgroundColor(), QColor(255, 255, 255));
    QCOMPARE(view.darkBackgroundColor(), QColor(32, 32, 32));
    QVERIFY(!view.m_dragging);
    QVERIFY(view.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(view.testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(view.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(view.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(view.sizeHint(), QSize(640, 180));
    QCOMPARE(view.minimumSizeHint(), QSize(180, 72));
}

void TstAudioWaveformWidget::samplesAreNormalisedAndAnnouncedOnChange()
{
    ProbeWaveform view;
    test::renderWidget(&view);
    test::SignalRecorder recorder;
    recordWaveform(&recorder, &view);
    const QList<qreal> input{0.5, -0.25, 3, waveNaN, -7, waveInfinity, -waveInfinity, 0};
    // The sign is dropped first and the result is capped at 1, so -0.25 becomes 0.25 and both 3
    // and -7 become 1. NaN and both infinities become 0. This differs from progress, where
    // positive infinity is stored as 1.
    const QList<qreal> stored{0.5, 0.25, 1, 0, 1, 0, 0, 0};

    view.setSamples(input);
    QCOMPARE(view.samples(), stored);
    QCOMPARE(recorder.names(), QStringList{"samplesChanged"});

    // The comparison has to be made on the normalised list. The raw input holds NaN, which is
    // unequal to itself, so comparing raw lists would report a change on every call.
    recorder.clear();
    view.setSamples(input);
    QVERIFY(recorder.names().isEmpty());
    // A different input that normalises to the same list is no change either.
    view.setSamples({-0.5, 0.25, 9, 0, 1, waveNaN, 0, 0});
    QVERIFY(recorder.names().isEmpty());

    QVariantList levels;
    for (const qreal level : stored)
        levels.append(level);
    QCOMPARE(view.sampleLevels(), levels);
    QCOMPARE(view.property("sampleLevels").toList(), levels);
    // Variants of different numeric types can compare equal, so the list comparison above does not
    // settle the element type. It is checked separately here.
    QCOMPARE(view.property("sampleLevels").toList().at(0).typeId(), QMetaType::Double);
}

void TstAudioWaveformWidget::sampleLevelsConvertThroughToReal()
{
    ProbeWaveform view;
    QSignalSpy changed(&view, &AudioWaveformWidget::samplesChanged);
    // Each entry is converted to a number and then normalised like any sample: "abc" and the empty
    // variant give 0, "-0.75" gives 0.75, 2 is capped at 1 and true counts as 1. A bad entry keeps
    // its place as a 0 instead of being dropped, and the whole list is announced once.
    view.setProperty("sampleLevels", QVariantList{0.5, QStringLiteral("abc"), QStringLiteral("-0.75"), 2, QVariant(), true});
    // The parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE(view.samples(), (QList<qreal>{0.5, 0, 0.75, 1, 0, 1}));
    QCOMPARE(changed.count(), 1);
}

void TstAudioWaveformWidget::clearAnnouncesOnlyWhenThereWasSomething()
{
    ProbeWaveform view;
    QSignalSpy changed(&view, &AudioWaveformWidget::samplesChanged);
    view.clear();
    QCOMPARE(changed.count(), 0);
    view.setSamples({0.2});
    view.clear();
    QVERIFY(view.samples().isEmpty());
    // One announcement comes from setting the sample and one from clearing it. The first clear()
    // added nothing because the view was already empty.
    QCOMPARE(changed.count(), 2);
    // An empty list on an empty view is no change.
    view.setSamples({});
    QCOMPARE(changed.count(), 2);
}

void TstAudioWaveformWidget::bucketsTakeTheMaximumOfFloorBoundaries_data()
{
    QTest::addColumn<QList<qreal>>("samples");
    QTest::addColumn<int>("bars");
    QTest::addColumn<QList<qreal>>("levels");

    // Distinct levels, the largest of each bucket at a different place, so each maximum names its
    // bucket: 0-1, 2-3, 4-6, 7-8, 9-11.
    const QList<qreal> twelve{0.01, 0.02, 0.04, 0.03, 0.05, 0.07, 0.06, 0.09, 0.08, 0.10, 0.12, 0.11};
    // Bar i takes the samples from floor(i × 12 / 5) up to, but not including, floor((i + 1) × 12
    // / 5). The boundaries are 0, 2, 4, 7, 9 and 12, so bar 2 looks at 0.05, 0.07 and 0.06 and
    // gives 0.07.
    QTest::newRow("12 into 5") << twelve << 5 << QList<qreal>{0.02, 0.04, 0.07, 0.09, 0.12};
    // The boundaries are 0 to 10 and then 12, so ten bars hold one sample each and the last holds
    // two, 0.12 and 0.11. No sample is lost at the end and no bucket is empty.
    QTest::newRow("12 into 11") << twelve << 11
                                << QList<qreal>{0.01, 0.02, 0.04, 0.03, 0.05, 0.07, 0.06, 0.09, 0.08, 0.10, 0.12};
    QTest::newRow("12 into 1") << twelve << 1 << QList<qreal>{0.12};
    QTest::newRow("12 into 12") << twelve << 12 << twelve;
    // With fewer samples than bars the list comes back as it is, neither stretched nor padded, so
    // the result can be shorter than the requested number of bars.
    QTest::newRow("3 into 5") << QList<qreal>{0.3, 0.1, 0.2} << 5 << QList<qreal>{0.3, 0.1, 0.2};
    QTest::newRow("0 bars") << twelve << 0 << QList<qreal>{};
    QTest::newRow("negative bars") << twelve << -4 << QList<qreal>{};
    QTest::newRow("no samples") << QList<qreal>{} << 5 << QList<qreal>{};
    // Silence still gives one level per bar. An empty result is left to the cases without bars or
    // without samples.
    QTest::newRow("silence") << QList<qreal>(7, 0.0) << 3 << QList<qreal>{0, 0, 0};
}

void TstAudioWaveformWidget::bucketsTakeTheMaximumOfFloorBoundaries()
{
    QFETCH(QList<qreal>, samples);
    QFETCH(int, bars);
    QFETCH(QList<qreal>, levels);
    ProbeWaveform view;
    view.setSamples(samples);
    QCOMPARE(view.displaySamples(bars), levels);
}

void TstAudioWaveformWidget::hugeListsReduceToTheirMaxima()
{
    // A million levels with one peak per bucket of a 128-bar reduction; the peak's bucket is the
    // one whose floor boundaries hold its index.
    const int count = 1000000;
    const int bars = 128;
    // The filler of 0.1 lies below the smallest peak, 0.2, so a bucket's maximum is its own peak.
    // The largest peak is 0.2 + 127 / 256, about 0.696, which stays under 1 and is not altered by
    // normalisation.
    QList<qreal> samples(count, 0.1);
    // A bucket is 7812.5 samples wide and the peak goes near its middle. Bar 0 has its peak at
    // index 3906 within 0 to 7811, and bar 1 at 11718 within 7812 to 15624, so a rounding
    // difference at a boundary cannot move a peak into the next bucket.
    for (int bar = 0; bar < bars; ++bar)
        samples[qsizetype(std::floor((bar + 0.5) * count / bars))] = 0.2 + bar / 256.0;
    ProbeWaveform view;
    view.setSamples(samples);
    const QList<qreal> levels = view.displaySamples(bars);
    QCOMPARE(levels.size(), bars);
    for (int bar = 0; bar < bars; ++bar)
        QCOMPARE(levels.at(bar), 0.2 + bar / 256.0);
    // With the default metrics this width gives the same 128 bars, so the long list also goes
    // through the painting code.
    view.resize(672, 180);
    QVERIFY(!test::renderWidget(&view).isNull());
}

void TstAudioWaveformWidget::settersBringValuesIntoRange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QByteArray>("signal");

    // The signal column names what is emitted if the stored value differs from the default. Rows
    // such as "progress negative" are stored as 0, which progress already is, and the test then
    // expects no signal in spite of the name given here.
    QTest::newRow("progress above 1") << QByteArray("progress") << 1.5 << 1.0 << QByteArray("progressChanged");
    QTest::newRow("progress 1") << QByteArray("progress") << 1.0 << 1.0 << QByteArray("progressChanged");
    QTest::newRow("progress inside") << QByteArray("progress") << 0.3 << 0.3 << QByteArray("progressChanged");
    QTest::newRow("progress negative") << QByteArray("progress") << -1.0 << 0.0 << QByteArray("progressChanged");
    QTest::newRow("progress NaN") << QByteArray("progress") << waveNaN << 0.0 << QByteArray("progressChanged");
    QTest::newRow("progress infinite") << QByteArray("progress") << waveInfinity << 1.0 << QByteArray("progressChanged");
    // The lower limits are 1 for the width, 0 for the gap and 1 for the minimum height, and NaN
    // falls to the same limit. The metrics have no upper limit, which is why infinite values can
    // reach the painting code.
    QTest::newRow("width below 1") << QByteArray("barWidth") << 0.5 << 1.0 << QByteArray("metricsChanged");
    QTest::newRow("width NaN") << QByteArray("barWidth") << waveNaN << 1.0 << QByteArray("metricsChanged");
    QTest::newRow("width kept") << QByteArray("barWidth") << 4.5 << 4.5 << QByteArray("metricsChanged");
    QTest::newRow("gap negative") << QByteArray("barGap") << -2.0 << 0.0 << QByteArray("metricsChanged");
    QTest::newRow("gap NaN") << QByteArray("barGap") << waveNaN << 0.0 << QByteArray("metricsChanged");
    QTest::newRow("gap kept") << QByteArray("barGap") << 0.25 << 0.25 << QByteArray("metricsChanged");
    QTest::newRow("height 0") << QByteArray("minBarHeight") << 0.0 << 1.0 << QByteArray("metricsChanged");
    QTest::newRow("height NaN") << QByteArray("minBarHeight") << waveNaN << 1.0 << QByteArray("metricsChanged");
    QTest::newRow("height kept") << QByteArray("minBarHeight") << 7.0 << 7.0 << QByteArray("metricsChanged");
}

void TstAudioWaveformWidget::settersBringValuesIntoRange()
{
    QFETCH(QByteArray, property);
    QFETCH(double, input);
    QFETCH(double, stored);
    QFETCH(QByteArray, signal);
    ProbeWaveform view;
    // Read before the write, because the default decides whether a signal is due.
    const double before = view.property(property).toDouble();
    test::SignalRecorder recorder;
    recordWaveform(&recorder, &view);

    // setProperty() returns false for a name the class does not declare and would merely add a
    // dynamic property. The check therefore also catches a misspelt name in the table.
    QVERIFY(view.setProperty(property, input));
    QCOMPARE(view.property(property).toDouble(), stored);
    const QStringList expected = stored == before ? QStringList{} : QStringList{QString::fromLatin1(signal)};
    QCOMPARE(recorder.names(), expected);
    // The signal has to carry the stored value and not the input: setting 1.5 announces 1.0.
    if (signal == "progressChanged" && !expected.isEmpty())
        QCOMPARE(recorder.emissions().at(0).arguments.at(0).toDouble(), stored);

    // The same value again is no change.
    recorder.clear();
    // The setter must bring the input into range before comparing. Comparing the raw 1.5 with the
    // stored 1.0 would announce a change again.
    QVERIFY(view.setProperty(property, input));
    QVERIFY(recorder.names().isEmpty());
}

void TstAudioWaveformWidget::changesBelowTheFuzzyLimitAreIgnored()
{
    ProbeWaveform view;
    QSignalSpy progress(&view, &AudioWaveformWidget::progressChanged);
    QSignalSpy metrics(&view, &AudioWaveformWidget::metricsChanged);
    view.setProgress(0.3);
    view.setProgress(0.3);
    view.setProgress(0.3 + 1e-13);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(view.progress(), 0.3);
    // The two steps enclose the limit: at 0.3 a difference of 1e-13 is ignored and one of 1e-9 is
    // a change.
    view.setProgress(0.3 + 1e-9);
    QCOMPARE(progress.count(), 2);

    view.setBarWidth(2.0 + 1e-13);
    QCOMPARE(metrics.count(), 0);
    QCOMPARE(view.barWidth(), 2.0);
    view.setBarGap(3.0 + 1e-9);
    QCOMPARE(metrics.count(), 1);
    // Infinities are stored as the rules give them and are no change the second time.
    view.setBarWidth(waveInfinity);
    // Infinity minus infinity is NaN, so a comparison based on the difference alone would not see
    // the two values as equal and would announce again. The count of 2 is made up of the gap
    // change above and the first infinite width.
    view.setBarWidth(waveInfinity);
    QCOMPARE(metrics.count(), 2);
}

void TstAudioWaveformWidget::colourSettersAnnounceOnlyChanges()
{
    using Setter = void (AudioWaveformWidget::*)(QColor);
    using Getter = QColor (AudioWaveformWidget::*)() const;
    // Pairing each setter with its getter runs the same steps over all six colours and shows a
    // setter that writes to another colour's field.
    const QList<std::pair<Setter, Getter>> colours{
        {&AudioWaveformWidget::setLightPlayedColor, &AudioWaveformWidget::lightPlayedColor},
        {&AudioWaveformWidget::setDarkPlayedColor, &AudioWaveformWidget::darkPlayedColor},
        {&AudioWaveformWidget::setLightRemainingColor, &AudioWaveformWidget::lightRemainingColor},
        {&AudioWaveformWidget::setDarkRemainingColor, &AudioWaveformWidget::darkRemainingColor},
        {&AudioWaveformWidget::setLightBackgroundColor, &AudioWaveformWidget::lightBackgroundColor},
        {&AudioWaveformWidget::setDarkBackgroundColor, &AudioWaveformWidget::darkBackgroundColor}};
    for (const auto &[setter, getter] : colours) {
        // A new view for each pair starts from the default colours with a signal count of 0.
        ProbeWaveform view;
        QSignalSpy changed(&view, &AudioWaveformWidget::colorsChanged);
        (view.*setter)((view.*getter)());
        QCOMPARE(changed.count(), 0);
        (view.*setter)(QColor(10, 20, 30, 40));
        QCOMPARE((view.*getter)(), QColor(10, 20, 30, 40));
        QCOMPARE(changed.count(), 1);
        // An invalid colour is stored as it is.
        (view.*setter)(QColor());
        QVERIFY(!(view.*getter)().isValid());
        QCOMPARE(changed.count(), 2);
        (view.*setter)(QColor());
        QCOMPARE(changed.count(), 2);
    }
}

void TstAudioWaveformWidget::customColourAlwaysAnnouncesOnce()
{
    ProbeWaveform view;
    QSignalSpy changed(&view, &AudioWaveformWidget::colorsChanged);
    const QColor lightPlayed(200, 0, 0), darkPlayed(0, 200, 0), lightRemaining(0, 0, 200, 60);
    // The fourth colour is left out here, and the dark remaining colour keeps its default. The
    // three colours are announced by one signal, not one each.
    view.setCustomWaveformColor(lightPlayed, darkPlayed, lightRemaining);
    QCOMPARE(changed.count(), 1);
    view.setCustomWaveformColor(lightPlayed, darkPlayed, lightRemaining);
    // Unlike the single setters, this call does not compare: identical colours raise the count
    // again. A listener that calls it back from colorsChanged would therefore loop.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(view.lightPlayedColor(), lightPlayed);
    QCOMPARE(view.darkPlayedColor(), darkPlayed);
    QCOMPARE(view.lightRemainingColor(), lightRemaining);
    QCOMPARE(view.darkRemainingColor(), QColor(255, 255, 255, 46));

    // The played colours are taken even when invalid; the remaining ones only when valid.
    view.setCustomWaveformColor(QColor(), QColor(), QColor(), QColor());
    QCOMPARE(changed.count(), 3);
    QVERIFY(!view.lightPlayedColor().isValid());
    QVERIFY(!view.darkPlayedColor().isValid());
    QCOMPARE(view.lightRemainingColor(), lightRemaining);
    QCOMPARE(view.darkRemainingColor(), QColor(255, 255, 255, 46));
    QCOMPARE(view.lightBackgroundColor(), QColor(255, 255, 255));
}

void TstAudioWaveformWidget::themeChoosesTheColourVariant()
{
    ProbeWaveform view;
    // The arguments run light played, dark played, light remaining, dark remaining. Every number
    // is different, so a mixed-up pair cannot pass.
    view.setCustomWaveformColor(QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12));
    view.setLightBackgroundColor(QColor(13, 14, 15));
    view.setDarkBackgroundColor(QColor(16, 17, 18));
    QCOMPARE(view.playedColor(), QColor(1, 2, 3));
    QCOMPARE(view.remainingColor(), QColor(7, 8, 9));
    QCOMPARE(view.backgroundColor(), QColor(13, 14, 15));
    ThemeManager::instance()->setTheme(Theme::Dark);
    // The getters choose their variant at the time of the call, so the new theme shows at once,
    // without a turn of the event loop.
    QCOMPARE(view.playedColor(), QColor(4, 5, 6));
    QCOMPARE(view.remainingColor(), QColor(10, 11, 12));
    QCOMPARE(view.backgroundColor(), QColor(16, 17, 18));
}

void TstAudioWaveformWidget::positionMapsToProgress_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("progress");

    // 544 wide: the content runs from x = 16 over 512 pixels.
    QTest::newRow("left of the inset") << 544 << 10.0 << 0.0;
    QTest::newRow("content start") << 544 << 16.0 << 0.0;
    // The progress is (x - 16) / (width - 32), held between 0 and 1. Here that is (144 - 16) / 512
    // = 0.25.
    QTest::newRow("quarter") << 544 << 144.0 << 0.25;
    QTest::newRow("content end") << 544 << 528.0 << 1.0;
    QTest::newRow("beyond the right inset") << 544 << 540.0 << 1.0;
    QTest::newRow("far outside") << 544 << 1e9 << 1.0;
    QTest::newRow("NaN") << 544 << waveNaN << 0.0;
    // At 32 pixels the two insets use up the width and the divisor would be 0. At 20 it would be
    // negative. Both cases have to give 0 before any division.
    QTest::newRow("no content width") << 32 << 20.0 << 0.0;
    QTest::newRow("narrower than the insets") << 20 << 20.0 << 0.0;
}

void TstAudioWaveformWidget::positionMapsToProgress()
{
    QFETCH(int, width);
    QFETCH(double, x);
    QFETCH(double, progress);
    ProbeWaveform view;
    view.resize(width, 180);
    QCOMPARE(view.progressForPosition(x), progress);

    QSignalSpy clicked(&view, &AudioWaveformWidget::waveformClicked);
    // The same position now goes through the event handler. The click is announced in every row,
    // even where the progress stays at 0 and no progressChanged is due.
    sendMouseAtX(&view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, x);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toDouble(), progress);
    QCOMPARE(view.progress(), progress);
}

void TstAudioWaveformWidget::clickAnnouncesPressThenRelease()
{
    ProbeWaveform view;
    view.resize(544, 180);
    test::SignalRecorder recorder;
    recordWaveform(&recorder, &view);

    sendMouseAtX(&view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 336);
    QVERIFY(view.m_dragging);
    // (336 - 16) / 512 is 0.625. The progress change comes first, so a listener to the click finds
    // the new progress already announced.
    QCOMPARE(recorder.names(), (QStringList{"progressChanged", "waveformClicked"}));
    QCOMPARE(recorder.emissions().at(0).arguments.at(0).toDouble(), 0.625);
    QCOMPARE(recorder.emissions().at(1).arguments.at(0).toDouble(), 0.625);

    recorder.clear();
    sendMouseAtX(&view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 336);
    QVERIFY(!view.m_dragging);
    // The progress did not move, but the release is announced all the same.
    QCOMPARE(recorder.names(), QStringList{"waveformMoved"});
    QCOMPARE(recorder.emissions().at(0).arguments.at(0).toDouble(), 0.625);
}

void TstAudioWaveformWidget::dragFollowsTheMouseUntilRelease()
{
    ProbeWaveform view;
    view.resize(544, 180);
    test::SignalRecorder recorder;
    recordWaveform(&recorder, &view);

    // Mouse tracking delivers moves without a drag; they pick nothing.
    sendMouseAtX(&view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 144);
    QVERIFY(recorder.names().isEmpty());

    // x = 16 maps to 0, which the progress already is, so the press announces the click alone. The
    // drag starts all the same.
    sendMouseAtX(&view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 16);
    QCOMPARE(recorder.names(), QStringList{"waveformClicked"});
    recorder.clear();
    sendMouseAtX(&view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 144);
    // Whatever buttons are held, a move while dragging follows.
    sendMouseAtX(&view, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 600);
    // The release counts as a last move. The three positions give 128 / 512 = 0.25, then 1 because
    // 600 lies beyond the content end at 528, then 256 / 512 = 0.5. Each value appears twice
    // below, once for progressChanged and once for waveformMoved.
    sendMouseAtX(&view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 272);
    QCOMPARE(recorder.names(), (QStringList{"progressChanged", "waveformMoved", "progressChanged", "waveformMoved",
                                            "progressChanged", "waveformMoved"}));
    QList<double> values;
    for (const auto &emission : recorder.emissions())
        values.append(emission.arguments.at(0).toDouble());
    QCOMPARE(values, (QList<double>{0.25, 0.25, 1.0, 1.0, 0.5, 0.5}));
    QCOMPARE(view.progress(), 0.5);

    recorder.clear();
    // The drag is over, so neither this move nor a second release picks anything. Had they
    // counted, x = 400 would have given 0.75.
    sendMouseAtX(&view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 400);
    sendMouseAtX(&view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 400);
    QVERIFY(recorder.names().isEmpty());
    QCOMPARE(view.progress(), 0.5);
}

void TstAudioWaveformWidget::otherButtonsChangeNothing()
{
    ProbeWaveform view;
    view.resize(544, 180);
    test::SignalRecorder recorder;
    recordWaveform(&recorder, &view);

    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        sendMouseAtX(&view, QEvent::MouseButtonPress, button, button, 300);
        QVERIFY(!view.m_dragging);
        sendMouseAtX(&view, QEvent::MouseButtonRelease, button, Qt::NoButton, 300);
    }
    QVERIFY(recorder.names().isEmpty());
    QCOMPARE(view.progress(), 0.0);

    // A right release in the middle of a left drag does not end it.
    sendMouseAtX(&view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 144);
    recorder.clear();
    // The button that caused the event decides, not the ones still held. The progress stays at the
    // 0.25 of the press instead of jumping to 0.75.
    sendMouseAtX(&view, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, 400);
    QVERIFY(view.m_dragging);
    QVERIFY(recorder.names().isEmpty());
    QCOMPARE(view.progress(), 0.25);
}

// Pixels are read on the centre line, y = 16 + (180 - 32) / 2 = 90, of 180-pixel views.
void TstAudioWaveformWidget::contentWidthGivesTheBarCount()
{
    ProbeWaveform view;
    view.resize(672, 180);
    // There are far more samples than bars, so all 128 places are filled. The progress is 0, which
    // leaves every bar in the remaining colour.
    view.setSamples(waveOnes(1000));
    const QImage image = test::renderWidget(&view);
    const QColor background = view.backgroundColor();
    const QColor bar = composed(background, view.remainingColor());
    // CW = 640 and B = floor(643 / 5) = 128: bar k stands at x = 17 + 5k, the gaps between at 19 + 5k.
    for (int k = 0; k < 128; ++k) {
        // Bar k covers the two pixels 16 + 5k and 17 + 5k, and the gap takes the next three. The
        // pixels read are the bar's second one and the middle of the gap, away from the edge where
        // they meet. The last bar, k = 127, ends before x = 653.
        QVERIFY2(test::sameColor(image.pixelColor(17 + 5 * k, 90), bar), qPrintable(QString::number(k)));
        QVERIFY2(test::sameColor(image.pixelColor(19 + 5 * k, 90), background), qPrintable(QString::number(k)));
    }
    // Where a 129th bar would stand, x = 657, the content has ended.
    for (int x = 654; x < 672; ++x)
        QVERIFY2(test::sameColor(image.pixelColor(x, 90), background), qPrintable(QString::number(x)));
}

void TstAudioWaveformWidget::fewerSamplesThanBarsStartAtTheLeft()
{
    ProbeWaveform view;
    view.resize(672, 180);
    view.setSamples({1.0, 0.0, 0.5});
    const QImage image = test::renderWidget(&view);
    const QColor background = view.backgroundColor();
    const QColor bar = composed(background, view.remainingColor());
    // Full level: the content height, 148, from y = 16 to 164.
    QVERIFY(test::sameColor(image.pixelColor(17, 20), bar));
    QVERIFY(test::sameColor(image.pixelColor(17, 160), bar));
    QVERIFY(test::sameColor(image.pixelColor(17, 8), background));
    // Level 0: the minimum height, 2, plus the round caps.
    QVERIFY(test::sameColor(image.pixelColor(22, 90), bar));
    // The bar covers y = 89 to 91 and each cap adds 1, half the bar width, so y = 95 lies clear of
    // it.
    QVERIFY(test::sameColor(image.pixelColor(22, 95), background));
    // Half: 2 + 146 × 0.5 = 75.
    QVERIFY(test::sameColor(image.pixelColor(27, 60), bar));
    // Centred on 90, the bar runs from 52.5 to 127.5 and its caps end at 128.5. So y = 60 is
    // inside and y = 130 is outside.
    QVERIFY(test::sameColor(image.pixelColor(27, 130), background));
    for (int x = 30; x < 672; ++x)
        QVERIFY2(test::sameColor(image.pixelColor(x, 90), background), qPrintable(QString::number(x)));
}

void TstAudioWaveformWidget::shortViewsPaintOnlyTheBackground_data()
{
    QTest::addColumn<QSize>("size");
    // The insets take 16 pixels on each side, so 32 leaves no content and 20 less than none.
    QTest::newRow("32 high") << QSize(672, 32);
    QTest::newRow("20 high") << QSize(672, 20);
    QTest::newRow("32 wide") << QSize(32, 180);
    QTest::newRow("32 x 32") << QSize(32, 32);
}

void TstAudioWaveformWidget::shortViewsPaintOnlyTheBackground()
{
    QFETCH(QSize, size);
    // Bars and the dotted line of an empty view are drawn in different cases, and neither may
    // appear when there is no content area.
    for (const bool withSamples : {true, false}) {
        ProbeWaveform view;
        view.resize(size);
        if (withSamples)
            view.setSamples(waveOnes(500));
        const QImage image = test::renderWidget(&view);
        const QPoint centre(size.width() / 2, size.height() / 2);
        QCOMPARE(test::colorText(image.pixelColor(centre)), test::colorText(composed(Qt::transparent, view.backgroundColor())));
        QCOMPARE(view.paints, 1);
    }
}

void TstAudioWaveformWidget::emptyViewDrawsADottedCentreLine()
{
    ProbeWaveform view;
    view.resize(672, 180);
    const QImage image = test::renderWidget(&view);
    const QColor background = view.backgroundColor();
    const QColor dot = composed(background, view.remainingColor());
    int dots = 0;
    int gaps = 0;
    for (int x = 16; x < 656; ++x) {
        const QColor pixel = image.pixelColor(x, 90);
        // Pixels on the soft edge of a dot can match neither colour, so the two counts need not
        // add up to 640. The test asks for plenty of each instead of an exact spacing.
        dots += test::sameColor(pixel, dot) ? 1 : 0;
        gaps += test::sameColor(pixel, background) ? 1 : 0;
    }
    QVERIFY2(dots > 100, qPrintable(QString::number(dots)));
    QVERIFY2(gaps > 100, qPrintable(QString::number(gaps)));
    QVERIFY(test::sameColor(image.pixelColor(8, 90), background));
    QVERIFY(test::sameColor(image.pixelColor(664, 90), background));
    for (int x = 0; x < 672; ++x)
        QVERIFY2(test::sameColor(image.pixelColor(x, 80), background), qPrintable(QString::number(x)));
}

void TstAudioWaveformWidget::barAtThePlaybackXIsPlayed_data()
{
    QTest::addColumn<Theme>("theme");
    QTest::newRow("light") << Theme::Light;
    QTest::newRow("dark") << Theme::Dark;
}

void TstAudioWaveformWidget::barAtThePlaybackXIsPlayed()
{
    QFETCH(Theme, theme);
    ThemeManager::instance()->setTheme(theme);
    ProbeWaveform view;
    // 544 wide: CW = 512, so progress 316/512 puts the playback x exactly on bar 63's centre,
    // 16 + 63 × 5 + 1 = 332, with no rounding.
    view.resize(544, 180);
    view.setSamples(waveOnes(200));
    const QColor background = view.backgroundColor();
    const QColor played = composed(background, view.playedColor());
    const QColor remaining = composed(background, view.remainingColor());
    // The checks below tell played from remaining bars by colour alone, so the two colours must
    // first be shown to differ clearly in this theme.
    QVERIFY(!test::sameColor(played, remaining, 10));

    view.setProgress(316.0 / 512.0);
    QImage image = test::renderWidget(&view);
    QCOMPARE(test::colorText(image.pixelColor(17, 90)), test::colorText(played));
    QCOMPARE(test::colorText(image.pixelColor(327, 90)), test::colorText(played));
    QCOMPARE(test::colorText(image.pixelColor(332, 90)), test::colorText(played));
    QCOMPARE(test::colorText(image.pixelColor(337, 90)), test::colorText(remaining));

    // One pixel short of the centre leaves the bar remaining.
    view.setProgress(315.0 / 512.0);
    image = test::renderWidget(&view);
    QCOMPARE(test::colorText(image.pixelColor(327, 90)), test::colorText(played));
    QCOMPARE(test::colorText(image.pixelColor(332, 90)), test::colorText(remaining));

    // The playback x is now 16, the content start, while the first bar's centre is at 17. Not even
    // that bar counts as played. The 103 bars come from floor((512 + 3) / 5).
    view.setProgress(0);
    image = test::renderWidget(&view);
    for (int k = 0; k < 103; ++k)
        QVERIFY2(test::sameColor(image.pixelColor(17 + 5 * k, 90), remaining), qPrintable(QString::number(k)));
}

void TstAudioWaveformWidget::themeSwitchRepaintsWithTheOtherColours()
{
    ProbeWaveform view;
    view.resize(544, 180);
    view.setSamples(waveOnes(200));
    view.setProgress(0.5);
    // A hidden widget gets no paint from update(), so the view has to be on the screen before
    // repaints can be counted.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paints > 0);
    // Works off paints still pending from showing the view. Otherwise a late one could raise the
    // counter after it is set to 0 and pass for the answer to the signal.
    QCoreApplication::processEvents();

    // The announcement alone asks for a paint; no palette or colour changed.
    view.paints = 0;
    Q_EMIT ThemeManager::instance()->effectiveThemeChanged(Theme::Light);
    // update() merely schedules a paint, so the check has to keep the event loop running until it
    // arrives.
    QTRY_VERIFY(view.paints > 0);

    QSignalSpy colours(&view, &AudioWaveformWidget::colorsChanged);
    ThemeManager::instance()->setTheme(Theme::Dark);
    const QImage image = view.grab().toImage();
    const QColor background(32, 32, 32);
    QCOMPARE(test::colorText(image.pixelColor(272, 8)), test::colorText(background));
    // At progress 0.5 the playback x is 16 + 256 = 272. The bar at 17 is therefore played and bar
    // 57, at 17 + 5 × 57 = 302, is remaining. The pixel at y = 8 lies in the top inset, where
    // there is background alone.
    QCOMPARE(test::colorText(image.pixelColor(17, 90)), test::colorText(composed(background, QColor(255, 255, 255, 210))));
    QCOMPARE(test::colorText(image.pixelColor(302, 90)), test::colorText(composed(background, QColor(255, 255, 255, 46))));
    // colorsChanged stands for a change of the stored colours. A theme switch merely picks the
    // other set, so it stays silent and the light colours are kept.
    QCOMPARE(colours.count(), 0);
    QCOMPARE(view.lightBackgroundColor(), QColor(255, 255, 255));
}

void TstAudioWaveformWidget::oversizedBarsStillGiveOneBar_data()
{
    QTest::addColumn<double>("barWidth");
    QTest::addColumn<bool>("drawn");

    // 40 wide: CW = 8, the content ends at x = 24. B = floor((8 + 3) / (w + 3)) is 0 for both,
    // raised to 1; the bar is drawn only while its centre, 16 + w / 2, stays inside.
    QTest::newRow("centre inside") << 10.0 << true;
    // The centre is 16 + 8 = 24, exactly the content end, and still counts as inside. At a width
    // of 20 it is 26 and the bar is left out.
    QTest::newRow("centre on the edge") << 16.0 << true;
    QTest::newRow("centre outside") << 20.0 << false;
}

void TstAudioWaveformWidget::oversizedBarsStillGiveOneBar()
{
    QFETCH(double, barWidth);
    QFETCH(bool, drawn);
    ProbeWaveform view;
    view.resize(40, 100);
    view.setSamples(waveOnes(10));
    view.setBarWidth(barWidth);
    const QImage image = test::renderWidget(&view);
    const QColor background = view.backgroundColor();
    const QColor bar = composed(background, view.remainingColor());
    // Half the height of 100 is the centre line, and the column is the bar's own centre: 21, 24 or
    // 26 for the three widths.
    QCOMPARE(test::colorText(image.pixelColor(int(16 + barWidth / 2), 50)), test::colorText(drawn ? bar : background));
}

void TstAudioWaveformWidget::extremeMetricsPaintWithoutFault_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("barWidth");
    QTest::addColumn<double>("barGap");
    QTest::addColumn<double>("minBarHeight");
    QTest::addColumn<bool>("withSamples");

    // Finite, so a test for infinity lets it through, yet far beyond the range of int. Converting
    // such a value to an integer unchecked is undefined in C++.
    const double huge = 1e300;
    QTest::newRow("1 x 1") << QSize(1, 1) << 2.0 << 3.0 << 2.0 << true;
    // One pixel of content gives floor((1 + 3) / 5) = 0 bars, raised to 1. Its centre, 17, falls
    // on the content end.
    QTest::newRow("1 pixel of content") << QSize(33, 33) << 2.0 << 3.0 << 2.0 << true;
    QTest::newRow("infinite width") << QSize(200, 100) << waveInfinity << 3.0 << 2.0 << true;
    // An infinite gap stands both above and below the line in (CW + gap) / (width + gap), so the
    // quotient is NaN and not a number of bars. An infinite width alone gives 0 instead.
    QTest::newRow("infinite gap") << QSize(200, 100) << 2.0 << waveInfinity << 2.0 << true;
    QTest::newRow("infinite width and gap") << QSize(200, 100) << waveInfinity << waveInfinity << 2.0 << true;
    QTest::newRow("infinite height") << QSize(200, 100) << 2.0 << 3.0 << waveInfinity << true;
    QTest::newRow("huge width") << QSize(200, 100) << huge << 3.0 << 2.0 << true;
    QTest::newRow("huge gap") << QSize(200, 100) << 2.0 << huge << 2.0 << true;
    QTest::newRow("huge height") << QSize(200, 100) << 2.0 << 3.0 << huge << true;
    // Without samples the dotted centre line is drawn, so these rows take the extreme metrics
    // through that code instead of the bars.
    QTest::newRow("dotted, infinite width") << QSize(200, 100) << waveInfinity << 3.0 << 2.0 << false;
    QTest::newRow("dotted, huge width") << QSize(200, 100) << huge << 3.0 << 2.0 << false;
    QTest::newRow("dotted, infinite gap") << QSize(200, 100) << 2.0 << waveInfinity << 2.0 << false;
}

void TstAudioWaveformWidget::extremeMetricsPaintWithoutFault()
{
    QFETCH(QSize, size);
    QFETCH(double, barWidth);
    QFETCH(double, barGap);
    QFETCH(double, minBarHeight);
    QFETCH(bool, withSamples);
    ProbeWaveform view;
    view.resize(size);
    view.setBarWidth(barWidth);
    view.setBarGap(barGap);
    view.setMinBarHeight(minBarHeight);
    if (withSamples)
        view.setSamples({1.0, 0.0, 0.5, 0.25});
    const QImage image = test::renderWidget(&view);
    // For most rows the point is that painting comes to an end, once and at the right size. What
    // it draws is checked for the infinite height alone.
    QCOMPARE(view.paints, 1);
    QCOMPARE(image.size(), size);
    // A bar drawn with an enormous height still only covers the widget.
    if (withSamples && std::isinf(minBarHeight)) {
        const QColor bar = composed(view.backgroundColor(), view.remainingColor());
        // The first sample has level 1 and the bar is 2 wide, so its centre is at x = 17. y = 50
        // is the middle of the 100-pixel view.
        QCOMPARE(test::colorText(image.pixelColor(17, 50)), test::colorText(bar));
    }
}

// The class with Q_OBJECT is declared in a source file, so the output of moc has to be included
// here, after the class definition it refers to.
TMSL_TEST_MAIN(TstAudioWaveformWidget)
#include "tst_audio_waveform_widget.moc"
