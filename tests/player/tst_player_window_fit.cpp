// The player's window at 1440 x 900 with a canvas it shows at 0.84 scale: the alarm list, the
// LED and every connection card at its start size show their texts whole, in English and in
// Chinese, light and dark. Each run leaves a picture of every page in the build folder
// (form_fit/player-<language>-<page>.png) for a person to look at.

#include "player/player_window.h"

#include "core/catalog/widget_meta.h"
#include "kit/combo/combo_box.h"
#include "kit/layout/flow_layout.h"
#include "kit/notice/info_bar.h"
#include "kit/window/title_bar.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/studio/form_fit.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "widgets/alarm_widgets.h"
#include "widgets/language.h"
#include "widgets/widget_factory.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QHeaderView>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>

#include <optional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// 1440 / 0.84 = 1714: the width binds in a 1440 x 900 window, so the canvas shows at 0.84.
constexpr int kFitCanvasWidth = 1714;
// At 0.84 this height takes 840 of the window's 900 px, which leaves 60 px for what the window
// shows above or below the canvas. A taller canvas could make the height bind instead of the
// width, and the scale check in lookAtPage would then fail. pageWidgets also breaks its columns at
// this height.
constexpr int kFitCanvasHeight = 1000;
constexpr QSize kWindowSize(1440, 900);

// One widget of a test page. The properties hold only what differs from the start properties of
// the type.
struct Placed {
    QString type;
    QJsonObject properties;
    // What the picture and the problems call it.
    QString name;
};

// Returns a copy of the first entry with this type, or nothing for a type that is not listed.
std::optional<WidgetMeta> metaOf(const QString &type)
{
    for (const WidgetMeta &meta : builtinWidgets()) {
        if (meta.type == type)
            return meta;
    }
    return std::nullopt;
}

// The widgets of one page, at their start sizes, stacked in columns down the canvas.
QJsonArray pageWidgets(const QList<Placed> &widgets)
{
    QJsonArray nodes;
    int x = 10;
    int y = 10;
    int columnWidth = 0;
    int index = 0;
    for (const Placed &placed : widgets) {
        const std::optional<WidgetMeta> meta = metaOf(placed.type);
        // A skipped type takes no id and no place, so the nodes after it no longer line up with
        // the page's list. lookAtPage compares the two counts before it pairs them by index.
        if (!meta)
            continue;
        const int w = meta->width;
        const int h = meta->height;
        // The column ends at 990: with y = 700 and h = 300 the sum is 1000, so the widget opens
        // the next column. The test on y keeps a widget taller than a whole column at the top of
        // the current one instead of leaving an empty column behind.
        if (y > 10 && y + h > kFitCanvasHeight - 10) {
            x += columnWidth + 10;
            y = 10;
            columnWidth = 0;
        }
        // As the designer places it: texts in the language of the moment.
        QJsonObject properties = meta->newWidgetProperties();
        // These go in last, so a page's own value replaces the start value under the same key.
        for (auto it = placed.properties.begin(); it != placed.properties.end(); ++it)
            properties.insert(it.key(), it.value());
        nodes.append(widgetNode(QStringLiteral("w%1").arg(index++), placed.type, geometryOf(x, y, w, h), {}, properties));
        y += h + 10;
        // The widest widget sets the step to the next column: a column at x = 10 whose widest
        // widget is 400 px puts the next one at x = 420.
        columnWidth = std::max(columnWidth, w);
    }
    return nodes;
}

// Two alarms: one active and unacknowledged, one whose data is not known yet.
QJsonObject alarmLogic()
{
    // T1 starts at 90, above the limit of 80, so its alarm condition holds from the start without
    // any device. Level has no initial value, so its condition has nothing to compare yet.
    QJsonObject logic;
    logic.insert(QStringLiteral("points"), arrayFromJson(R"([
        {"name": "T1", "initialValue": 90, "unit": "°C"},
        {"name": "Level"}])"));
    logic.insert(QStringLiteral("alarms"), arrayFromJson(R"([
        {"id": "boiler_overheated", "condition": "T[\u0022T1\u0022] > 80", "level": 3, "ackRequired": true,
         "text": "Boiler temperature above 80 °C"},
        {"id": "tank_level_low", "condition": "T[\u0022Level\u0022] < 10", "level": 2, "ackRequired": true,
         "text": "Tank level below 10 %"}])"));
    return logic;
}

struct Page {
    QString name;
    QList<Placed> widgets;
};

