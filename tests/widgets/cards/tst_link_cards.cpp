// What every connection card shares, through a card of its own and the serial card: the parser
// choice at attach (templates, the project's parser, the slave role), polling settings, repeated
// error notices, texts shown as typed, the layout of the settings form and teardown.
#include "widgets/cards/link_cards.h"

#include "comm/links/serial_link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/catalog/widget_meta.h"
#include "core/pointmap/modbus_map.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/tooltip/tool_tip_filter.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/language.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A card with no link of its own, which lets a test drive the shared operations directly.
class ProbeCard : public LinkCardBase {
public:
    explicit ProbeCard(const WidgetMeta &meta) : LinkCardBase(meta) {}
    // Detaching here, not in the base destructor, lets virtual calls made on the way still reach
    // this class.
    ~ProbeCard() override { detach(); }
    // Without a link the card has nothing to connect, so tests pass their own link to
    // configureParser() where one is needed.
    Link *currentLink() const override { return nullptr; }
    using LinkCardBase::configureParser;
    using LinkCardBase::notifyError;
    using LinkCardBase::setConnectedUi;

protected:
    // Does the little a card needs here: it shows the title and sets the parser choice back to
    // what the properties say.
    void apply() override
    {
        titleLabel->setText(text("title"));
        resetParserSelection();
    }
};

// The probe has no registry entry of its own and borrows that of the serial card. The entry must
// exist, as the result is dereferenced at once.
const WidgetMeta &serialMeta()
{
    return *WidgetRegistry::instance().find(QStringLiteral("SerialConfigCard"));
}

// The templates differ only in their name, because the name is what shows up in the text of the
// parser choice.
QJsonObject hexTemplate(const QString &name)
{
    return QJsonObject{{"name", name},
                       {"parser", "hex"},
                       {"parserConfig", QJsonObject{{"header", "AA"}, {"fixedLength", 4}}}};
}

// The item data of the enabled items of the box.
QSet<QString> enabledValues(const LumoraQt::ComboBox *box)
{
    QSet<QString> values;
    for (int i = 0; i < box->count(); ++i) {
        // The enabled flag sits in the item record, while the value has to be asked from the box
        // by index.
        if (box->items().at(i).isEnabled)
            values.insert(box->itemData(i).toString());
    }
    return values;
}

// Gives the expected set for rows whose "enabled" column is empty, so those rows need not list
// every parser.
QSet<QString> allValues(const LumoraQt::ComboBox *box)
{
    QSet<QString> values;
    for (int i = 0; i < box->count(); ++i)
        values.insert(box->itemData(i).toString());
    return values;
}

// Row and column of the grid cell holding the widget, directly or in a row layout; (-1, -1) if none.
QPair<int, int> gridCellOf(QGridLayout *grid, QWidget *widget)
{
    // Walks the items of the grid, not its cells, so empty cells cost nothing and a spanning item
    // is met once.
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem *item = grid->itemAt(i);
        bool found = item->widget() == widget;
        // An item that is a layout has no widget of its own, so the row is searched instead. The
        // search goes one level deep, not into layouts nested further.
        if (QLayout *row = item->layout())
            found = row->indexOf(widget) >= 0;
        if (found) {
            int r = 0, c = 0, rs = 0, cs = 0;
            // getItemPosition() also wants places for the spans, which are dropped. For an item
            // that spans cells the result is its top left cell.
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            return {r, c};
        }
    }
    return {-1, -1};
}

} // namespace

// Three set-ups are in use: a page run by CardRun, a ProbeCard built in the test, and a serial
// card that is created but never attached. Notices and registrations need the running context,
// while layout and texts do without it.
class TstLinkCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parserChoiceAtAttachFollowsTemplatesAndRole_data();
    void parserChoiceAtAttachFollowsTemplatesAndRole();
    void templateItemLeavesAtDetach();
    void pollingSettingsAreClamped_data();
    void pollingSettingsAreClamped();
    void pointMapSetsTheGapLimitOnlyWhenItLoads();
    void repeatedErrorTextsAreShownOnce();
    void noNoticeWithoutContext();
    void parserErrorsGoToTheCallerWhenAsked();
    void outsideTextsShowAsTyped();
    void layoutFollowsDisplayMode_data();
    void layoutFollowsDisplayMode();
    void singleLineFitsItsStartWidth_data();
    void singleLineFitsItsStartWidth();
    void relayoutKeepsTheConnectButton();
    void connectButtonFitsEveryText_data();
    void connectButtonFitsEveryText();
    void teardownLeavesNothingRegistered_data();
    void teardownLeavesNothingRegistered();
};

