// Canvas items read from nodes show their widgets only once painted or asked for: until then every
// command gives what it gives on items built at once, and once shown they look the same.
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"

#include "core/catalog/widget_meta.h"
#include "kit/config.h"
#include "kit/theme.h"
#include "runtime/hmi_widget.h"
#include "tests/support/theme_scope.h"
#include "widgets/cards/link_cards.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QGraphicsProxyWidget>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include "tests/designer/canvas/canvas_fixture.h"
#include "tests/designer/canvas/design_scene_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Far from the top-left corner a small view shows first.
const QByteArray farWidgets = R"([
    {"id": "label1", "type": "Label", "geometry": {"x": 20, "y": 20, "w": 120, "h": 30},
     "properties": {"text": "近处"}},
    {"id": "label2", "type": "Label", "geometry": {"x": 900, "y": 600, "w": 140, "h": 30},
     "properties": {"text": "远处"}},
    {"id": "button1", "type": "PushButton", "geometry": {"x": 900, "y": 650, "w": 120, "h": 40}},
    {"id": "display1", "type": "NumericDisplay", "geometry": {"x": 1040, "y": 600, "w": 120, "h": 60}},
    {"id": "combo1", "type": "ComboBox", "geometry": {"x": 1040, "y": 680, "w": 140, "h": 34},
     "properties": {"enumTable": "Mode"}},
    {"id": "spin1", "type": "SpinBox", "geometry": {"x": 900, "y": 720, "w": 120, "h": 34}},
    {"id": "group1", "type": "GroupBox", "geometry": {"x": 600, "y": 560, "w": 260, "h": 200},
     "children": [{"id": "edit1", "type": "LineEdit", "geometry": {"x": 0, "y": 0, "w": 100, "h": 32}}]}
])";

// A second card of a kind takes the height the first one learnt and waits.
const QByteArray farCards = R"([
    {"id": "tcp1", "type": "TcpConfigCard", "geometry": {"x": 20, "y": 20, "w": 300, "h": 40}},
    {"id": "tcp2", "type": "TcpConfigCard", "geometry": {"x": 900, "y": 430, "w": 300, "h": 40}}
])";

// combo1 names the key Mode as its enumTable. The table has two lines, so index 1, which a later
// test sets as currentIndex, is a valid choice.
const QJsonObject modeTables{{"Mode", "0=停止\n1=运行"}};

// Every item's widget, built now.
void buildAll(DesignScene &scene)
{
    // hostedWidget() is the call that builds: it makes the widget of a waiting item and returns
    // it. Code that only wants to look at the state uses widgetBuilt() or builtWidget() instead.
    const QList<CanvasItem *> all = scene.allItems();
    for (CanvasItem *item : all)
        item->hostedWidget();
}

// True as soon as one item has no widget yet. It asks widgetBuilt(), since hostedWidget() would
// build what is being checked. A scene without items gives false, so a test that expects nothing
// to wait must also check that its load succeeded.
bool anyWaiting(const DesignScene &scene)
{
    const QList<CanvasItem *> all = scene.allItems();
    return std::any_of(all.cbegin(), all.cend(), [](const CanvasItem *item) { return !item->widgetBuilt(); });
}

// A scene loaded with no view shown, its widgets built only when wanted.
struct LoadedScene {
    DesignScene scene;

    explicit LoadedScene(bool buildAtOnce, const QByteArray &widgets = farWidgets)
    {
        // The tables go in before the load, so that combo1 finds its Mode entries whether its
        // widget is built during the load, right after it or much later.
        scene.setEnumTables(modeTables);
        QVERIFY(scene.loadWidgets(arrayFromJson(widgets)));
        // Without this step the items stay as the load left them: some built already, such as a
        // group with children, the others waiting.
        if (buildAtOnce)
            buildAll(scene);
    }
};

// The view's picture with the scene point at its top-left corner.
QImage pictureAt(QGraphicsView &view, const QPointF &corner)
{
    // Both bars go to their minimum first, so that every picture is measured from the same start,
    // wherever the last one left the view.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->minimum());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
    // This is how far the wanted corner lies from the viewport's top-left corner. With the bars at
    // a minimum of 0 and the scene's origin in the corner, scene x 880 gives 880, and adding that
    // to the bar's value brings the point to the left edge. setValue() clamps, so a corner close
    // to the scene's end may stop short, equally so for views of the same size and scene.
    const QPoint shown = view.mapFromScene(corner);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + shown.x());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + shown.y());
    // grab() paints the viewport there and then, without the event loop. That paint is what makes
    // waiting items in the shown part build their widgets, so taking a picture is also the act
    // under test.
    return view.viewport()->grab().toImage();
}

// Counts the events of a type that each of the given receivers gets while it lives.
class EventCounter : public QObject {
public:
    // The hash belongs to the caller and must outlive the counter. Its keys choose the receivers,
    // so they have to be inserted, with a count of 0, before events are to be counted.
    EventCounter(QEvent::Type type, QHash<const QObject *, int> *counts) : m_type(type), m_counts(counts)
    {
        // A filter on the application object sees the events of all receivers in the main thread,
        // so no filter has to be put on each widget, which would itself touch the widgets under
        // test.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // contains() is asked first because operator[] would insert a missing receiver, and the
        // hash would then fill with objects nobody asked about.
        if (event->type() == m_type && m_counts->contains(receiver))
            ++(*m_counts)[receiver];
        // False lets the event go on to its receiver, so counting changes nothing about what is
        // drawn.
        return false;
    }

private:
    QEvent::Type m_type;
    QHash<const QObject *, int> *m_counts;
};

} // namespace