QList<Page> pages()
{
    return {
        {QStringLiteral("alarms"),
         {{QStringLiteral("AlarmList"), {}, QStringLiteral("alarm list")},
          {QStringLiteral("AlarmBanner"), {}, QStringLiteral("alarm banner")},
          {QStringLiteral("LEDIndicator"), {}, QStringLiteral("led")},
          {QStringLiteral("LEDIndicator"), {{"stateMode", "多状态"}}, QStringLiteral("led multi-state")},
          {QStringLiteral("NumericDisplay"), {}, QStringLiteral("numeric display")}}},
        {QStringLiteral("cards serial tcp udp"),
         {{QStringLiteral("SerialConfigCard"), {}, QStringLiteral("serial card")},
          {QStringLiteral("TcpConfigCard"), {}, QStringLiteral("tcp client card")},
          {QStringLiteral("TcpConfigCard"), {{"defaultMode", "服务端"}}, QStringLiteral("tcp server card")},
          {QStringLiteral("UdpConfigCard"), {}, QStringLiteral("udp card")},
          {QStringLiteral("SerialConfigCard"), {{"defaultParser", "modbus"}, {"modbusRole", "从站"}},
           QStringLiteral("modbus slave serial card")},
          {QStringLiteral("SerialConfigCard"), {{"displayMode", "单行"}}, QStringLiteral("single-line serial card")}}},
        {QStringLiteral("cards mqtt s7 can"),
         {{QStringLiteral("MqttConfigCard"), {}, QStringLiteral("mqtt card")},
          {QStringLiteral("S7ConfigCard"), {}, QStringLiteral("s7 card")},
          {QStringLiteral("CanConfigCard"), {}, QStringLiteral("can card")},
          {QStringLiteral("TcpConfigCard"), {{"defaultParser", "modbus_tcp"}}, QStringLiteral("modbus tcp card")},
          {QStringLiteral("DataSendCard"), {}, QStringLiteral("send card")},
          {QStringLiteral("DataRecvCard"), {}, QStringLiteral("receive card")},
          {QStringLiteral("ModbusSlaveTable"), {}, QStringLiteral("modbus slave table")}}},
    };
}

// One pass of events can post further layout requests, as a child's new size hint reaches its
// parent, so a single pass may leave sizes half done. The short waits also let due timers run
// between the rounds.
void settleLayout()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

// A flow layout whose visible items leave a gap wider than its spacing (room kept for a hidden
// item) reads as a missing button.
QStringList flowGaps(const LumoraQt::FlowLayout *layout, const QString &where)
{
    // Only neighbours in the same row are compared. With a spacing of 8, a widget at x = 0 that is
    // 80 wide and a next one at x = 88 leave a gap of 8, which passes. A hidden 60 px item that
    // keeps its room moves the next one to x = 156, and the gap of 76 is reported.
    QStringList problems;
    const QWidget *previous = nullptr;
    for (int index = 0; index < layout->count(); ++index) {
        const QWidget *widget = layout->itemAt(index)->widget();
        if (!widget || !widget->isVisible())
            continue;
        if (previous && widget->y() == previous->y()) {
            const int gap = widget->x() - (previous->x() + previous->width());
            if (gap > layout->horizontalSpacing() + 1)
                problems.append(QStringLiteral("%1: %2 px gap before %3")
                                    .arg(where)
                                    .arg(gap)
                                    .arg(fit::describe(widget, fit::shownText(widget))));
        } else if (!previous && widget->x() > layout->geometry().x() + layout->contentsMargins().left() + 1) {
            // Reached only for the first visible item, so it finds room kept for a hidden item at
            // the very start. The number counts from the layout's edge and includes the left
            // margin.
            problems.append(QStringLiteral("%1: the row starts %2 px in, at %3")
                                .arg(where)
                                .arg(widget->x() - layout->geometry().x())
                                .arg(fit::describe(widget, fit::shownText(widget))));
        }
        previous = widget;
    }
    return problems;
}

// The kit's tables scroll with a bar of their own, so a table wider than its view is told by the
// range of Qt's bar, shown or not.
QStringList hiddenColumns(QWidget *root, const QString &where)
{
    QStringList problems;
    for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        const auto *table = qobject_cast<const QTableView *>(view);
        // A stretched last section means the columns are meant to fill the view, so here any
        // scroll range is a problem. Other tables may be wider than their view on purpose.
        if (!table || !table->isVisible() || !table->horizontalHeader()->stretchLastSection())
            continue;
        if (const int hidden = table->horizontalScrollBar()->maximum(); hidden > 0)
            problems.append(QStringLiteral("%1: %2 px of the columns of %3 lie beyond the table")
                                .arg(where)
                                .arg(hidden)
                                .arg(fit::describe(table, {})));
    }
    return problems;
}