// Each row pairs the card's properties and the project's parser with the choice they must lead to,
// and tells whether a simulated slave runs.
void TstLinkCards::parserChoiceAtAttachFollowsTemplatesAndRole_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("projectParser");
    QTest::addColumn<QString>("currentData");
    QTest::addColumn<QString>("currentText");
    // Empty: every item enabled.
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("slave");

    // The template wins over the project's "line". The item shows the template's name, Pump, and
    // not its id t1.
    QTest::newRow("one template is chosen")
        << QJsonObject{{"receiveFrameTemplateId", "t1"}} << "line" << kTemplateChoice.toString() << "模板 · Pump"
        << QStringList() << false;
    // With two ids the item shows their number instead of the names.
    QTest::newRow("two ids form a group")
        << QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"t1", "t2"}}} << "line" << kTemplateChoice.toString()
        << "接收模板组 · 2 个" << QStringList() << false;
    // The id matches no template, so the choice falls back to the card's own modbus. No slave runs
    // even though the role is 从站.
    QTest::newRow("an unknown id leaves the card's parser and no slave")
        << QJsonObject{{"receiveFrameTemplateId", "missing"}, {"defaultParser", "modbus"}, {"modbusRole", "从站"}}
        << "line" << "modbus" << "Modbus RTU" << QStringList() << false;
    // The slave role narrows the choice to entries that speak Modbus. 项目设置 stays enabled and shows
    // what it stands for, here the project's modbus_tcp.
    QTest::newRow("slave on the project's modbus_tcp")
        << QJsonObject{{"defaultParser", "项目设置"}, {"modbusRole", "从站"}} << "modbus_tcp" << "项目设置"
        << "跟随工程（Modbus TCP）" << QStringList{"项目设置", "modbus", "modbus_tcp"} << true;
    // Same role and project parser as the row before, with a template added: now all items are
    // enabled and no slave runs.
    QTest::newRow("a template rules the slave role out")
        << QJsonObject{{"defaultParser", "项目设置"}, {"modbusRole", "从站"}, {"receiveFrameTemplateId", "t1"}}
        << "modbus_tcp" << kTemplateChoice.toString() << "模板 · Pump" << QStringList() << false;
    QTest::newRow("master on modbus runs no slave")
        << QJsonObject{{"defaultParser", "modbus"}, {"modbusRole", "主站"}} << "line" << "modbus" << "Modbus RTU"
        << QStringList() << false;
}

void TstLinkCards::parserChoiceAtAttachFollowsTemplatesAndRole()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QString, projectParser);
    QFETCH(QString, currentData);
    QFETCH(QString, currentText);
    QFETCH(QStringList, enabled);
    QFETCH(bool, slave);

    // The id "card" counts twice: it finds the widget in the run and forms the route under which
    // the hub keeps the slave.
    Project project = projectOf({cardNode("card", "SerialConfigCard", properties)});
    project.serial.insert("parser", projectParser);
    // Gives the project's parser an empty configuration, so the rows differ only in the parser's
    // name.
    project.serial.insert("parserConfig", QJsonObject());
    project.frameTemplates = QJsonObject{{"t1", hexTemplate("Pump")}, {"t2", hexTemplate("Valve")}};
    CardRun run;
    run.start(project);
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);

    LumoraQt::ComboBox *parser = card->parserChoice();
    QCOMPARE(selectedValue(parser), currentData);
    QCOMPARE(parser->currentText(), currentText);
    // Compared as sets, so the order of the items in the box does not matter.
    const QSet<QString> expected = enabled.isEmpty() ? allValues(parser) : QSet<QString>(enabled.begin(), enabled.end());
    QCOMPARE(enabledValues(parser), expected);
    QCOMPARE(card->simulatedSlave() != nullptr, slave);
    // The slave must be held by the card and also registered with the hub. Either check alone
    // would miss a slave that exists but can't be found by route.
    QCOMPARE(run.hub()->modbusSlaves(DataRoute{"card", {}}).size(), slave ? 1 : 0);
}

