// The widget base: property readers, tables and assets, attach and detach, the periodic job, the
// problem badge, sending, view preferences and sizing.
#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"
#include "core/text/vocabulary.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_badge.h"
#include "runtime/hmi_widget.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Counts what the base calls and keeps one connection to the context while attached.
class ProbeWidget : public HmiWidget {
public:
    // The type must be a registered one, since the registry entry found is dereferenced without a
    // test.
    explicit ProbeWidget(const QString &type, QWidget *parent = nullptr)
        : HmiWidget(*WidgetRegistry::instance().find(type), parent)
    {
    }

    using HmiWidget::keepConnection;

    // Holds the attach and detach hooks in the order they ran, so a test can check the sequence as
    // well as the number.
    QStringList calls;
    // Rises once for each live connection per notification; a connection left over from an earlier
    // attach would show as a double step.
    int notices = 0;
    // Tests compare this before and after a call to tell a real redraw from a change that was
    // ignored.
    int applies = 0;

protected:
    void apply() override { ++applies; }
    void onAttached() override
    {
        calls.append(QStringLiteral("attached"));
        // Handing the connection to keepConnection() lets the base end it at detach. The widget
        // outlives the detach, so having it as the receiver would not be enough to end the
        // connection.
        keepConnection(connect(context(), &RuntimeContext::notificationRequested, this, [this] { ++notices; }));
    }
    void onDetached() override { calls.append(QStringLiteral("detached")); }
};

// A card-like widget whose height follows its rows.
class ContentWidget : public HmiWidget {
public:
    // A child, as cards are: the layout sets no minimum size on a widget that is not a window.
    explicit ContentWidget(QWidget *parent)
        : HmiWidget(*WidgetRegistry::instance().find(QString(WidgetType::TcpConfigCard)), parent)
    {
        // With no margins and no spacing the content height is simply 30 px times the number of
        // rows, which the sizing tests count on.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        addRow();
    }
    // Adds 30 px to the content height but leaves the widget's own minimum alone; a test calls
    // updateMinimumHeight() or sizeForGeometry() to take it up.
    void addRow()
    {
        auto *row = new QWidget(this);
        row->setMinimumHeight(30);
        layout()->addWidget(row);
    }
    // Answers from a plain field so that one class can stand for both kinds of widget, fitted and
    // not fitted.
    bool fitsContentHeight() const override { return fits; }

    bool fits = true;
    // Stays empty when the base skips the arranging step, which is how a test sees that the
    // content was not consulted.
    QList<int> arrangedWidths;

protected:
    void apply() override {}
    // Records the width only; the rows have the same height at any width, so there is nothing to
    // arrange.
    void arrangeForWidth(int width) override { arrangedWidths.append(width); }
};

// A plain text command "SET 1" to the card.
CommandResult setCommand()
{
    // The value "1" fills the template to "SET 1". The target is the card id "tcp1", so a test
    // that expects delivery must name its card that way.
    const QJsonObject widget{{"commandMode", "文本"}, {"commandTemplate", "SET {value}"}, {"commandTargetId", "tcp1"}};
    return CommandEncoder::encode(widget, QStringLiteral("1"), nullptr, {});
}

// Filled in by hand, without the encoder and without a target card; the periodic test asks the hub
// for the targets itself.
EncodedCommand pingCommand()
{
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = "ping";
    return command;
}

} // namespace