// The notices of the running alarms, once slid in, leave every button of the title bar free.
QStringList coveredTitleBarButtons(PlayerWindow &window, const QString &where)
{
    QStringList problems;
    const QList<QAbstractButton *> buttons = window.titleBar()->findChildren<QAbstractButton *>();
    for (const LumoraQt::InfoBar *bar : window.findChildren<LumoraQt::InfoBar *>()) {
        if (!bar->isVisible())
            continue;
        // Notice and buttons have different parents, so both rectangles are mapped to window
        // coordinates before they are compared. Rectangles that merely touch do not intersect.
        const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        for (const QAbstractButton *button : buttons) {
            if (!button->isVisible())
                continue;
            if (barRect.intersects(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
                problems.append(QStringLiteral("%1: the notice \"%2\" covers the title bar's %3")
                                    .arg(where, bar->title(), fit::describe(button, fit::shownText(button))));
        }
    }
    return problems;
}

// True while any animation below a notice runs. It is also false when there is no notice at all,
// so a caller has to wait for a notice first.
bool anyNoticeSliding(PlayerWindow &window)
{
    for (const LumoraQt::InfoBar *bar : window.findChildren<LumoraQt::InfoBar *>()) {
        for (const QAbstractAnimation *animation : bar->findChildren<QAbstractAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running)
                return true;
        }
    }
    return false;
}

} // namespace

// Layout problems are collected in m_problems and judged once per data row, so one run lists them
// all. The QVERIFY and QCOMPARE checks on the way guard only what the measurements rely on.
class TestPlayerWindowFit : public QObject {
    Q_OBJECT

    QStringList m_problems;
    // The label of the run, used in file names and problem texts. It carries "-dark" in the dark
    // runs, so their pictures do not overwrite the light ones.
    QString m_language;

    static QString pictureFolder() { return QStringLiteral(TMSL_FORM_FIT_FOLDER); }

    void picture(QWidget *widget, const QString &name)
    {
        // Each run of other characters becomes one underscore: "cards mqtt s7 can" is saved as
        // cards_mqtt_s7_can.
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
        widget->grab().save(QStringLiteral("%1/player-%2-%3.png").arg(pictureFolder(), m_language, file));
    }

    void report()
    {
        // The file gets the full list, while the failure message stops at 25 entries. It is
        // written before the check and also when the list is empty, so the result of an earlier
        // run does not stay behind.
        QFile list(QStringLiteral("%1/player-%2.txt").arg(pictureFolder(), m_language));
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            list.write(m_problems.join(u'\n').toUtf8());
        const QString summary =
            QStringLiteral("%1 problems, the first:\n%2").arg(m_problems.size()).arg(m_problems.mid(0, 25).join(u'\n'));
        QVERIFY2(m_problems.isEmpty(), qPrintable(summary));
    }