// The template entry belongs to the attached state. Once the card is detached it must be gone, or
// the idle card would offer a choice that has nothing behind it.
void TstLinkCards::templateItemLeavesAtDetach()
{
    Project project = projectOf({cardNode("card", "SerialConfigCard", {{"receiveFrameTemplateId", "t1"}})});
    project.frameTemplates = QJsonObject{{"t1", hexTemplate("Pump")}};
    CardRun run;
    run.start(project);
    auto *card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    // Checked first, because the -1 after detaching would prove nothing if the item had never been
    // there.
    QVERIFY(card->parserChoice()->findData(kTemplateChoice.toString()) >= 0);
    card->detach();
    QCOMPARE(card->parserChoice()->findData(kTemplateChoice.toString()), -1);
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
}

// The rows show the limits: slave 1 to 247, period and timeout 10 to 60000 ms. A slave of 300
// becomes 247 and one of -4 becomes 1, while 17 passes unchanged.
void TstLinkCards::pollingSettingsAreClamped_data()
{
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("polledSlave");
    QTest::addColumn<int>("polledPeriod");
    QTest::addColumn<int>("polledTimeout");

    QTest::newRow("below the range") << 0 << 5 << 5 << 1 << 10 << 10;
    QTest::newRow("above the range") << 300 << 100000 << 100000 << 247 << 60000 << 60000;
    QTest::newRow("inside the range") << 17 << 250 << 800 << 17 << 250 << 800;
    QTest::newRow("negative") << -4 << -1 << -1 << 1 << 10 << 10;
}

void TstLinkCards::pollingSettingsAreClamped()
{
    QFETCH(int, slave);
    QFETCH(int, period);
    QFETCH(int, timeout);
    // The card is never attached, as the settings are worked out from the properties alone.
    ProbeCard card(serialMeta());
    card.setProperties(QJsonObject{{"modbusSlave", slave}, {"modbusPeriod", period}, {"modbusTimeout", timeout}});
    // The empty string names no point map, so the gap limit must stay unset, as the last check
    // wants.
    const ModbusPoller::Settings settings = card.pollingSettings(QString());
    QTEST(settings.defaultSlave, "polledSlave");
    QTEST(settings.periodMs, "polledPeriod");
    QTEST(settings.timeoutMs, "polledTimeout");
    QVERIFY(!settings.registerGapLimit);
}

// The gap limit comes from the point map file and from nowhere else here. A file that can't be
// loaded leaves it unset, which is not the same as a limit of 0.
void TstLinkCards::pointMapSetsTheGapLimitOnlyWhenItLoads()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ModbusMap map;
    // Any value would do as long as it comes back. It is written to a real file, so saving and
    // loading are both part of the test.
    map.device.maxGapRegisters = 13;
    QString error;
    QVERIFY2(map.save(folder.filePath("pump.json"), &error), qPrintable(error));

    ProbeCard card(serialMeta());
    // The map is named by its bare file name below, so the card has to know the folder to look in.
    card.setAssetBaseDir(folder.path());
    QCOMPARE(card.pollingSettings("pump.json").registerGapLimit, std::optional<int>(13));
    QVERIFY(!card.pollingSettings("missing.json").registerGapLimit);
}

// Follows the memory for repeated errors: the same text is held back, another text shows at once,
// and a new attach starts afresh.
void TstLinkCards::repeatedErrorTextsAreShownOnce()
{
    CardRun run;
    run.start(QJsonArray());
    ProbeCard card(serialMeta());
    // The probe is built by hand and not from a page node, so the test itself gives it an id,
    // before attaching.
    card.setProperty("tmslWidgetId", "probe");
    card.attach(run.context());

    card.notifyError("串口错误", "gone", 4000);
    card.notifyError("串口错误", "gone", 4000);
    QCOMPARE(run.noticeTexts(), QStringList{"gone"});
    QCOMPARE(run.notices.first().title, QStringLiteral("串口错误"));
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QCOMPARE(run.notices.first().durationMs, 4000);

    // A different text is not held back by the silence of the first, although hardly any time has
    // passed.
    card.notifyError("串口错误", "other", 4000);
    QCOMPARE(run.noticeTexts(), (QStringList{"gone", "other"}));
    card.notifyError("串口错误", "other", 4000);
    QCOMPARE(run.notices.size(), 2);

    // The first error of a new run is always shown.
    card.detach();
    card.attach(run.context());
    card.notifyError("串口错误", "other", 4000);
    // The third entry comes long before 4 s are over, so it is the new attach that cleared the
    // memory and not the clock.
    QCOMPARE(run.noticeTexts(), (QStringList{"gone", "other", "other"}));
    card.detach();
}