// ProbeWidget serves where hooks and redraws are counted, RecordingWidget where statuses, periodic
// states or widgets of a built project are observed, and ContentWidget where height matters.
class TestHmiWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row gives one stored JSON value and what the four readers must make of it, so that the
    // conversions can be compared side by side.
    void readersConvertAsTheRulesSay_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("real");

        // Text is never a true flag, not even "true" or, further down, "12"; only the boolean and
        // numbers other than zero are.
        QTest::newRow("string true") << QByteArray(R"("true")") << false << 0 << "true" << 0.0;
        // The flag looks at the number itself and not at its integer part: 0.5 is true although it
        // reads as integer 0.
        QTest::newRow("half") << QByteArray("0.5") << true << 0 << "0.5" << 0.5;
        QTest::newRow("zero") << QByteArray("0") << false << 0 << "0" << 0.0;
        QTest::newRow("one") << QByteArray("1") << true << 1 << "1" << 1.0;
        QTest::newRow("integer text") << QByteArray(R"("12")") << false << 12 << "12" << 12.0;
        // Text has to be a whole integer to be read as one, so "12.5" gives 0, while the stored
        // number 12.9 is cut to 12.
        QTest::newRow("decimal text") << QByteArray(R"("12.5")") << false << 0 << "12.5" << 12.5;
        // 3000000000 is above the largest 32 bit int, 2147483647, so the integer reader gives 0
        // and does not wrap or clamp; the real reader still has the value.
        QTest::newRow("text beyond int") << QByteArray(R"("3000000000")") << false << 0 << "3000000000" << 3e9;
        QTest::newRow("not a number") << QByteArray(R"("abc")") << false << 0 << "abc" << 0.0;
        QTest::newRow("positive fraction") << QByteArray("12.9") << true << 12 << "12.9" << 12.9;
        // The fraction is cut toward zero: -12.9 becomes -12, not -13.
        QTest::newRow("negative fraction") << QByteArray("-12.9") << true << -12 << "-12.9" << -12.9;
        // A large whole number keeps its plain digits as text, without an exponent.
        QTest::newRow("number beyond int") << QByteArray("3000000000") << true << 0 << "3000000000" << 3e9;
        // A boolean has a text form but no numeric one: true reads as 0 for both numeric readers.
        QTest::newRow("true") << QByteArray("true") << true << 0 << "true" << 0.0;
        QTest::newRow("false") << QByteArray("false") << false << 0 << "false" << 0.0;
        // Containers convert to nothing at all, even an array with a single number in it.
        QTest::newRow("array") << QByteArray("[1]") << false << 0 << "" << 0.0;
        QTest::newRow("object") << QByteArray(R"({"a": 1})") << false << 0 << "" << 0.0;
        // The button type defines no "probe" property, so null finds no default to fall back on
        // and the readers give their empty values.
        QTest::newRow("null, no definition") << QByteArray("null") << false << 0 << "" << 0.0;
    }
    void readersConvertAsTheRulesSay()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, flag);
        QFETCH(int, integer);
        QFETCH(QString, text);
        QFETCH(double, real);

        ProbeWidget widget{QString(WidgetType::PushButton)};
        // The value goes through setProperties() as a project's would, so the row also depends on
        // the normalisation leaving an unknown key in place.
        widget.setProperties(QJsonObject{{"probe", valueFromJson(stored)}});
        QCOMPARE(widget.flag("probe"), flag);
        QCOMPARE(widget.integer("probe"), integer);
        QCOMPARE(widget.text("probe"), text);
        QCOMPARE(widget.real("probe"), real);
    }

    // Guards nest; the destruction of a widget clears every guard of it in scope and no other,
    // and a guard that has gone out of scope is never touched again.
    void guardsTellADestroyedWidgetAtEveryDepth()
    {
        // Two widgets are needed to show that the end of one leaves the guards of the other alone.
        auto first = std::make_unique<RecordingWidget>(QStringLiteral("Label"));
        auto second = std::make_unique<RecordingWidget>(QStringLiteral("Label"));
        // Lives to the end of the test, across both inner blocks, so it is checked again after
        // other guards have come and gone.
        const HmiWidgetGuard outer(first.get());
        {
            // Created between the two guards of the first widget, so clearing those two has to
            // pass over this one.
            const HmiWidgetGuard other(second.get());
            const HmiWidgetGuard inner(first.get());
            QCOMPARE(inner.get(), first.get());
            // One destruction has to clear two guards at different depths, the inner and the outer
            // one.
            first.reset();
            QVERIFY(!inner);
            QVERIFY(!outer);
            QCOMPARE(other.get(), second.get());
        }
        {
            // By now "other", an earlier guard of the same widget, is out of scope. Destroying the
            // widget must clear only this one; a write to the earlier guard would hit a dead stack
            // object.
            const HmiWidgetGuard later(second.get());
            second.reset();
            QVERIFY(!later);
        }
        // A guard may be made for no widget and then reads as false from the start.
        const HmiWidgetGuard none(nullptr);
        QVERIFY(!none);
        QVERIFY(!outer);
    }

    void readersFallBackOnTheTypeDefault()
    {
        ProbeWidget widget{QString(WidgetType::PushButton)};
        // The text is stored as null on purpose; sendIntervalMs is left out, so both ways of
        // having no value are covered.
        widget.setProperties(QJsonObject{{"text", QJsonValue::Null}, {"confirmBeforeSend", true}});
        // Null and absent keys take the definition's default.
        QCOMPARE(widget.prop("text"), QJsonValue("按钮"));
        // The typed readers go through the same fallback as prop(), so the default text arrives
        // here too.
        QCOMPARE(widget.text("text"), QStringLiteral("按钮"));
        QCOMPARE(widget.integer("sendIntervalMs"), 0);
        // A stored value wins over the default.
        QCOMPARE(widget.flag("confirmBeforeSend"), true);
        // A key neither knows reads as null.
        QVERIFY(widget.prop("noSuchKey").isNull());
        // With neither a stored value nor a definition each reader ends at the empty value of its
        // type.
        QCOMPARE(widget.text("noSuchKey"), QString());
        QCOMPARE(widget.flag("noSuchKey"), false);
        QCOMPARE(widget.integer("noSuchKey"), 0);
        QCOMPARE(widget.real("noSuchKey"), 0.0);
    }

    void receiveRouteIsTheSourceCardAndEndpoint()
    {
        ProbeWidget widget{QString(WidgetType::PushButton)};
        widget.setProperties(QJsonObject{{"sourceCardId", "tcp1"}, {"sourceEndpoint", "127.0.0.1:5020"}});
        // The order within the pair matters to users of the route: card id first, endpoint second.
        QCOMPARE(widget.receiveRoute(), std::pair(QStringLiteral("tcp1"), QStringLiteral("127.0.0.1:5020")));
    }

    void setPropertiesStoresTheNormalisedSetAndApplies()
    {
        // Construction alone neither applies nor stores anything, so a new widget shows its
        // properties only after the first setProperties().
        ProbeWidget widget{QString(WidgetType::LineEdit)};
        QCOMPARE(widget.applies, 0);
        QVERIFY(widget.properties().isEmpty());
        widget.setProperties(QJsonObject{{"title", "设定"}, {"sendOnEnter", true}});
        QCOMPARE(widget.applies, 1);
        // Legacy keys are migrated by the normalisation.
        QVERIFY(!widget.properties().contains("sendOnEnter"));
        // The old key is replaced by the new one, and readers must ask for "inputOnly"; unrelated
        // keys such as the title pass through.
        QVERIFY(widget.properties().contains("inputOnly"));
        QCOMPARE(widget.text("title"), QStringLiteral("设定"));
    }

    void tablesAndAssetsApplyOnlyOnAChange()
    {
        const QJsonObject tables{{"modes", QJsonArray{QJsonObject{{"value", 1}, {"text", "自动"}}}}};

        ProbeWidget button{QString(WidgetType::PushButton)};
        // A push button has no enumTable property, so the tables are dropped: nothing is stored
        // and nothing is drawn.
        button.setEnumTables(tables);
        QCOMPARE(button.applies, 0);
        QVERIFY(button.enumTables().isEmpty());

        ProbeWidget combo{QString(WidgetType::ComboBox)};
        combo.setEnumTables(tables);
        QCOMPARE(combo.applies, 1);
        QCOMPARE(combo.enumTables(), tables);
        // An equal object is no change. The comparison is by content, so handing over a fresh copy
        // must not cause a redraw.
        combo.setEnumTables(QJsonObject(tables));
        QCOMPARE(combo.applies, 1);
        // Clearing the tables is a change like any other, because the texts drawn from them go
        // away.
        combo.setEnumTables({});
        QCOMPARE(combo.applies, 2);

        combo.setAssetBaseDir(QString());
        QCOMPARE(combo.applies, 2);
        // The counter runs on from the tables: two applies so far, a third for the new folder, and
        // none when the same folder is given again.
        combo.setAssetBaseDir(QStringLiteral("/srv/project"));
        QCOMPARE(combo.applies, 3);
        QCOMPARE(combo.assetBaseDir(), QStringLiteral("/srv/project"));
        combo.setAssetBaseDir(QStringLiteral("/srv/project"));
        QCOMPARE(combo.applies, 3);
    }

    // A refresh keeps every table, but draws again only a widget whose named table reads otherwise.
    void aTablesRefreshAppliesOnlyWhereTheNamedTableChanged_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QJsonObject>("after");
        QTest::addColumn<int>("applies");
        // The text for 0 in "Mode" goes from 停 to 关, and the combo names that table, so it draws
        // once.
        QTest::newRow("named table changed") << QString(WidgetType::ComboBox) << "Mode"
                                             << QJsonObject{{"Mode", "0=关;1=开"}, {"Speed", "1=慢"}} << 1;
        // Losing the named table counts as a change, as the widget has to stop showing its texts.
        QTest::newRow("named table removed") << QString(WidgetType::ComboBox) << "Mode"
                                             << QJsonObject{{"Speed", "1=慢"}} << 1;
        // "Level" is not among the tables set at the start, so the widget goes from having no
        // table to having one.
        QTest::newRow("named table added") << QString(WidgetType::ComboBox) << "Level"
                                           << QJsonObject{{"Mode", "0=停;1=走"}, {"Speed", "1=慢"}, {"Level", "1=高"}}
                                           << 1;
        // Only "Speed" differs here. The combo names "Mode", which reads the same as before, so
        // the redraw is saved.
        QTest::newRow("another table changed") << QString(WidgetType::ComboBox) << "Mode"
                                               << QJsonObject{{"Mode", "0=停;1=走"}, {"Speed", "1=快"}} << 0;
        // Without a named table no change of the tables can alter what is drawn.
        QTest::newRow("no table named") << QString(WidgetType::ComboBox) << ""
                                        << QJsonObject{{"Mode", "0=关;1=开"}} << 0;
        // Naming a table does not help a type that has no such property; the refresh neither draws
        // nor stores.
        QTest::newRow("type without tables") << QString(WidgetType::PushButton) << "Mode"
                                             << QJsonObject{{"Mode", "0=关;1=开"}} << 0;
    }
    void aTablesRefreshAppliesOnlyWhereTheNamedTableChanged()
    {
        QFETCH(QString, type);
        QFETCH(QString, named);
        QFETCH(QJsonObject, after);
        QFETCH(int, applies);
        // The starting point for all rows; a row's "after" object is to be read against it.
        const QJsonObject before{{"Mode", "0=停;1=走"}, {"Speed", "1=慢"}};
        ProbeWidget widget{type};
        widget.setProperties(QJsonObject{{"enumTable", named}});
        widget.setEnumTables(before);
        // Taken after setProperties() and setEnumTables(), which may apply themselves, so the
        // difference counts the refresh alone.
        const int start = widget.applies;
        widget.refreshEnumTables(after);
        QCOMPARE(widget.applies - start, applies);
        const bool keepsTables = widget.meta().prop(u"enumTable") != nullptr;
        // The new tables are stored even where nothing was drawn; otherwise a later refresh would
        // be compared with outdated tables.
        QCOMPARE(widget.enumTables(), keepsTables ? after : QJsonObject());
        // The same tables again draw nothing.
        widget.refreshEnumTables(QJsonObject(after));
        QCOMPARE(widget.applies - start, applies);
    }

    void widgetsBuiltInATablesScopeStartWithItsTables()
    {
        const QJsonObject outer{{"Mode", "0=停;1=走"}};
        const QJsonObject inner{{"Mode", "0=关;1=开"}};
        {
            // Scopes nest like a stack: a widget takes the tables of the innermost scope alive
            // when it is constructed, without a call to setEnumTables().
            const HmiWidgetTablesScope outerScope(outer);
            ProbeWidget combo{QString(WidgetType::ComboBox)};
            QCOMPARE(combo.enumTables(), outer);
            {
                const HmiWidgetTablesScope innerScope(inner);
                ProbeWidget nested{QString(WidgetType::ComboBox)};
                QCOMPARE(nested.enumTables(), inner);
                // The scope obeys the same rule as the setter, so a type without an enumTable
                // property starts empty.
                ProbeWidget button{QString(WidgetType::PushButton)};
                QVERIFY(button.enumTables().isEmpty());
            }
            ProbeWidget after{QString(WidgetType::ComboBox)};
            // Ending the inner scope brings the outer tables back for widgets built afterwards.
            QCOMPARE(after.enumTables(), outer);
            // The same tables again change nothing, so nothing is applied a second time.
            after.setEnumTables(QJsonObject(outer));
            // A virtual call from the base constructor could not reach the probe's apply(), so
            // this zero speaks only for setEnumTables().
            QCOMPARE(after.applies, 0);
        }
        // With the last scope gone there are no current tables, so a widget built now must start
        // empty.
        QCOMPARE(HmiWidgetTablesScope::current(), nullptr);
        ProbeWidget outside{QString(WidgetType::ComboBox)};
        QVERIFY(outside.enumTables().isEmpty());
    }

    void bindingStatusIsReportedOnlyWhenItChanges()
    {
        RecordingWidget widget(QStringLiteral("Label"));
        QCOMPARE(widget.bindingStatus(), HmiWidget::BindingStatus::Unbound);
        // Four calls, two reports: Unbound is already the initial status and the second Waiting
        // repeats the first, which leaves Waiting and Live.
        widget.setBindingStatus(HmiWidget::BindingStatus::Unbound);
        widget.setBindingStatus(HmiWidget::BindingStatus::Waiting);
        widget.setBindingStatus(HmiWidget::BindingStatus::Waiting);
        widget.setBindingStatus(HmiWidget::BindingStatus::Live);
        QCOMPARE(widget.statuses, (QList<HmiWidget::BindingStatus>{HmiWidget::BindingStatus::Waiting,
                                                                   HmiWidget::BindingStatus::Live}));
    }

    void theBadgeComesWithTheFirstProblem()
    {
        RecordingWidget widget(QStringLiteral("Label"));
        widget.resize(200, 40);
        // A detail without a problem is ignored, and no badge is created; a widget that never has
        // a problem gets no extra child.
        widget.setBindingProblem(QString(), QStringLiteral("ignored"));
        QCOMPARE(widget.bindingBadge(), nullptr);
        QVERIFY(widget.findChildren<QWidget *>().isEmpty());

        widget.setBindingProblem(QStringLiteral("旧值"));
        LumoraQt::InfoBadge *badge = widget.bindingBadge();
        QVERIFY(badge);
        QCOMPARE(badge->parentWidget(), &widget);
        QCOMPARE(badge->objectName(), QStringLiteral("bindingQualityBadge"));
        // The badge has to receive mouse events itself, or its tooltip with the detail would not
        // come up.
        QVERIFY(!badge->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(badge->margin(), 3);
        // One colour for both themes, so the warning looks the same on a light and on a dark
        // surface.
        QCOMPARE(badge->lightBackgroundColor(), QColor(0x85, 0x40, 0x2B));
        QCOMPARE(badge->darkBackgroundColor(), QColor(0x85, 0x40, 0x2B));
        // Plain text keeps characters such as "<" in a message from being taken as markup.
        QCOMPARE(badge->textFormat(), Qt::PlainText);
        QCOMPARE(badge->text(), QStringLiteral("旧值"));
        QCOMPARE(badge->toolTip(), QStringLiteral("旧值"));
        QCOMPARE(badge->accessibleDescription(), QStringLiteral("旧值"));
        QVERIFY(!badge->isHidden());

        // The same badge is used again. Its face shows just the problem, while the tooltip and the
        // accessible description add the detail after " · ".
        widget.setBindingProblem(QStringLiteral("换算失败"), QStringLiteral("value / 0"));
        QCOMPARE(widget.bindingBadge(), badge);
        QCOMPARE(badge->text(), QStringLiteral("换算失败"));
        QCOMPARE(badge->toolTip(), QStringLiteral("换算失败 · value / 0"));
        QCOMPARE(badge->accessibleDescription(), QStringLiteral("换算失败 · value / 0"));

        // An empty problem hides the badge and clears its texts; it stays for later problems.
        widget.setBindingProblem(QString(), QStringLiteral("value / 0"));
        QCOMPARE(widget.bindingBadge(), badge);
        // Hidden and emptied, but not deleted, so the pointer taken earlier stays valid; the
        // detail passed along with the empty problem is dropped.
        QVERIFY(badge->isHidden());
        QCOMPARE(badge->text(), QString());
        QCOMPARE(badge->toolTip(), QString());
        QCOMPARE(widget.problem(), QString());
    }

    void theBadgeSitsInsideTheTopRightCorner()
    {
        // Resize events reach shown widgets.
        RecordingWidget widget(QStringLiteral("Label"));
        widget.resize(200, 40);
        widget.show();
        widget.setBindingProblem(QStringLiteral("数据无效"));
        LumoraQt::InfoBadge *badge = widget.bindingBadge();
        // The right edge stays 2 px from the widget's edge and the top 1 px down. A badge 50 px
        // wide would sit at x = 200 - 50 - 2 = 148.
        QCOMPARE(badge->pos(), QPoint(200 - badge->width() - 2, 1));

        // The position follows the resize at once; without that the badge would stay at the place
        // computed for 200 px.
        widget.resize(320, 40);
        QCOMPARE(badge->pos(), QPoint(320 - badge->width() - 2, 1));

        // Wider than its widget: pinned 1 px from the left.
        widget.resize(badge->width(), 40);
        // With equal widths the formula would give x = -2, so the left limit of 1 takes over and
        // the start of the text stays visible.
        QCOMPARE(badge->pos(), QPoint(1, 1));
        widget.resize(10, 40);
        QCOMPARE(badge->pos(), QPoint(1, 1));
    }

    void attachFollowsTheContextItIsGiven()
    {
        RuntimeContext first;
        RuntimeContext second;
        ProbeWidget widget(QStringLiteral("Label"));

        // Without a context there is nothing to leave, so null is a quiet no-op here and the hooks
        // do not run.
        widget.attach(nullptr);
        QVERIFY(widget.calls.isEmpty());

        widget.attach(&first);
        // Attaching again to the same context must not repeat the hook, or its connections would
        // be made twice.
        widget.attach(&first);
        QCOMPARE(widget.calls, QStringList{"attached"});
        QCOMPARE(widget.context(), &first);

        // A change of context is a full detach from the first followed by an attach to the second,
        // in that order.
        widget.attach(&second);
        QCOMPARE(widget.calls, (QStringList{"attached", "detached", "attached"}));
        QCOMPARE(widget.context(), &second);

        // For an attached widget null means detach.
        widget.attach(nullptr);
        QCOMPARE(widget.calls, (QStringList{"attached", "detached", "attached", "detached"}));
        QCOMPARE(widget.context(), nullptr);

        // A second detach finds no context and runs no hook, so the count stays at four.
        widget.detach();
        QCOMPARE(widget.calls.size(), 4);
    }

    void detachEndsTheKeptConnections()
    {
        RuntimeContext context;
        ProbeWidget widget(QStringLiteral("Label"));
        widget.attach(&context);
        // Shows that the connection works while attached; without this step the silence after the
        // detach would prove nothing.
        context.notify("提示", "a", NotifyType::Info, 0);
        QCOMPARE(widget.notices, 1);
        widget.detach();
        context.notify("提示", "b", NotifyType::Info, 0);
        QCOMPARE(widget.notices, 1);
        // Attached again, one connection again.
        widget.attach(&context);
        // The count goes from 1 to 2. If the first connection had survived the detach, this one
        // notification would take it to 3.
        context.notify("提示", "c", NotifyType::Info, 0);
        QCOMPARE(widget.notices, 2);
    }

    void aDestroyedContextLeavesAQuietWidget()
    {
        IsolatedSettings settings(QStringLiteral("TamselHmiWidgetTests"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // View preferences are kept per project file, so the project gets a real path; without one
        // nothing would be stored.
        const QString file = folder.filePath("p.qdsn");
        QFile touch(file);
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.close();

        // Held by pointer so that it can be destroyed ahead of the widget, which is the case under
        // test.
        auto context = std::make_unique<RuntimeContext>();
        Project project;
        project.filePath = file;
        project.frameTemplates = QJsonObject{{"t1", QJsonObject{{"name", "帧"}}}};
        context->configureData(project);
        ProbeWidget widget{QString(WidgetType::PushButton)};
        context->registerWidget("b1", &widget);
        widget.attach(context.get());
        QCOMPARE(widget.frameTemplates(), project.frameTemplates);
        // The addresses are compared on purpose: the widget hands out the context's own object by
        // reference, not a copy, which makes the check after the context's end matter.
        QCOMPARE(&widget.frameTemplates(), &context->frameTemplates());
        widget.saveViewPreference("filter", "a");
        QCOMPARE(widget.viewPreference("filter", "none"), QVariant("a"));
        // Remembered so that the save made later without a context can be shown to add no key.
        const QStringList stored = IsolatedSettings::keys();
        QCOMPARE(stored.size(), 1);

        // The widget is still attached at this moment and gets no detach call from the test.
        context.reset();
        QCOMPARE(widget.context(), nullptr);
        int done = 0;
        // Without a context the request is dropped, and its callback is dropped with it.
        widget.requestSend(setCommand(), [&done] { ++done; });
        QVERIFY(!widget.isPeriodicSending());
        QVERIFY(!widget.isPeriodicStarting());
        QVERIFY(!widget.stopPeriodicSend());
        // The stored "a" is still in the settings, but it can be found only through the context,
        // so the caller's fallback comes back.
        QCOMPARE(widget.viewPreference("filter", "none"), QVariant("none"));
        widget.saveViewPreference("other", "b");
        QCOMPARE(IsolatedSettings::keys(), stored);
        // The reader returns a reference, so it needs an empty object of its own to refer to once
        // the context's templates are gone.
        QVERIFY(widget.frameTemplates().isEmpty());
        // Detached already: no onDetached for a context that is gone.
        widget.detach();
        QCOMPARE(widget.calls, QStringList{"attached"});
        // Runs the event loop for a moment, so that a callback queued by the request would have
        // had its chance before the count is checked.
        QTest::qWait(20);
        QCOMPARE(done, 0);
    }

    void theWidgetFollowsItsOwnPeriodicJob()
    {
        RuntimeContext context;
        ScriptLink link;
        link.setConnected(true);
        context.hub()->addLink(&link, QStringLiteral("a"));
        PeriodicSender *sender = context.periodicSender();
        const EncodedCommand command = pingCommand();
        QString error;

        // On the heap because the test deletes it while it is attached and has a job running.
        auto *button = new RecordingWidget(QString(WidgetType::PushButton));
        // The id ties the widget to its job in the sender; here it is set directly as a dynamic
        // property and must match the id given to start().
        button->setProperty("tmslWidgetId", QStringLiteral("b1"));
        button->attach(&context);
        // A type without a periodic send hears nothing of its own id.
        RecordingWidget label(QStringLiteral("Label"));
        label.setProperty("tmslWidgetId", QStringLiteral("b1"));
        label.attach(&context);

        QVERIFY(sender->start("other", "x", command, "文本", context.hub()->sendTargets(command), 1000, {}, &error, {}));
        // The sender serves all widgets of the context, so news of another widget's job has to be
        // filtered out by id.
        QVERIFY(button->periodicStates.isEmpty());

        QVERIFY(sender->start("b1", "x", command, "文本", context.hub()->sendTargets(command), 1000, {}, &error, {}));
        QVERIFY(button->isPeriodicSending());
        // Whether the job is still starting at this point is left open; what counts is that the
        // widget and the sender agree.
        QCOMPARE(button->isPeriodicStarting(), sender->starting("b1"));
        QVERIFY(!button->periodicStates.isEmpty());
        // Several reports may come while the job starts, but none of them may say that it has
        // stopped.
        QVERIFY(!button->periodicStates.contains(false));

        // New properties end the job.
        button->setProperties(button->properties());
        QVERIFY(!sender->contains("b1"));
        // The end of the job is reported even though the widget caused it itself by taking new
        // properties.
        QCOMPARE(button->periodicStates.last(), false);
        // False says that there was no job left to stop; the same call gives true further down,
        // while a job is running.
        QVERIFY(!button->stopPeriodicSend());
        // The label carries the same id "b1", yet its type has no periodic send, so the match of
        // ids alone must not reach it.
        QCOMPARE(label.periodicChanges, 0);

        // Destroying an attached widget ends its job.
        QVERIFY(sender->start("b1", "x", command, "文本", context.hub()->sendTargets(command), 1000, {}, &error, {}));
        QVERIFY(button->stopPeriodicSend());
        // A fresh job is needed, since the line before has just stopped the last one.
        QVERIFY(sender->start("b1", "x", command, "文本", context.hub()->sendTargets(command), 1000, {}, &error, {}));
        delete button;
        QVERIFY(!sender->contains("b1"));
        // Only the widget's own job ends with it; jobs under other ids go on.
        QVERIFY(sender->contains("other"));
        // The link is declared after the context and so is destroyed first; taking it out here
        // keeps the hub from holding a pointer to a dead object.
        context.hub()->removeLink(&link);
    }

    void requestSendHandsTheModeToTheContext_data()
    {
        QTest::addColumn<QJsonValue>("confirm");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");

        // An empty mode argument makes the confirmation show the widget's own commandMode, here
        // HEX.
        QTest::newRow("empty mode: the widget's") << QJsonValue(true) << QString() << "HEX";
        QTest::newRow("given mode wins") << QJsonValue(true) << "JSON" << "JSON";
        // The confirmation switch is read like a flag, so the number 1 asks just as true does.
        QTest::newRow("confirmation as a number") << QJsonValue(1) << QString() << "HEX";
    }
    void requestSendHandsTheModeToTheContext()
    {
        QFETCH(QJsonValue, confirm);
        QFETCH(QString, mode);
        QFETCH(QString, shown);

        RecordingFactory factory;
        RunningProject running;
        running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40), {},
                                            QJsonObject{{"commandMode", "HEX"}, {"confirmBeforeSend", confirm}})}));
        RecordingWidget *button = factory.widget("b1");
        QVERIFY(button);
        // The confirmation is looked up as a shown dialog, so its window has to be visible before
        // the send.
        visibleWindow(button)->show();
        auto peer = std::make_unique<TcpTransportPeer>();
        // Kept because the move into the running project gives the peer away, while the test still
        // has to read what the device received.
        TcpTransportPeer *device = peer.get();
        QString reason;
        QVERIFY2(running.connect(std::move(peer), "tcp1", &reason), qPrintable(reason));
        NotificationSpy notices(running.surface.get());

        int done = 0;
        button->requestSend(setCommand(), [&done] { ++done; }, mode);
        AppDialog *dialog = shownConfirmation(button);
        // The dialog is there as soon as requestSend() returns; no waiting is needed.
        QVERIFY(dialog);
        auto *summary = dialog->findChild<QLabel *>("sendConfirmationSummary");
        QVERIFY(summary);
        // The mode is on the last line of the summary. "SET 1" is 5 bytes and the line end CR LF
        // adds 2, hence 7 in every row.
        QCOMPARE(summary->text().section('\n', -1), QStringLiteral("操作 %1 · 7 字节").arg(shown));

        answerConfirmation(button, true);
        // The mode only changes the wording: the device gets the same text bytes whether HEX or
        // JSON was shown. They cross a socket, hence the wait.
        QVERIFY(QTest::qWaitFor([&] { return device->device()->received() == "SET 1\r\n"; }, 5000));
        QCOMPARE(done, 1);
        QCOMPARE(notices.count(), 0);
    }

    void aDetachedWidgetSendsNothing()
    {
        RecordingFactory factory;
        RunningProject running;
        running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40))}));
        RecordingWidget *button = factory.widget("b1");
        auto peer = std::make_unique<TcpTransportPeer>();
        TcpTransportPeer *device = peer.get();
        QString reason;
        QVERIFY2(running.connect(std::move(peer), "tcp1", &reason), qPrintable(reason));
        NotificationSpy notices(running.surface.get());

        int done = 0;
        // The first send proves that the way to the device works, so the silence after the detach
        // can be put down to the detach.
        button->requestSend(setCommand(), [&done] { ++done; });
        QVERIFY(QTest::qWaitFor([&] { return device->device()->received() == "SET 1\r\n"; }, 5000));
        QCOMPARE(done, 1);

        button->detach();
        button->requestSend(setCommand(), [&done] { ++done; });
        // A send that wrongly went out would need time to arrive; checking at once would pass too
        // early.
        QTest::qWait(100);
        QCOMPARE(device->device()->received(), QByteArray("SET 1\r\n"));
        // The second request leaves no trace: no callback, no notification and no dialog.
        QCOMPARE(done, 1);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(shownConfirmation(button), nullptr);
    }

    void viewOptionsRestoreThenRemember()
    {
        IsolatedSettings settings(QStringLiteral("TamselHmiWidgetTests"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath("p.qdsn");
        QFile touch(file);
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.close();
        RuntimeContext context;
        Project project;
        project.filePath = file;
        context.configureData(project);

        ProbeWidget widget{QString(WidgetType::PushButton)};
        context.registerWidget("w1", &widget);
        // Asked for after the widget is registered; the test uses it to write and read the same
        // keys directly in the settings.
        const QString group = context.widgetPreferencesGroup(widget);
        QVERIFY(!group.isEmpty());
        auto *box = new LumoraQt::ComboBox(&widget);
        box->addItem("A", {}, "a");
        box->addItem("B", {}, "b");
        // The data of this item is a number while the others are text; no stored filter value
        // points at it.
        box->addItem("C", {}, 3);
        auto *check = new QCheckBox(&widget);
        check->setCheckable(true);
        auto *spin = new QSpinBox(&widget);
        spin->setRange(0, 100);
        // Differs from the stored 42, so that a successful restore can be seen.
        spin->setValue(5);

        QSettings store;
        // A value no longer among the items leaves the selection alone and is not overwritten.
        store.setValue(group + "/filter", "gone");
        // Refers to the item data, not to the index: 3 belongs to "C", the second item of the
        // numbered box, at index 1.
        store.setValue(group + "/number", 3);
        store.setValue(group + "/shown", true);
        store.setValue(group + "/rows", 42);
        store.sync();
        widget.attach(&context);
        auto *numbered = new LumoraQt::ComboBox(&widget);
        numbered->addItem("A", {}, 1);
        numbered->addItem("C", {}, 3);
        // Comes after the attach, because stored values are reached through the context. Each call
        // first restores the stored value and then follows the control's changes.
        widget.rememberViewOption(box, "filter");
        widget.rememberViewOption(numbered, "number");
        widget.rememberViewOption(check, "shown");
        widget.rememberViewOption(spin, "rows");
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(numbered->currentIndex(), 1);
        QVERIFY(check->isChecked());
        QCOMPARE(spin->value(), 42);
        // Restoring must not write back the control's current state, or the unknown value would be
        // lost for good.
        QCOMPARE(QSettings().value(group + "/filter"), QVariant("gone"));

        box->setCurrentIndex(1);
        check->setChecked(false);
        spin->setValue(7);
        // Changes are saved at once, and a combo box saves the data of its item, "b", not the
        // label "B".
        QCOMPARE(QSettings().value(group + "/filter"), QVariant("b"));
        QCOMPARE(QSettings().value(group + "/shown").toBool(), false);
        QCOMPARE(QSettings().value(group + "/rows").toInt(), 7);
        QCOMPARE(widget.viewPreference("rows", 0).toInt(), 7);

        // The connections end at detach.
        widget.detach();
        // The controls still work after the detach, but their changes no longer reach the
        // settings, which keep "b" and 7.
        box->setCurrentIndex(2);
        spin->setValue(9);
        QCOMPARE(QSettings().value(group + "/filter"), QVariant("b"));
        QCOMPARE(QSettings().value(group + "/rows").toInt(), 7);
    }

    void withoutAProjectFileNothingIsStored()
    {
        IsolatedSettings settings(QStringLiteral("TamselHmiWidgetTests"));
        RuntimeContext context;
        // A default project has no file path, and without it there is no place to keep preferences
        // for.
        context.configureData(Project());
        ProbeWidget widget{QString(WidgetType::PushButton)};
        context.registerWidget("w1", &widget);
        widget.attach(&context);
        auto *spin = new QSpinBox(&widget);
        spin->setValue(5);
        widget.rememberViewOption(spin, "rows");
        // Both ways to store are tried, the remembered control and the direct save, and neither
        // may leave a key behind.
        spin->setValue(8);
        widget.saveViewPreference("filter", "a");
        QCOMPARE(widget.viewPreference("filter", "none"), QVariant("none"));
        QVERIFY(IsolatedSettings::keys().isEmpty());
    }

    void sizeForGeometryFitsTheContent()
    {
        QWidget canvas;
        ContentWidget card(&canvas);
        // Together with the row from the constructor this makes two rows of 30 px.
        card.addRow();
        // 60 px of rows.
        QCOMPARE(card.sizeForGeometry(QSize(200, 20)), QSize(200, 60));
        // The content is arranged for the requested width before its height is taken, as a height
        // may depend on the width.
        QCOMPARE(card.arrangedWidths, QList<int>{200});
        QCOMPARE(card.minimumHeight(), 60);
        // The content height is a lower limit only: 90 is above 60 and is kept.
        QCOMPARE(card.sizeForGeometry(QSize(220, 90)), QSize(220, 90));

        // A maximum height keeps the minimum as it is.
        ContentWidget bounded(&canvas);
        bounded.setMaximumHeight(500);
        // The returned size is still raised to the one row of 30 px; only the minimum is left out.
        QCOMPARE(bounded.sizeForGeometry(QSize(200, 10)), QSize(200, 30));
        QCOMPARE(bounded.minimumHeight(), 0);

        ContentWidget plain(&canvas);
        // A widget that does not fit its content keeps the requested height, even 10 px for a row
        // of 30, and is not arranged at all.
        plain.fits = false;
        QCOMPARE(plain.sizeForGeometry(QSize(200, 10)), QSize(200, 10));
        QVERIFY(plain.arrangedWidths.isEmpty());
        QCOMPARE(plain.minimumHeight(), 0);
    }

    void updateMinimumHeightMovesTheHeightOnlyAtTheMinimum()
    {
        QWidget canvas;
        ContentWidget taller(&canvas);
        taller.resize(taller.sizeForGeometry(QSize(200, 30)));
        // Made taller than its minimum of 30, as a user's geometry may be, so the coming growth to
        // 60 has room and the height can stay.
        taller.resize(200, 150);
        taller.addRow();
        taller.updateMinimumHeight();
        QCOMPARE(taller.minimumHeight(), 60);
        QCOMPARE(taller.height(), 150);

        ContentWidget atMinimum(&canvas);
        atMinimum.resize(atMinimum.sizeForGeometry(QSize(200, 30)));
        // Here the height equals the minimum, so the second row takes both from 30 to 60;
        // otherwise the new row would be cut off.
        QCOMPARE(atMinimum.height(), 30);
        atMinimum.addRow();
        atMinimum.updateMinimumHeight();
        QCOMPARE(atMinimum.minimumHeight(), 60);
        QCOMPARE(atMinimum.height(), 60);
    }
};

TMSL_TEST_MAIN(TestHmiWidget)
#include "tst_hmi_widget.moc"