    // The page in a running player window at 0.84 scale; every placed widget is looked at.
    void lookAtPage(const Page &page)
    {
        Project project = projectOf(pageWidgets(page.widgets), kFitCanvasWidth, kFitCanvasHeight);
        project.logic = alarmLogic();
        PlayerWindow window(project);
        window.resize(kWindowSize);
        window.show();
        // A failed check returns from this method only; pagesFit still goes on to the next page
        // and to the report.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settleLayout();
        // A window system may grant another size than the one asked for, and the scale would then
        // differ as well.
        QCOMPARE(window.size(), kWindowSize);
        QVERIFY2(qAbs(window.canvasView()->transform().m11() - 0.84) < 0.005,
                 qPrintable(QString::number(window.canvasView()->transform().m11())));
        // The hot boiler raises its alarm at the start, and its notice shows at once.
        QTRY_VERIFY(!window.findChildren<LumoraQt::InfoBar *>().isEmpty());
        // A notice measured during its slide would be compared at a place it does not keep.
        QTRY_VERIFY(!anyNoticeSliding(window));
        // Without this check, a missing monitor button would pass the cover test unnoticed.
        QVERIFY(window.findChild<QAbstractButton *>(QStringLiteral("playerDataMonitorButton")));
        m_problems += coveredTitleBarButtons(window, QStringLiteral("%1 %2").arg(m_language, page.name));
        const QList<HmiWidget *> widgets = window.surface()->widgets();
        // The loop pairs the surface's widgets, the page's entries and the project's nodes by
        // index, so the counts have to agree first.
        QCOMPARE(widgets.size(), page.widgets.size());
        for (int index = 0; index < widgets.size(); ++index) {
            HmiWidget *widget = widgets.at(index);
            const QString where = QStringLiteral("%1 %2").arg(m_language, page.widgets.at(index).name);
            // Before the first sample every bound reading waits.
            widget->setBindingStatus(HmiWidget::BindingStatus::Waiting);
            // The new status can change what the widget shows, so the layout settles again before
            // anything is measured.
            settleLayout();
            m_problems += formFitProblems(widget, where);
            m_problems += hiddenColumns(widget, where);
            // A card that grows past its place covers its neighbours; one that cannot grow clips.
            const QJsonObject geometry = project.widgets.at(index).toObject().value(QStringLiteral("geometry")).toObject();
            // The width stored in the project, which the widget's present width may exceed. A card
            // placed at 400 px whose minimum hint is 430 is reported as needing 430 px of its 400.
            const int placedWidth = geometry.value(QStringLiteral("w")).toInt();
            if (widget->width() > placedWidth || widget->minimumSizeHint().width() > placedWidth)
                m_problems.append(QStringLiteral("%1: needs %2 px of its %3 px")
                                      .arg(where)
                                      .arg(std::max(widget->width(), widget->minimumSizeHint().width()))
                                      .arg(placedWidth));
            if (auto *alarms = qobject_cast<AlarmListWidget *>(widget))
                lookAtAlarmHistory(alarms, where);
        }
        // Taken after the loop, so the picture shows the widgets in the waiting state.
        picture(&window, page.name);
    }

    void lookAtAlarmHistory(AlarmListWidget *alarms, const QString &where)
    {
        // Despite its name this is the mode box, which switches the list between its two views;
        // the toolbar's layout is flow.
        auto *toolbar = alarms->findChild<LumoraQt::ComboBox *>(QStringLiteral("alarmMode"));
        QVERIFY(toolbar);
        // The toolbar has to be the first item of the list's layout; the cast gives null for
        // anything else and the next check fails.
        const auto *flow = qobject_cast<const LumoraQt::FlowLayout *>(alarms->layout()->itemAt(0)->layout());
        QVERIFY(flow);
        m_problems += flowGaps(flow, where + QStringLiteral(" toolbar"));
        toolbar->setCurrentIndex(1);
        settleLayout();
        m_problems += formFitProblems(alarms, where + QStringLiteral(" history"));
        m_problems += hiddenColumns(alarms, where + QStringLiteral(" history"));
        // Checked again because the toolbar may show other items in this mode.
        m_problems += flowGaps(flow, where + QStringLiteral(" history toolbar"));
        picture(alarms, QStringLiteral("alarm history"));
        // Back to the first mode, so the page picture taken later shows the list as it started.
        toolbar->setCurrentIndex(0);
        settleLayout();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first PlayerWindow, whose surface builds its widgets through the
        // installed factory.
        installHmiWidgetFactory();
        // Saving a picture does not create missing folders.
        QDir().mkpath(pictureFolder());
    }
    void cleanupTestCase() { installLanguage(qApp, QStringLiteral("zh_CN")); }
    // Runs before every data row, so a report holds the problems of its own row alone.
    void init() { m_problems.clear(); }

    void pagesFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        // Two languages in two themes give four rows, and each row looks at all pages.
        for (const QString &language : {QStringLiteral("en_US"), QStringLiteral("zh_CN")}) {
            QTest::newRow(qPrintable(language + QStringLiteral(" light"))) << language << false;
            QTest::newRow(qPrintable(language + QStringLiteral(" dark"))) << language << true;
        }
    }
    void pagesFit()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        m_language = dark ? language + QStringLiteral("-dark") : language;
        // Installed before the pages are built, because the start texts are taken in the current
        // language.
        installLanguage(qApp, language);
        // Has to stay in scope until the last page has been looked at, as the theme holds for its
        // lifetime.
        const KitThemeScope theme(dark ? LumoraQt::Theme::Dark : LumoraQt::Theme::Light);
        for (const Page &page : pages())
            lookAtPage(page);
        installLanguage(qApp, QStringLiteral("zh_CN"));
        // Comes after the last page, so problems on one page do not hide those on the next.
        report();
    }
};

TMSL_TEST_MAIN(TestPlayerWindowFit)
#include "tst_player_window_fit.moc"