// Before attaching there is no context to show a notice through. The call must then do nothing at
// all, and that includes remembering the text.
void TstLinkCards::noNoticeWithoutContext()
{
    CardRun run;
    run.start(QJsonArray());
    ProbeCard card(serialMeta());
    // Had this call been remembered, the same text after attaching would fall into its 4 s of
    // silence and the list below would be empty.
    card.notifyError("串口错误", "gone", 4000);
    QCOMPARE(card.simulatedSlave(), nullptr);
    card.attach(run.context());
    // Nothing was remembered while detached, so the text shows now.
    card.notifyError("串口错误", "gone", 4000);
    QCOMPARE(run.noticeTexts(), QStringList{"gone"});
    card.detach();
}

// A parser that can't be set up makes configureParser() return false. The reason goes into the
// error string if the caller passes one and becomes a notice if not.
void TstLinkCards::parserErrorsGoToTheCallerWhenAsked()
{
    CardRun run;
    run.start(QJsonArray());
    ProbeCard card(serialMeta());
    // "not hex" can't be read as HEX bytes, which makes the hex parser refuse its configuration.
    card.setProperties(QJsonObject{{"defaultParser", "hex"}, {"parserConfig", QJsonObject{{"header", "not hex"}}}});
    // The link belongs to the test and is handed over for the call only. Declared after the card,
    // it is destroyed before it.
    SerialLink link(nullptr, nullptr);
    // Detached: nothing is set up.
    QVERIFY(!card.configureParser(&link));
    card.attach(run.context());
    QString error;
    QVERIFY(!card.configureParser(&link, &error));
    QVERIFY(!error.isEmpty());
    // The caller has the text in hand, so a notice on top would tell the user the same thing
    // twice.
    QVERIFY(run.notices.isEmpty());
    QVERIFY(!card.configureParser(&link));
    // Repeats the failure without an error string and expects the very text the caller got before,
    // now as a notice.
    QCOMPARE(run.noticeTexts(), QStringList{error});
    QCOMPARE(run.notices.first().title, QStringLiteral("解析模式无效"));

    // The same link takes a valid parser after the refusals, so a failed attempt must not leave it
    // unusable.
    card.setProperties(QJsonObject{{"defaultParser", "line"}});
    QVERIFY(card.configureParser(&link, &error));
    QCOMPARE(link.parserName(), QStringLiteral("line"));
    card.detach();
}

// Titles and status texts can hold anything, and a QLabel left to guess the format would show <b>
// as bold. The tags have to stay visible, in the labels and in the tool tip too.
void TstLinkCards::outsideTextsShowAsTyped()
{
    ProbeCard card(serialMeta());
    card.setProperties(QJsonObject{{"title", "<b>t</b>"}});
    card.setConnectedUi(false, "<b>x</b>", "<b>x</b>");
    QCOMPARE(card.titleLabelWidget()->textFormat(), Qt::PlainText);
    // The casts give both entries of the list the same type. The status exists twice, in the
    // header and in the single-line strip, and both must behave alike.
    for (QLabel *label : {static_cast<QLabel *>(card.statusLabelWidget()), static_cast<QLabel *>(card.stripStatusLabelWidget())}) {
        QCOMPARE(label->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->toolTip(), QStringLiteral("<b>x</b>"));
        // Looks at direct children only, so the filter found is the label's own and not one deeper
        // down.
        auto *filter = label->findChild<LumoraQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(filter);
        LumoraQt::ToolTip *tip = filter->toolTipFor(label, label->toolTip());
        QVERIFY(tip);
        QCOMPARE(tip->text(), QStringLiteral("<b>x</b>"));
        const QList<QLabel *> tipLabels = tip->findChildren<QLabel *>();
        // Without this check an empty list would let the loop below pass without testing anything.
        QVERIFY(!tipLabels.isEmpty());
        for (QLabel *tipLabel : tipLabels)
            QCOMPARE(tipLabel->textFormat(), Qt::PlainText);
    }
}