// Most tests make the same nodes twice, one side left waiting and the other built, do the same to
// both and compare JSON, sizes or pixels. Learnt card heights outlast a single test, so a test
// that needs a card to learn afresh uses a width no other card of that type has had. Theme and kit
// fonts are shared by the whole process too, and a test that changes them puts them back.
class TstCanvasItemWidget : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasFactoryScope> factory;

private Q_SLOTS:
    // The scope is held from before the first test until after the last, so the data functions
    // that read the widget registry run inside it as well.
    void initTestCase() { factory = std::make_unique<CanvasFactoryScope>(); }
    void cleanupTestCase() { factory.reset(); }

    // Whatever waits is sized as if built at once: a second link card of a kind takes the height the
    // first one learnt, nothing that waits has a content top.
    void aWaitingWidgetIsSizedAsIfBuiltAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        // The rows come from the registry itself, so a newly registered type is covered without a
        // change here.
        for (const WidgetMeta &meta : WidgetRegistry::instance().all())
            QTest::newRow(qPrintable(meta.type)) << meta.type;
    }
    void aWaitingWidgetIsSizedAsIfBuiltAtOnce()
    {
        QFETCH(QString, type);
        // Both items may carry the same id because neither is put into a scene, and they must,
        // since the id is part of the JSON compared below.
        const QJsonObject node{{"id", "item1"},
                               {"type", type},
                               {"geometry", QJsonObject{{"x", 10}, {"y", 20}, {"w", 150}, {"h", 50}}}};
        // The order matters: for a link card the first item learns the height, and only then can
        // the second one take it over and wait. With no scene or parent to own them, the test
        // holds both items itself.
        std::unique_ptr<CanvasItem> first(CanvasItem::fromJson(node, QString()));
        std::unique_ptr<CanvasItem> waiting(CanvasItem::fromJson(node, QString()));
        QVERIFY(first && waiting);
        // Noted before hostedWidget() builds the widget below. Some types build at once even here,
        // and for those the content top is not checked.
        const bool waited = !waiting->widgetBuilt();
        // Taken while the item may still be waiting, and compared again after the build: building
        // a widget late must not change what would be saved.
        const QJsonObject before = waiting->toJson();
        QCOMPARE(before, first->toJson());
        QCOMPARE(waiting->isLinkCard(), first->isLinkCard());
        HmiWidget *widget = waiting->hostedWidget();
        QVERIFY(widget);
        QCOMPARE(waiting->toJson(), before);
        // Children are placed below their parent's content top, so a type whose top is not 0 could
        // not wait without putting them in the wrong place.
        if (waited)
            QCOMPARE(widget->contentTop(), 0);

        // The same node built at once gives the same item.
        CanvasItem built(type, QJsonObject(), QStringLiteral("item1"), QString(), QSizeF(150, 50));
        // The constructor takes a size but no position, so the node's x and y are set by hand;
        // otherwise the two JSON objects would differ in their geometry.
        built.setPos(10, 20);
        QCOMPARE(built.toJson(), before);
        QCOMPARE(built.hostedWidget()->size(), widget->size());
        QCOMPARE(built.minimumHeight(), waiting->minimumHeight());
    }

    // A card height learnt in one theme is not taken in another.
    void aCardHeightIsLearntAgainInAnotherTheme()
    {
        // No other serial card in these tests is 333 wide, so no height is known for it yet and
        // the first card has to build to find one.
        const QJsonObject node{{"id", "card1"},
                               {"type", "SerialConfigCard"},
                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 333}, {"h", 40}}}};
        std::unique_ptr<CanvasItem> first(CanvasItem::fromJson(node, QString()));
        std::unique_ptr<CanvasItem> second(CanvasItem::fromJson(node, QString()));
        // The first card builds because it must measure itself. The second finds that height and
        // waits, which shows that the theme change below is what makes the third one build.
        QVERIFY(first->widgetBuilt());
        QVERIFY(!second->widgetBuilt());
        QCOMPARE(second->itemSize, first->itemSize);
        // The node asks for a height of 40. A larger one on an item without a widget can only be
        // the learnt height.
        QVERIFY(second->itemSize.height() > 40);

        const LumoraQt::Theme previous = LumoraQt::ThemeManager::instance()->theme();
        // Switches to whichever theme is not in force, so the test does not depend on the theme it
        // starts in.
        LumoraQt::ThemeManager::instance()->setTheme(isDarkTheme() ? LumoraQt::Theme::Light : LumoraQt::Theme::Dark);
        std::unique_ptr<CanvasItem> third(CanvasItem::fromJson(node, QString()));
        // The theme goes back before the check, because a failing QVERIFY returns at once and
        // would leave the other theme to the tests that follow.
        LumoraQt::ThemeManager::instance()->setTheme(previous);
        QVERIFY(third->widgetBuilt());
    }

    // A card height learnt with the kit's fonts is not taken once they change: labels and choices
    // built afterwards take the new families while the application font stays.
    void aCardHeightIsLearntAgainWithOtherKitFonts()
    {
        // The width is 337 here and 333 in the theme test, so what that test learnt cannot answer
        // for this card.
        const QJsonObject node{{"id", "card1"},
                               {"type", "SerialConfigCard"},
                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 337}, {"h", 40}}}};
        std::unique_ptr<CanvasItem> first(CanvasItem::fromJson(node, QString()));
        QVERIFY(first->widgetBuilt());

        LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
        const QList<QString> previous = config->fontFamilies();
        config->setFontFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Serif")});
        std::unique_ptr<CanvasItem> second(CanvasItem::fromJson(node, QString()));
        // The reference: a card made by the constructor under the new fonts, with an id of its own
        // but the same type, size and properties as the second one.
        CanvasItem fresh(QStringLiteral("SerialConfigCard"), QJsonObject(), QStringLiteral("card3"), QString(),
                         QSizeF(337, 40));
        // All four values are read while the new fonts are in force, since hostedWidget() may
        // build at this point and a widget built after the fonts are back would be measured with
        // the wrong ones. The comparisons wait until then, so that a failure cannot leave the
        // fonts changed.
        const QSize freshWidget = fresh.hostedWidget()->size();
        const QSize secondWidget = second->hostedWidget()->size();
        const qreal freshMinimum = fresh.minimumHeight();
        const qreal secondMinimum = second->minimumHeight();
        config->setFontFamilies(previous);

        // If the new families give the height the first card already had, a wrongly reused height
        // would look right and the test would prove nothing. That depends on the fonts installed
        // on the machine.
        if (fresh.itemSize == first->itemSize)
            QSKIP("The other families give cards of the same height here.");
        QCOMPARE(second->itemSize, fresh.itemSize);
        QCOMPARE(secondWidget, freshWidget);
        QCOMPARE(secondMinimum, freshMinimum);
    }

    // A card of every choice, in both themes and with other kit fonts, takes from a card of the
    // same rows the height a card built for its own properties gets. Each row has a width of its
    // own, so that nothing learnt before answers for it.
    void aLearntCardHeightIsThatOfAFreshCard_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("kitFonts");
        // Widths count up from 520, above those the other tests use, the highest of which is 421.
        // A fixed width added elsewhere should stay below 520.
        int width = 520;
        // Each choice in the light theme with the kit's own fonts; the cards of other texts and
        // rows in every theme and font too.
        enum class Looks { One, Every };
        // Adds up to four rows for one set of properties, from the two themes times the two font
        // settings. Looks::One keeps only the light theme with the kit's own fonts, Looks::Every
        // keeps all four. The width is captured by reference, so the count runs on over every call
        // and both card types.
        const auto add = [&width](const QString &type, const QJsonObject &properties, Looks looks = Looks::One) {
            const QString name = QJsonDocument(properties).toJson(QJsonDocument::Compact);
            for (const bool dark : {false, true}) {
                for (const bool kitFonts : {false, true}) {
                    if (looks == Looks::One && (dark || kitFonts))
                        continue;
                    // The compact JSON in the name tells which properties a failing row had. All
                    // arguments are handed to one arg() call, which replaces them in a single
                    // pass, so a percent sign within the properties is not taken for a
                    // placeholder.
                    const QString row = QStringLiteral("%1 %2%3%4").arg(type, name, dark ? QStringLiteral(", dark") : QString(),
                                                                        kitFonts ? QStringLiteral(", other fonts") : QString());
                    // The width moves on only when a row is really added: the first row gets 520,
                    // the second 521, and skipped combinations use up none.
                    QTest::newRow(row.toUtf8().constData()) << type << width++ << properties << dark << kitFonts;
                }
            }
        };
        for (const QString &type : {QStringLiteral("SerialConfigCard"), QStringLiteral("TcpConfigCard")}) {
            const WidgetMeta *meta = WidgetRegistry::instance().find(type);
            QVERIFY(meta);
            // The list of properties that decide the rows comes from the widget code, so a
            // property added there gets its rows here by itself. One without options adds none in
            // this loop, which is why titles, port names and targets are written out below.
            for (const QLatin1StringView key : linkCardLayoutProperties(type)) {
                const PropDef *def = meta->prop(QString(key));
                QVERIFY(def);
                for (const QString &option : def->options)
                    add(type, QJsonObject{{QString(key), option}});
            }
            add(type, QJsonObject(), Looks::Every);
            add(type, QJsonObject{{"title", "一号机"}}, Looks::Every);
            add(type, QJsonObject{{"title", "Pump station"}, {"defaultParser", "modbus"}}, Looks::Every);
            add(type, QJsonObject{{"title", "一号\n二号"}, {"displayMode", "简洁"}}, Looks::Every);
        }
        add(QStringLiteral("SerialConfigCard"), QJsonObject{{"defaultPortName", "/dev/ttyUSB0"}, {"displayMode", "单行"}},
            Looks::Every);
        add(QStringLiteral("SerialConfigCard"), QJsonObject{{"defaultPortName", "串口一"}, {"defaultFlow", "无"}},
            Looks::Every);
        const QJsonArray targets{QJsonObject{{"name", "一号"}, {"host", "10.0.0.1"}, {"port", 502}},
                                 QJsonObject{{"name", "Two"}, {"host", "10.0.0.2"}, {"port", 503}}};
        add(QStringLiteral("TcpConfigCard"), QJsonObject{{"tcpTargets", targets}}, Looks::Every);
        add(QStringLiteral("TcpConfigCard"), QJsonObject{{"tcpTargets", targets}, {"displayMode", "简洁"}}, Looks::Every);
        add(QStringLiteral("TcpConfigCard"), QJsonObject{{"defaultMode", "服务端"}, {"defaultParser", "modbus_tcp"}},
            Looks::Every);
    }
    void aLearntCardHeightIsThatOfAFreshCard()
    {
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(QJsonObject, properties);
        QFETCH(bool, dark);
        QFETCH(bool, kitFonts);
        LumoraQt::ThemeManager *themes = LumoraQt::ThemeManager::instance();
        LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
        const LumoraQt::Theme previousTheme = themes->theme();
        const QList<QString> previousFonts = config->fontFamilies();
        // Runs on every way out, failed checks included. It is declared before the cards and so
        // runs after they are destroyed, which means no card of this test lives through the change
        // back.
        const auto restore = qScopeGuard([&] {
            config->setFontFamilies(previousFonts);
            themes->setTheme(previousTheme);
        });
        // Theme and fonts are set before any card is made, so all three cards are measured under
        // the same looks.
        tmsl::test::setKitTheme(dark);
        if (kitFonts)
            config->setFontFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Serif")});

        // Every node asks for a height of 40, and the cards differ only in id and properties. The
        // width comes from the row and is the same for all three.
        const auto node = [&](const QString &id, const QJsonObject &own) {
            return QJsonObject{{"id", id},
                               {"type", type},
                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", width}, {"h", 40}}},
                               {"properties", own}};
        };
        // Properties that only fill editors leave the rows as they are.
        QJsonObject asked = properties;
        // These additions are given to the second card but not to the first. If one of them
        // counted towards the rows, the second card would build at once and the check that it
        // waits would fail.
        asked.insert("modbusPeriod", 250);
        asked.insert("modbusRole", "从站");
        asked.insert("modbusSlave", 7);
        asked.insert("receiveFrameTemplateId", "T9");
        asked.insert("defaultHost", "主机");
        asked.insert("defaultPort", 10502);
        std::unique_ptr<CanvasItem> first(CanvasItem::fromJson(node("card1", properties), QString()));
        // Confirms that the width is new. Had the first card found a height learnt earlier, the
        // test would be comparing against that one.
        QVERIFY(first->widgetBuilt());
        std::unique_ptr<CanvasItem> second(CanvasItem::fromJson(node("card2", asked), QString()));
        QVERIFY(!second->widgetBuilt());

        // Built for the same properties as the second card, so it shows the height that card
        // should have taken from the first.
        CanvasItem fresh(type, asked, QStringLiteral("card3"), QString(), QSizeF(width, 40));
        // Compared while the second card still waits, so this is the height it took over and not
        // one its own widget gave it. The next line builds that widget, and the lines after it
        // check that the build agrees.
        QCOMPARE(second->itemSize, fresh.itemSize);
        QCOMPARE(second->hostedWidget()->size(), fresh.hostedWidget()->size());
        QCOMPARE(second->minimumHeight(), fresh.minimumHeight());
        QCOMPARE(second->hostedWidget()->minimumHeight(), fresh.hostedWidget()->minimumHeight());
    }

    // A card takes the height another one learnt only when the two agree on what decides their
    // rows, and the height it takes is the one a card built for its own properties gets. Each row
    // has a width of its own, so that nothing learnt before answers for it.
    void aCardSharesALearntHeightOnlyWithCardsOfTheSameRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<QJsonObject>("learnt");
        QTest::addColumn<QJsonObject>("asked");
        // True means the asked card must find the height of the learnt card and wait; false means
        // it must build and measure for itself.
        QTest::addColumn<bool>("shared");
        const QJsonArray targets{QJsonObject{{"name", "一号"}, {"host", "10.0.0.1"}, {"port", 502}},
                                 QJsonObject{{"name", "二号"}, {"host", "10.0.0.2"}, {"port", 502}}};
        const QString tcp = QStringLiteral("TcpConfigCard");
        const QString serial = QStringLiteral("SerialConfigCard");
        // The first card has template T1 and learns the height at width 401. The second has T2 at
        // the same width and is expected to wait. A new row needs a width not yet used for its
        // card type; the numbers do not follow the order of the rows.
        QTest::newRow("tcp, another template") << tcp << 401 << QJsonObject{{"receiveFrameTemplateId", "T1"}}
                                               << QJsonObject{{"receiveFrameTemplateId", "T2"}} << true;
        QTest::newRow("tcp, narrow, another template")
            << tcp << 241 << QJsonObject{{"receiveFrameTemplateId", "T1"}}
            << QJsonObject{{"receiveFrameTemplateId", "T2"}} << true;
        QTest::newRow("tcp, a template group") << tcp << 402 << QJsonObject()
                                               << QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"T1", "T2"}}}
                                               << true;
        QTest::newRow("tcp, host and port") << tcp << 403 << QJsonObject()
                                            << QJsonObject{{"defaultHost", "10.0.0.9"}, {"defaultPort", 502}} << true;
        QTest::newRow("tcp, a host in Chinese") << tcp << 420 << QJsonObject()
                                                << QJsonObject{{"defaultHost", "主机"}} << true;
        // Both cards have the same parser, so only the role and the period differ. The parser by
        // itself does keep cards apart, as the next row shows.
        QTest::newRow("tcp, Modbus slave")
            << tcp << 404 << QJsonObject{{"defaultParser", "modbus_tcp"}}
            << QJsonObject{{"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"}, {"modbusPeriod", 100}} << true;
        QTest::newRow("tcp, a parser") << tcp << 421 << QJsonObject() << QJsonObject{{"defaultParser", "modbus_tcp"}}
                                       << false;
        QTest::newRow("tcp, server") << tcp << 416 << QJsonObject() << QJsonObject{{"defaultMode", "服务端"}} << false;
        QTest::newRow("tcp, compact") << tcp << 405 << QJsonObject() << QJsonObject{{"displayMode", "简洁"}} << false;
        QTest::newRow("tcp, targets") << tcp << 406 << QJsonObject() << QJsonObject{{"tcpTargets", targets}} << false;
        // Both cards have the targets, so the display mode is the only difference. The row after
        // this does the same with the mode of the connection.
        QTest::newRow("tcp, targets in a strip")
            << tcp << 407 << QJsonObject{{"tcpTargets", targets}}
            << QJsonObject{{"tcpTargets", targets}, {"displayMode", "简洁"}} << false;
        QTest::newRow("tcp, targets of a server")
            << tcp << 408 << QJsonObject{{"tcpTargets", targets}}
            << QJsonObject{{"tcpTargets", targets}, {"defaultMode", "服务端"}} << false;
        QTest::newRow("tcp, a title of two lines") << tcp << 409 << QJsonObject()
                                                   << QJsonObject{{"title", "一号\n二号"}} << false;
        QTest::newRow("serial, Modbus settings")
            << serial << 410 << QJsonObject() << QJsonObject{{"modbusPeriod", 200}, {"modbusSlave", 3}} << true;
        QTest::newRow("serial, narrow, another template")
            << serial << 201 << QJsonObject{{"receiveFrameTemplateId", "T1"}}
            << QJsonObject{{"receiveFrameTemplateId", "T2"}} << true;
        QTest::newRow("serial, flow control") << serial << 417 << QJsonObject()
                                              << QJsonObject{{"defaultFlow", "RTS/CTS"}} << false;
        // Three settings change together here, so the row shows that this set keeps the cards
        // apart, not which of the three does.
        QTest::newRow("serial, line settings")
            << serial << 418 << QJsonObject()
            << QJsonObject{{"defaultBaud", "9600"}, {"defaultParity", "Even"}, {"defaultStopbits", "1.5"}} << false;
        QTest::newRow("serial, a parser") << serial << 419 << QJsonObject()
                                          << QJsonObject{{"defaultParser", "modbus"}} << false;
        QTest::newRow("serial, another template") << serial << 411 << QJsonObject{{"receiveFrameTemplateId", "T1"}}
                                                  << QJsonObject{{"receiveFrameTemplateId", "T2"}} << true;
        QTest::newRow("serial, compact") << serial << 412 << QJsonObject() << QJsonObject{{"displayMode", "简洁"}}
                                         << false;
        QTest::newRow("serial, one line") << serial << 413 << QJsonObject() << QJsonObject{{"displayMode", "单行"}}
                                          << false;
        QTest::newRow("serial, a named port") << serial << 414 << QJsonObject()
                                              << QJsonObject{{"defaultPortName", "/dev/ttyUSB0"}} << false;
        QTest::newRow("serial, a title of two lines") << serial << 415 << QJsonObject()
                                                      << QJsonObject{{"title", "一号\n二号"}} << false;
    }
    void aCardSharesALearntHeightOnlyWithCardsOfTheSameRows()
    {
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(QJsonObject, learnt);
        QFETCH(QJsonObject, asked);
        QFETCH(bool, shared);
        const auto node = [&](const QString &id, const QJsonObject &properties) {
            return QJsonObject{{"id", id},
                               {"type", type},
                               {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", width}, {"h", 40}}},
                               {"properties", properties}};
        };
        std::unique_ptr<CanvasItem> first(CanvasItem::fromJson(node("card1", learnt), QString()));
        QVERIFY(first->widgetBuilt());
        std::unique_ptr<CanvasItem> second(CanvasItem::fromJson(node("card2", asked), QString()));
        // Checked before anything calls hostedWidget() on the second card, which would build it
        // and hide whether it had waited.
        QCOMPARE(!second->widgetBuilt(), shared);

        // Built for the asked properties in every row, so a card that had to measure for itself is
        // held to the same result as one that took a height over.
        CanvasItem fresh(type, asked, QStringLiteral("card3"), QString(), QSizeF(width, 40));
        QCOMPARE(second->itemSize, fresh.itemSize);
        QCOMPARE(second->hostedWidget()->size(), fresh.hostedWidget()->size());
        QCOMPARE(second->minimumHeight(), fresh.minimumHeight());
    }

    void onlyShownItemsBuildTheirWidgets()
    {
        LoadedScene loaded(false);
        const QList<CanvasItem *> all = loaded.scene.allItems();
        // Seven nodes at the top level and edit1 inside group1.
        QCOMPARE(all.size(), 8);
        // The group arranges its child below its own content top, so it builds at once.
        QVERIFY(loaded.scene.findItem("group1")->widgetBuilt());
        QVERIFY(!loaded.scene.findItem("label1")->widgetBuilt());
        QVERIFY(!loaded.scene.findItem("label2")->widgetBuilt());

        // Declared after the scene and therefore destroyed before it, as in the other tests with
        // views.
        QGraphicsView view(&loaded.scene);
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view is 320 by 240, so the picture from the origin takes in label1 at 20, 20 but not
        // label2 at 900, 600. The picture itself is not needed, only the paint.
        pictureAt(view, QPointF(0, 0));
        QVERIFY(loaded.scene.findItem("label1")->widgetBuilt());
        QVERIFY(!loaded.scene.findItem("label2")->widgetBuilt());

        // Taken in while a view shows the scene: built at once.
        QVERIFY(loaded.scene.loadWidgets(arrayFromJson(farWidgets)));
        // This covers label2 too, although it again lies outside the part shown: what counts
        // during a load is that a view is there, not what it shows.
        QVERIFY(!anyWaiting(loaded.scene));
    }

    // Loaded while a view shows the scene, every widget is made, polished and laid out before it is
    // embedded, and ends as it would built at once: its parts in the same places, the canvas in the
    // same pixels.
    void aLoadIntoAShownViewLooksAsIfBuiltAtOnce_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QPointF>("far");
        // From 880, 580 a view of 360 by 260 takes in label2 at 900, 600 and the widgets around
        // it, all of them away from the first corner.
        QTest::newRow("widgets") << farWidgets << QPointF(880, 580);
        QTest::newRow("link cards") << farCards << QPointF(720, 440);
    }
    void aLoadIntoAShownViewLooksAsIfBuiltAtOnce()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QPointF, far);
        // Built before there is any view, which makes it the reference for the scene loaded below.
        LoadedScene early(true, widgets);
        // Stays empty until its view is exposed. Loading it earlier would leave its widgets
        // waiting, and the path under test would not be taken.
        DesignScene shown;
        shown.setEnumTables(modeTables);
        QGraphicsView shownView(&shown);
        QGraphicsView earlyView(&early.scene);
        for (QGraphicsView *view : {&shownView, &earlyView}) {
            // Without scroll bars both viewports keep the same size whatever the scene's extent,
            // so the pictures can be compared pixel by pixel. A hidden bar can still be moved by
            // its value, as pictureAt() does.
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->resize(360, 260);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        QVERIFY(shown.loadWidgets(arrayFromJson(widgets)));
        // Also the condition for the loop below, which uses builtWidget() without a null check.
        QVERIFY(!anyWaiting(shown));
        for (const CanvasItem *item : shown.allItems()) {
            // Items are paired by id, so the order in which the two scenes list them does not
            // matter.
            const CanvasItem *twin = early.scene.findItem(item->id);
            QVERIFY(twin);
            HmiWidget *widget = item->builtWidget();
            // Qt sets this attribute once a widget has been polished. The test reads it before any
            // picture is taken, so it cannot have come from the painting below.
            QVERIFY(widget->testAttribute(Qt::WA_WState_Polished));
            QCOMPARE(item->widgetProxy()->widget(), widget);
            QCOMPARE(widget->size(), twin->builtWidget()->size());
            const QList<QWidget *> parts = widget->findChildren<QWidget *>();
            const QList<QWidget *> twinParts = twin->builtWidget()->findChildren<QWidget *>();
            // The parts are paired by index, which relies on both widgets creating their children
            // in the same order. Equal counts keep the index within both lists.
            QCOMPARE(parts.size(), twinParts.size());
            for (qsizetype index = 0; index < parts.size(); ++index) {
                QVERIFY(parts.at(index)->testAttribute(Qt::WA_WState_Polished));
                QCOMPARE(parts.at(index)->geometry(), twinParts.at(index)->geometry());
                QCOMPARE(parts.at(index)->isVisible(), twinParts.at(index)->isVisible());
            }
        }
        for (const QPointF &corner : {QPointF(0, 0), far})
            QCOMPARE(pictureAt(shownView, corner), pictureAt(earlyView, corner));
    }

    // Scrolled into view, a widget built late shows the pixels of one built at once, also after an
    // edit made while it waited; the first paint and the next one agree.
    void anItemScrolledIntoViewLooksAsIfBuiltAtOnce_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QPointF>("far");
        QTest::addColumn<QString>("farId");
        QTest::addColumn<bool>("edited");
        QTest::newRow("as loaded") << farWidgets << QPointF(880, 580) << "label2" << false;
        QTest::newRow("edited while waiting") << farWidgets << QPointF(880, 580) << "label2" << true;
        // This row must stay unedited: the edits look up label2, combo1 and button1, which the
        // card nodes do not have.
        QTest::newRow("link card") << farCards << QPointF(720, 440) << "tcp2" << false;
    }
    void anItemScrolledIntoViewLooksAsIfBuiltAtOnce()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QPointF, far);
        QFETCH(QString, farId);
        QFETCH(bool, edited);
        LoadedScene late(false, widgets);
        LoadedScene early(true, widgets);
        // Both scenes get the same edits before any view exists, so in the late scene they reach
        // items that may have no widget and must take effect when it is built.
        for (DesignScene *scene : {&late.scene, &early.scene}) {
            if (edited) {
                scene->findItem("label2")->setPropertyValue("text", QStringLiteral("改过"));
                scene->findItem("combo1")->setPropertyValue("currentIndex", 1);
                scene->findItem("button1")->setSize(QSizeF(100, 36), true);
            }
        }
        QVERIFY(anyWaiting(late.scene));

        QGraphicsView lateView(&late.scene);
        QGraphicsView earlyView(&early.scene);
        for (QGraphicsView *view : {&lateView, &earlyView}) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->resize(360, 260);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        pictureAt(lateView, QPointF(0, 0));
        // The view has been painted at the origin by now, so this shows that neither the edits nor
        // that paint built the far item.
        QVERIFY(!late.scene.findItem(farId)->widgetBuilt());

        // The first picture of this corner is the one during whose paint the widget gets built. It
        // has to be taken before any other picture there, or the first paint would go unchecked.
        const QImage first = pictureAt(lateView, far);
        QVERIFY(late.scene.findItem(farId)->widgetBuilt());
        const QImage expected = pictureAt(earlyView, far);
        QCOMPARE(first, expected);
        // Taken again now that the widget exists, so a first paint that was right by chance, or a
        // later one that shifts, would show up.
        QCOMPARE(pictureAt(lateView, far), expected);
    }

    // A widget drawn once and changed afterwards shows the change at once, even in a picture taken
    // before the event loop runs, as a widget built with the change shows it.
    void aWidgetChangedAfterItsFirstPaintShowsTheChange()
    {
        // Both scenes are built at once, so they differ only in when the text changes: before the
        // first paint in one, after it in the other.
        LoadedScene changed(true);
        LoadedScene expected(true);
        expected.scene.findItem("label1")->setPropertyValue("text", QStringLiteral("改过"));
        QGraphicsView changedView(&changed.scene);
        QGraphicsView expectedView(&expected.scene);
        for (QGraphicsView *view : {&changedView, &expectedView}) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->resize(360, 260);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        // This paint has to come before the edit, so that the canvas has already drawn label1 with
        // its old text.
        const QImage before = pictureAt(changedView, QPointF(0, 0));
        changed.scene.findItem("label1")->setPropertyValue("text", QStringLiteral("改过"));
        // No events run between the edit and this picture, so the change may not depend on
        // anything posted to the event loop.
        const QImage after = pictureAt(changedView, QPointF(0, 0));
        // Guards the comparison after it: if the new text drew nothing different, a stale picture
        // would pass as well.
        QVERIFY(after != before);
        QCOMPARE(after, pictureAt(expectedView, QPointF(0, 0)));
        // Lets whatever the edit posted run, then checks that the picture still holds.
        QCoreApplication::processEvents();
        QCOMPARE(pictureAt(changedView, QPointF(0, 0)), pictureAt(expectedView, QPointF(0, 0)));
    }

    // Qt sizes a backing store to every embedded widget's window at each repaint the widget asks
    // for, and the canvas never paints into it: loaded, painted, edited and painted again, no
    // widget keeps one larger than a pixel, and the edit shows.
    void embeddedWidgetsKeepNoBackingStoreOfTheirSize()
    {
        DesignScene scene;
        scene.setEnumTables(modeTables);
        QGraphicsView view(&scene);
        // The nodes end at x 1180 and y 760, so the view is larger than the area they take up.
        view.resize(1300, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(scene.loadWidgets(arrayFromJson(farWidgets)));
        // Runs pending events first, so that the repaints the widgets asked for are dealt with
        // before their stores are measured. Then it stops at the first store that is too large and
        // names its item.
        const auto storesAreReleased = [&scene] {
            QCoreApplication::processEvents();
            for (const CanvasItem *item : scene.allItems()) {
                const QBackingStore *store = item->builtWidget() ? item->builtWidget()->backingStore() : nullptr;
                // A missing widget or store counts as a failure too. Otherwise the test would pass
                // without having looked at anything.
                if (!store || store->size().width() > 1 || store->size().height() > 1) {
                    qWarning() << item->id << (store ? store->size() : QSize());
                    return false;
                }
            }
            return true;
        };
        view.viewport()->repaint();
        QVERIFY(storesAreReleased());
        // Kept from before the edit, to show at the end that the edit still reaches the canvas
        // while the stores stay small.
        const QImage before = view.viewport()->grab().toImage();
        scene.findItem("label1")->setPropertyValue("text", QStringLiteral("改过"));
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        QVERIFY(storesAreReleased());
        QVERIFY(view.viewport()->grab().toImage() != before);
    }

    // Widgets that a load, an undo or a paste brings into a shown canvas settle before the repaint
    // the view had queued ahead of them: the picture the canvas keeps of each at that paint is the
    // one it goes on showing, so each widget is drawn once.
    void aShownCanvasKeepsThePicturesOfTheWidgetsItTakesIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("load") << "load";
        QTest::newRow("undo") << "undo";
        QTest::newRow("paste") << "paste";
        QTest::newRow("paste into a container") << "paste into";
    }
    void aShownCanvasKeepsThePicturesOfTheWidgetsItTakesIn()
    {
        QFETCH(QString, path);
        DesignScene scene;
        scene.setEnumTables(modeTables);
        QGraphicsView view(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(1300, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QJsonArray widgets = arrayFromJson(farWidgets);
        if (path != "load") {
            // An undo needs something to bring back, so it starts from label1 alone and goes to
            // the full list. The paste paths start from the full list.
            QVERIFY(scene.loadWidgets(path == "undo" ? QJsonArray{widgets.first()} : widgets));
            // Finishes the paints of this first load, so that the update queued below is the only
            // one ahead of the new widgets.
            QCoreApplication::processEvents();
        }
        // Items that are there already are left out of the count, since they may be painted for
        // other reasons.
        const QList<CanvasItem *> before = scene.allItems();
        // Queued before the items come in, so this repaint stands ahead of anything their widgets
        // post. A widget that settled only through its own posted events would be pictured too
        // early and drawn a second time.
        view.viewport()->update();
        if (path == "load") {
            QVERIFY(scene.loadWidgets(widgets));
        } else if (path == "undo") {
            QVERIFY(scene.applyWidgets(widgets));
        } else {
            CanvasItem *target = path == "paste into" ? scene.findItem("group1") : nullptr;
            // Nodes 0, 2 and 5 are label1, button1 and spin1, none of which has children, so three
            // items are expected from the paste.
            QCOMPARE(scene.paste(QJsonArray{widgets.at(0), widgets.at(2), widgets.at(5)}, target, 1).size(), 3);
        }
        QHash<const QObject *, int> paints;
        for (const CanvasItem *item : scene.allItems()) {
            if (!before.contains(item))
                paints.insert(item->builtWidget(), 0);
        }
        QVERIFY(!paints.isEmpty());
        // A null key would be a new item whose widget was not built, and its paints could not be
        // counted.
        QVERIFY(!paints.contains(nullptr));
        // Starts after the items are in and before events run, so it counts the paints of the
        // queued repaint and everything later, but none made during the load itself.
        EventCounter counter(QEvent::Paint, &paints);
        // The first round runs the queued repaint. The second round and the forced repaint give
        // every chance for a second drawing, which would happen if a kept picture had been
        // dropped.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        // Exactly one: 0 would mean the widget was never drawn, 2 that its first picture was not
        // kept.
        for (auto it = paints.cbegin(); it != paints.cend(); ++it)
            QCOMPARE(it.value(), 1);
    }

    // Selecting, moving, copying, pasting, editing, saving and undoing never need a widget, and give
    // what they give on widgets built at once.
    void commandsOnWaitingItemsGiveTheSameResults()
    {
        LoadedScene late(false);
        LoadedScene early(true);
        QJsonArray saved[2];
        QJsonArray copied[2];
        QJsonArray afterUndo[2];
        QStringList selected[2];
        // Index 0 is the waiting scene and index 1 the built one, in all the result arrays as
        // well.
        DesignScene *scenes[2] = {&late.scene, &early.scene};
        for (int index = 0; index < 2; ++index) {
            DesignScene &scene = *scenes[index];
            // The state before any command, which the undo at the end of the round must bring back
            // exactly.
            const QJsonArray loaded = scene.widgetsJson();
            scene.selectOnly(scene.topLevelItems());
            scene.align(Alignment::AlignLeft);
            for (CanvasItem *item : scene.selectedCanvasItems())
                item->moveBy(10, 20);
            // These edits come before the copy, so the changed text and the size of 90 by 30 must
            // reach the JSON from items that may have no widget.
            scene.findItem("label2")->setPropertyValue("text", QStringLiteral("改过"));
            scene.findItem("spin1")->setSize(QSizeF(90, 30), true);
            copied[index] = scene.selectionJson();
            const QList<CanvasItem *> pasted = scene.paste(copied[index], nullptr, 1);
            // Seven top-level items were selected; edit1 travels inside group1 and is not counted.
            QCOMPARE(pasted.size(), 7);
            for (const CanvasItem *item : scene.selectedCanvasItems())
                selected[index].append(item->id);
            // Qt gives selected items in no particular order, so the ids are sorted before the two
            // scenes are compared.
            selected[index].sort();
            saved[index] = scene.widgetsJson();
            QVERIFY(scene.applyWidgets(loaded));
            afterUndo[index] = scene.widgetsJson();
            QCOMPARE(afterUndo[index], loaded);
        }
        // At least one item still waits after all the commands, which would not be so if they
        // built every widget they touched.
        QVERIFY(anyWaiting(late.scene));
        QCOMPARE(copied[0], copied[1]);
        QCOMPARE(saved[0], saved[1]);
        QCOMPARE(selected[0], selected[1]);
        QCOMPARE(afterUndo[0], afterUndo[1]);
        // Hit testing goes by the stored size.
        for (DesignScene *scene : scenes) {
            // After the undo display1 is back at 1040, 600 with a size of 120 by 60, so it covers
            // x 1040 to 1160 and y 600 to 660, and the point lies inside it.
            QGraphicsItem *hit = scene->itemAt(QPointF(1100, 630), QTransform());
            QVERIFY(hit);
            // Checks that the hit is the canvas item itself, not an embedded part of it, and so
            // makes the cast below valid.
            QCOMPARE(hit->type(), int(CanvasItem::Type));
            QCOMPARE(static_cast<CanvasItem *>(hit)->id, QStringLiteral("display1"));
        }
    }

    // The whole scene rendered at once, as the canvas pictures are made.
    void aRenderedSceneLooksAsIfBuiltAtOnce()
    {
        LoadedScene late(false);
        LoadedScene early(true);
        // Built at once, widgets lay out their children in the event loop.
        QCoreApplication::processEvents();
        // The events have run for both scenes by now, and the late one still waits, so it is the
        // rendering below that has to build its widgets.
        QVERIFY(anyWaiting(late.scene));
        // Large enough for all the nodes, which end at x 1180 and y 760, so a single render
        // reaches every item.
        const QRectF source(0, 0, 1200, 800);
        QImage pictures[2];
        DesignScene *scenes[2] = {&late.scene, &early.scene};
        for (int index = 0; index < 2; ++index) {
            pictures[index] = QImage(source.size().toSize(), QImage::Format_ARGB32);
            // A new QImage holds undefined pixels. The fill makes the places nothing paints on
            // equal in both pictures.
            pictures[index].fill(Qt::magenta);
            // Lives for one round only, so painting on the image has ended before the pictures are
            // compared.
            QPainter painter(&pictures[index]);
            // Target and source have the same size, so nothing is scaled and the pixels can be
            // compared exactly.
            scenes[index]->render(&painter, QRectF(QPointF(0, 0), source.size()), source);
        }
        QVERIFY(!anyWaiting(late.scene));
        QCOMPARE(pictures[0], pictures[1]);
    }
};

// The test class is declared in this source file, so the moc output for its Q_OBJECT macro has to
// be included after it.
TMSL_TEST_MAIN(TstCanvasItemWidget)
#include "tst_canvas_item_widget.moc"