// Rows with captions give the button's row only as a starting value, which the test replaces by
// the row of the last caption.
void TstLinkCards::layoutFollowsDisplayMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("buttonRow");
    QTest::addColumn<int>("buttonColumn");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<bool>("header");

    QTest::newRow("full") << "完整" << QStringList{"串口", "波特率", "数据位", "流控制", "解析模式"} << 4 << 1
                          << QMargins(14, 10, 14, 12) << true;
    QTest::newRow("compact") << "简洁" << QStringList{"串口", "波特率"} << 1 << 1 << QMargins(14, 10, 14, 12) << true;
    // The single line has no captions and no header. The button sits in row 0, column 2, with
    // smaller margins around the form.
    QTest::newRow("single line") << "单行" << QStringList() << 0 << 2 << QMargins(8, 4, 8, 4) << false;
    // An unknown mode must lay out like 完整, so its expected values repeat those of the first row.
    QTest::newRow("unknown mode lays out as full")
        << "其他" << QStringList{"串口", "波特率", "数据位", "流控制", "解析模式"} << 4 << 1 << QMargins(14, 10, 14, 12)
        << true;
}

void TstLinkCards::layoutFollowsDisplayMode()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, captions);
    QFETCH(int, buttonRow);
    QFETCH(int, buttonColumn);
    QFETCH(QMargins, margins);
    QFETCH(bool, header);

    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("SerialConfigCard", QJsonObject{{"displayMode", mode}}, nullptr, {}));
    auto *card = qobject_cast<SerialConfigCardWidget *>(widget.get());
    QVERIFY(card);
    QGridLayout *grid = card->fieldLayout();
    QCOMPARE(gridCaptions(grid), captions);
    if (!captions.isEmpty()) {
        // The button shares the row of the last caption.
        for (int row = 0; row < grid->rowCount(); ++row) {
            // An empty cell gives a null item, and a cell may hold something other than a label.
            // Both are passed over.
            QLayoutItem *item = grid->itemAtPosition(row, 0);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            if (label && label->text() == captions.last())
                buttonRow = row;
        }
    }
    QCOMPARE(gridCellOf(grid, card->connectButtonWidget()), qMakePair(buttonRow, buttonColumn));
    QCOMPARE(card->layout()->contentsMargins(), margins);
    // The card is never shown, so isVisible() would always be false. isVisibleTo() tells whether
    // the part would show along with the card.
    QCOMPARE(card->titleLabelWidget()->isVisibleTo(card), header);
    QCOMPARE(card->statusLabelWidget()->isVisibleTo(card), header);
    QCOMPARE(card->stripStatusLabelWidget()->isVisibleTo(card), !header);
    QVERIFY(card->connectButtonWidget()->isVisibleTo(card));
    // The full layout has five captions and the compact one two, so "more than 2" picks out the
    // full form.
    QCOMPARE(card->frameRowWidget()->isVisibleTo(card), captions.size() > 2);
    if (!header) {
        QCOMPARE(gridCellOf(grid, card->stripStatusLabelWidget()), qMakePair(0, 3));
        // Fixed, at least 90 px and wide enough for the longest rate beside the arrow.
        LumoraQt::ComboBox *baud = card->baudChoice();
        // Equal minimum and maximum mean a fixed width, so the box can't give way when the line
        // gets tight.
        QCOMPARE(baud->minimumWidth(), baud->maximumWidth());
        QVERIFY(baud->minimumWidth() >= 90);
        // Every rate has to fit with 42 px to spare, not just the selected one. On failure the
        // message names the rate.
        for (int index = 0; index < baud->count(); ++index)
            QVERIFY2(baud->fontMetrics().horizontalAdvance(baud->itemText(index)) + 42 <= baud->minimumWidth(),
                     qPrintable(baud->itemText(index)));
    } else if (!captions.isEmpty()) {
        // The button sits right of the last editor.
        QWidget *last = captions.size() > 2 ? static_cast<QWidget *>(card->parserChoice()) : card->baudChoice();
        QCOMPARE(gridCellOf(grid, last), qMakePair(buttonRow, 1));
    }
    QVERIFY(card->minimumHeight() > 0);
    QVERIFY(card->fitsContentHeight());
}

void TstLinkCards::singleLineFitsItsStartWidth_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("squeezed");
    QTest::newRow("Chinese") << "zh_CN" << 360 << "未连接" << "选择串口" << false;
    // The face's own short English words read whole at its start width.
    QTest::newRow("English") << "en_US" << 360 << "Offline" << "Port" << false;
    // 12 px less than the start width of 360 is enough to cut the English status, while the other
    // two rows must show it whole.
    QTest::newRow("English narrower than its start") << "en_US" << 348 << "Offline" << "Port" << true;
}

void TstLinkCards::singleLineFitsItsStartWidth()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(QString, status);
    QFETCH(QString, placeholder);
    QFETCH(bool, squeezed);
    // The language is set before the card is created, so the card comes up with its texts in that
    // language.
    installLanguage(QCoreApplication::instance(), language);
    // Restores Chinese even when a failed check returns early, or later tests would compare their
    // texts in the wrong language. Declared before the card, it runs after the card is gone.
    const auto restore = qScopeGuard([] { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); });
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("SerialConfigCard", QJsonObject{{"displayMode", "单行"}}, nullptr, {}));
    auto *card = qobject_cast<SerialConfigCardWidget *>(widget.get());
    QVERIFY(card);
    card->resize(width, 60);
    card->show();
    // Positions and widths are read below, so the layout has to have run in a real window first.
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QCoreApplication::processEvents();
    // If the card asked for more than this width, a page could not make it that narrow without
    // cutting something off. The message prints the width it wants.
    QVERIFY2(card->minimumSizeHint().width() <= width, qPrintable(QString::number(card->minimumSizeHint().width())));
    QLabel *label = card->stripStatusLabelWidget();
    LumoraQt::PrimaryPushButton *button = card->connectButtonWidget();
    QCOMPARE(card->portChoice()->placeholderText(), placeholder);
    // The button is as wide as its text of the moment; the baud rate shows whole.
    QCOMPARE(button->width(), button->sizeHint().width());
    // Checks the order from left to right without overlap: port, baud rate, button, status, and
    // the status ends inside the card.
    QVERIFY(card->baudChoice()->x() >= card->portRowWidget()->geometry().right());
    QVERIFY(label->x() >= button->geometry().right());
    QVERIFY(label->geometry().right() <= card->width());
    if (squeezed) {
        // A squeezed status ends in an ellipsis and the shortened text really fits its label. The
        // full word moves to the tool tip, so it can still be read.
        QVERIFY2(label->text().endsWith(u'…'), qPrintable(label->text()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        QCOMPARE(label->toolTip(), status);
    } else {
        QCOMPARE(label->text(), status);
        QCOMPARE(label->toolTip(), QString());
        // Short texts keep the port's placeholder whole.
        QVERIFY(card->portChoice()->width() >= card->portChoice()->sizeHint().width());
    }
    // With room the status is whole again and the tool tip is the card's own.
    card->resize(700, 60);
    // The label is refitted when the events of the resize are handled, so the text is polled and
    // not read at once.
    QTRY_COMPARE(label->text(), status);
    QCOMPARE(label->toolTip(), QString());
    card->resize(width, 60);
    // Going back to the first width must bring back the first result. The ellipsis returns in the
    // squeezed row and stays away in the other two.
    QTRY_COMPARE(label->text().endsWith(u'…'), squeezed);
}

// Switching the display mode moves the same widgets into a new arrangement. They must neither be
// deleted nor be left out of the grid.
void TstLinkCards::relayoutKeepsTheConnectButton()
{
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(createHmiWidget("SerialConfigCard", QJsonObject(), nullptr, {}));
    auto *card = qobject_cast<SerialConfigCardWidget *>(widget.get());
    QVERIFY(card);
    // A QPointer turns null when its object is deleted, so the checks in the loop notice a button
    // that was thrown away and made anew.
    const QPointer<QWidget> button = card->connectButtonWidget();
    const QPointer<QWidget> parser = card->parserChoice();
    const int fullHeight = card->contentMinimumHeight(360);
    // Goes through the short forms and ends on 完整, so that the last height can be compared with
    // the one measured at the start.
    for (const char *mode : {"单行", "简洁", "完整", "单行", "完整"}) {
        // Starts from the current properties, so nothing but the display mode changes between the
        // rounds.
        QJsonObject properties = card->properties();
        properties.insert("displayMode", QString::fromUtf8(mode));
        card->setProperties(properties);
        QVERIFY(button);
        QVERIFY(parser);
        QVERIFY(button->isVisibleTo(card));
        // A button that was left out of the grid would give -1 here, even if it still showed
        // somewhere on the card.
        QVERIFY(gridCellOf(card->fieldLayout(), button).first >= 0);
    }
    QCOMPARE(gridCaptions(card->fieldLayout()).size(), 5);
    // Rows left empty by earlier layouts take no room.
    QCOMPARE(card->contentMinimumHeight(360), fullHeight);
}

// The order matters: the first text is that of the idle card, the second that of the connected
// one. All three count for the width.
void TstLinkCards::connectButtonFitsEveryText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Chinese") << "zh_CN" << QStringList{"连接", "断开", "取消"};
    QTest::newRow("English") << "en_US" << QStringList{"Connect", "Disconnect", "Cancel"};
}

void TstLinkCards::connectButtonFitsEveryText()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    installLanguage(QCoreApplication::instance(), language);
    const auto restore = qScopeGuard([] { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); });
    ProbeCard card(serialMeta());
    LumoraQt::PrimaryPushButton *button = card.connectButtonWidget();
    QCOMPARE(button->text(), texts.at(0));
    QCOMPARE(button->minimumWidth(), button->maximumWidth());
    // Measures each text in the button itself. The fixed width must equal the widest, so the
    // button neither cuts a text nor changes its size when the state changes.
    int widest = 0;
    for (const QString &text : texts) {
        button->setText(text);
        widest = std::max(widest, button->sizeHint().width());
    }
    QCOMPARE(button->maximumWidth(), widest);
    // The loop left the third text on the button, so both state changes have to set the text
    // themselves for the checks to pass.
    card.setConnectedUi(true, "up", {});
    QCOMPARE(button->text(), texts.at(1));
    card.setConnectedUi(false, "down", {});
    QCOMPARE(button->text(), texts.at(0));
}

void TstLinkCards::teardownLeavesNothingRegistered_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("detach") << false;
    QTest::newRow("destroy while running") << true;
}

// Runs a Modbus slave card and ends it in one of two ways. Link, slave and polling entry must be
// gone after either, or the hub and the poller would hold on to a card that no longer serves them.
void TstLinkCards::teardownLeavesNothingRegistered()
{
    QFETCH(bool, destroy);
    Project project = projectOf({cardNode("card", "SerialConfigCard",
                                          {{"defaultParser", "modbus"}, {"modbusRole", "从站"}})});
    CardRun run;
    run.start(project);
    // One row deletes the card, so the pointer has to turn null for the check at the end to work.
    QPointer<SerialConfigCardWidget> card = run.card<SerialConfigCardWidget>("card");
    QVERIFY(card);
    const QPointer<SerialLink> link = card->serialLink();
    QVERIFY(link);
    // Shows that the slave and the polling entry are there to begin with. Otherwise the empty
    // lists after the teardown would prove nothing.
    QCOMPARE(run.hub()->modbusSlaves(DataRoute{"card", {}}).size(), 1);
    QCOMPARE(run.context()->modbusPoller()->linkCards().size(), 1);

    if (destroy)
        delete card.data();
    else
        card->detach();
    // Checked without a turn of the event loop in this test, so the link has to be deleted by now.
    // One merely marked with deleteLater() would still be there.
    QVERIFY(!link);
    QVERIFY(run.hub()->modbusSlaves(DataRoute{"card", {}}).isEmpty());
    QVERIFY(run.context()->modbusPoller()->linkCards().isEmpty());
    // Only the detached card is left to ask. It must have dropped its pointers, and the port can
    // be chosen again.
    if (card) {
        QCOMPARE(card->serialLink(), nullptr);
        QCOMPARE(card->simulatedSlave(), nullptr);
        QVERIFY(card->portChoice()->isEnabled());
    }
}

TMSL_TEST_MAIN(TstLinkCards)
#include "tst_link_cards.moc"
