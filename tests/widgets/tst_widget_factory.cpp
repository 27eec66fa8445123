// The widget library's factory, the placeholder, the page-index rule and the harness that builds
// running projects through the real factory.
#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/label/label.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/charts/digital_timing_chart.h"
#include "widgets/controls/button_widgets.h"
#include "widgets/data/log_box.h"
#include "widgets/language.h"
#include "widgets/tables/data_table.h"
#include "widgets/tables/modbus_slave_table.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QLayout>
#include <QTest>

#include <memory>
#include <typeinfo>
#include <vector>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The widget gets no parent, so the returned pointer is its only owner and it is deleted when the
// test function ends. A type the factory rejects comes back as an empty pointer, which callers
// check before use where that matters.
std::unique_ptr<HmiWidget> buildFromFactory(const QString &type, const QJsonObject &properties = {},
                                 const QString &assets = {})
{
    return std::unique_ptr<HmiWidget>(buildHmiWidget(type, properties, nullptr, assets));
}

CommandResult setCommand()
{
    // The target id has to match the "tcp1" card in the confirmation test's project. With the
    // value "1" the template gives "SET 1", and that test expects the device to receive it with a
    // trailing CR LF, which the template does not contain.
    const QJsonObject widget{{"commandMode", "文本"}, {"commandTemplate", "SET {value}"}, {"commandTargetId", "tcp1"}};
    return CommandEncoder::encode(widget, QStringLiteral("1"), nullptr, {});
}

} // namespace

// Qt Test runs a slot named with the suffix _data first and then calls the slot of the same name
// once per row, with QFETCH reading that row's columns. The column names and types in each pair
// must therefore agree.
class TestWidgetFactory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Type names are matched exactly: case, spelling and surrounding blanks all count, so
    // "PushButton " is as unknown as an empty name.
    void unknownTypesGiveNoWidget_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("empty") << "";
        QTest::newRow("lower case") << "pushbutton";
        QTest::newRow("misspelt") << "PushButon";
        QTest::newRow("trailing blank") << "PushButton ";
    }
    void unknownTypesGiveNoWidget()
    {
        QFETCH(QString, type);
        // A real parent is passed so that a half-built widget left behind by a rejected type would
        // show up among its children.
        QWidget parent;
        QCOMPARE(buildHmiWidget(type, {}, &parent, "/srv/assets"), nullptr);
        QVERIFY(parent.children().isEmpty());
    }

    void everyRegisteredTypeIsBuiltAtItsSize()
    {
        for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
            const std::unique_ptr<HmiWidget> widget = buildFromFactory(meta.type);
            QVERIFY2(widget, qPrintable(meta.type));
            QCOMPARE(widget->objectName(), meta.type);
            // Addresses are compared, not contents: the widget must refer to the registry's own
            // entry rather than to a copy of it.
            QCOMPARE(&widget->meta(), &meta);
            // A widget handed out with its signals still blocked would look right but never notify
            // anyone.
            QVERIFY(!widget->signalsBlocked());
            // Widgets that fit their content height choose their own height, so the catalogue size
            // is binding only for the others.
            if (!widget->fitsContentHeight())
                QCOMPARE(widget->size(), QSize(meta.width, meta.height));
        }
    }

    // The basic and display widgets, their parts included, are built without queuing a layout
    // pass: Qt merges each into the passes queued before by walking every event queued during a
    // build, which made a page of thousands of widgets quadratic to build.
    void basicWidgetsQueueNoLayoutPass_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : {"PushButton", "ToggleSwitch", "LineEdit", "ComboBox", "Slider", "SpinBox", "Label",
                                 "NumericDisplay", "LEDIndicator", "ProgressBar", "ProgressRingDisplay", "ImageDisplay"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }
    void basicWidgetsQueueNoLayoutPass()
    {
        QFETCH(QString, type);
        const std::unique_ptr<HmiWidget> widget = buildFromFactory(type);
        // Without a layout no request could be posted and the count of zero below would prove
        // nothing.
        QVERIFY(widget && widget->layout());
        // Counts layout requests as they are delivered. Returning false lets each event continue
        // to its receiver, so the filter observes without changing anything.
        struct Requests : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::LayoutRequest)
                    ++count;
                return false;
            }
        } requests;
        // findChildren searches all levels below the widget but leaves out the widget itself,
        // which is therefore appended.
        QList<QWidget *> parts = widget->findChildren<QWidget *>();
        parts.append(widget.get());
        for (QWidget *part : std::as_const(parts))
            part->installEventFilter(&requests);
        // No event loop has run since the build, so whatever the build posted is still queued.
        // This form of sendPostedEvents delivers only one receiver's events of one type, hence the
        // call for each part.
        for (QWidget *part : std::as_const(parts))
            QCoreApplication::sendPostedEvents(part, QEvent::LayoutRequest);
        // The filter comes off before the compare, because a failing QCOMPARE returns from the
        // function at once.
        for (QWidget *part : std::as_const(parts))
            part->removeEventFilter(&requests);
        QCOMPARE(requests.count, 0);
    }

    void theLayoutTypesShareOneClass()
    {
        const std::unique_ptr<HmiWidget> row = buildFromFactory("HBoxLayout");
        const std::unique_ptr<HmiWidget> column = buildFromFactory("VBoxLayout");
        const std::unique_ptr<HmiWidget> flex = buildFromFactory("FlexLayout");
        const std::unique_ptr<HmiWidget> secondRow = buildFromFactory("HBoxLayout");
        // typeid of the dereferenced pointers compares the dynamic classes. With one class for all
        // three types, the object name is what tells them apart; it names the type and is not
        // unique, as the second row shows.
        QCOMPARE(typeid(*row), typeid(*column));
        QCOMPARE(typeid(*row), typeid(*flex));
        QCOMPARE(row->objectName(), QStringLiteral("HBoxLayout"));
        QCOMPARE(column->objectName(), QStringLiteral("VBoxLayout"));
        QCOMPARE(flex->objectName(), QStringLiteral("FlexLayout"));
        QCOMPARE(secondRow->objectName(), row->objectName());
        QCOMPARE(flex->text("direction"), QStringLiteral("row"));
    }

    void typesWithoutAClassGetTheFallback()
    {
        // The industrial types have their own class (tests/widgets/industrial), the timing chart
        // too, although the industrial catalogue lists it.
        const std::unique_ptr<HmiWidget> timing = buildFromFactory("DigitalTimingChart");
        // The cast gives null both for a widget of another class and for a missing widget, so one
        // check covers both. The same holds for the three types below.
        QVERIFY(dynamic_cast<DigitalTimingChartWidget *>(timing.get()));

        const std::unique_ptr<HmiWidget> table = buildFromFactory("DataTable");
        QVERIFY(dynamic_cast<DataTableWidget *>(table.get()));
        const std::unique_ptr<HmiWidget> slaves = buildFromFactory("ModbusSlaveTable");
        QVERIFY(dynamic_cast<ModbusSlaveTableWidget *>(slaves.get()));

        const std::unique_ptr<HmiWidget> log = buildFromFactory("LogBox");
        QVERIFY(dynamic_cast<LogBoxWidget *>(log.get()));
    }

    // A non-empty "mbWritePoint" without an "mbFunc" of the caller's own removes the default
    // function from the stored properties. A function given explicitly stays, and an empty write
    // point counts as none, so the default "03 读保持寄存器" is kept.
    void aWritePointDropsTheDefaultModbusFunction_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonValue>("stored");

        QTest::newRow("write point, no function") << QJsonObject{{"mbWritePoint", "P1"}} << QJsonValue(QJsonValue::Null);
        QTest::newRow("write point and function")
            << QJsonObject{{"mbWritePoint", "P1"}, {"mbFunc", "06 写单寄存器"}} << QJsonValue("06 写单寄存器");
        QTest::newRow("empty write point") << QJsonObject{{"mbWritePoint", ""}} << QJsonValue("03 读保持寄存器");
        QTest::newRow("no write point") << QJsonObject{} << QJsonValue("03 读保持寄存器");
    }
    void aWritePointDropsTheDefaultModbusFunction()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonValue, stored);

        const std::unique_ptr<HmiWidget> button = buildFromFactory(QString(WidgetType::PushButton), properties);
        // A null row: no "mbFunc" stored.
        QCOMPARE(button->properties().contains("mbFunc"), !stored.isNull());
        if (!stored.isNull())
            QCOMPARE(button->properties().value("mbFunc"), stored);
        // The reader still falls back on the type's default.
        QCOMPARE(button->prop("mbFunc"), stored.isNull() ? QJsonValue("03 读保持寄存器") : stored);
    }

    void propertiesOverlayTheTypeDefaults()
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(QString(WidgetType::PushButton));
        const std::unique_ptr<HmiWidget> button =
            buildFromFactory(QString(WidgetType::PushButton), QJsonObject{{"text", "启动"}, {"extra", 7}});
        const QJsonObject defaults = meta->defaultProperties();
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            // "text" is the one default overridden here, so it is left out of the loop and checked
            // against the caller's value below.
            if (it.key() != u"text")
                QCOMPARE(button->properties().value(it.key()), it.value());
        }
        QCOMPARE(button->properties().value("text"), QJsonValue("启动"));
        // Keys from the caller are stored as well as the defaults, not filtered out.
        QCOMPARE(button->properties().value("extra"), QJsonValue(7));
    }

    // Widgets built one after another each get the defaults under their own properties, whether
    // the one before had equal ones or not, the write-point rule included.
    void consecutiveWidgetsEachGetTheirOwnProperties_data()
    {
        // The order within a row matters, since anything carried over from one build to the next
        // would show in the following widget. After a write point, the widget with no properties
        // must have the default "mbFunc" again; after an explicit function, the next write point
        // must have neither that function nor the default.
        QTest::addColumn<QList<QJsonObject>>("owns");
        const QJsonObject a{{"text", "启动"}};
        const QJsonObject b{{"text", "停止"}};
        const QJsonObject point{{"mbWritePoint", "P1"}};
        QTest::newRow("equal twice") << QList<QJsonObject>{a, a};
        QTest::newRow("equal, other, equal again") << QList<QJsonObject>{a, b, a};
        QTest::newRow("a write point, then none") << QList<QJsonObject>{point, {}, point};
        QTest::newRow("none, then a write point") << QList<QJsonObject>{{}, point, {}};
        QTest::newRow("a write point with a function, then without")
            << QList<QJsonObject>{QJsonObject{{"mbWritePoint", "P1"}, {"mbFunc", "06 写单寄存器"}}, point};
    }
    void consecutiveWidgetsEachGetTheirOwnProperties()
    {
        QFETCH(QList<QJsonObject>, owns);
        const QString type(WidgetType::PushButton);
        const QJsonObject defaults = WidgetRegistry::instance().find(type)->defaultProperties();
        // All widgets stay alive until the last is built, so a later build that changed an earlier
        // widget's properties would be noticed too.
        std::vector<std::unique_ptr<HmiWidget>> built;
        for (const QJsonObject &own : std::as_const(owns))
            built.push_back(buildFromFactory(type, own));
        for (qsizetype index = 0; index < owns.size(); ++index) {
            const QJsonObject &own = owns.at(index);
            QJsonObject expected = defaults;
            for (auto it = own.begin(); it != own.end(); ++it)
                expected.insert(it.key(), it.value());
            // insert has already replaced defaults with the widget's own values. For
            // {"mbWritePoint": "P1"} the default function is then removed; with an "mbFunc" of its
            // own the key stays. A missing write point reads as an empty string and leaves the
            // defaults alone.
            if (!own.value("mbWritePoint").toString().isEmpty() && !own.contains("mbFunc"))
                expected.remove("mbFunc");
            // Whole objects are compared, so a surplus key fails just like a missing or wrong one.
            QCOMPARE(built.at(size_t(index))->properties(), expected);
        }
    }

    void theAssetFolderIsSetOnlyWhenGiven()
    {
        QCOMPARE(buildFromFactory("ImageDisplay", {}, "/srv/project")->assetBaseDir(), QStringLiteral("/srv/project"));
        // QString compares null and empty as equal, so this asks only that the folder is empty.
        QCOMPARE(buildFromFactory("ImageDisplay")->assetBaseDir(), QString());
    }

    // The result lies in 0 to count - 1, so index 7 of 5 pages becomes 4 and -3 becomes 0. With no
    // pages, or a negative count, there is no valid index and 0 is expected.
    void clampTabIndexKeepsIndicesAmongThePages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("clamped");

        QTest::newRow("negative") << -3 << 5 << 0;
        QTest::newRow("past the end") << 7 << 5 << 4;
        QTest::newRow("inside") << 2 << 5 << 2;
        QTest::newRow("last") << 4 << 5 << 4;
        QTest::newRow("no pages") << 2 << 0 << 0;
        QTest::newRow("one page") << 2 << 1 << 0;
        QTest::newRow("negative count") << 1 << -4 << 0;
    }
    void clampTabIndexKeepsIndicesAmongThePages()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, clamped);
        QCOMPARE(clampTabIndex(index, count), clamped);
    }

    void thePlaceholderNamesTheType_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lines");

        QTest::newRow("Chinese") << "zh_CN" << "从站寄存器表\n此运行时尚未实现该控件类型";
        QTest::newRow("English") << "en_US" << "Slave register table\nThis runtime does not implement this widget type yet";
    }
    void thePlaceholderNamesTheType()
    {
        QFETCH(QString, language);
        QFETCH(QString, lines);

        // The language belongs to the whole application. It is set before the placeholder is built
        // and put back before the compare, since a failing compare returns early and would leave
        // English on for later tests. The label is expected to keep the text it got in the row's
        // language.
        installLanguage(QCoreApplication::instance(), language);
        // Every built-in type has a class of its own now; the placeholder stands in for any other.
        const auto placeholder = std::make_unique<PlaceholderWidget>(*WidgetRegistry::instance().find(u"ModbusSlaveTable"));
        placeholder->setProperties({});
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QCOMPARE(placeholder->label()->text(), lines);
    }

    void thePlaceholderIsADashedFrameAroundItsLabel()
    {
        const auto placeholder = std::make_unique<PlaceholderWidget>(*WidgetRegistry::instance().find(u"ModbusSlaveTable"));
        // A QWidget subclass paints the border from its style sheet only with this attribute set.
        QVERIFY(placeholder->testAttribute(Qt::WA_StyledBackground));
        // The placeholder has no meta-object of its own, so Qt's class name for it, and thus style
        // sheet type selectors, see an HmiWidget.
        QCOMPARE(placeholder->metaObject(), &HmiWidget::staticMetaObject);
        QCOMPARE(placeholder->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
        QCOMPARE(placeholder->layout()->count(), 1);
        LumoraQt::CaptionLabel *label = placeholder->label();
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(label->wordWrap());
        // A display name is shown as it is written.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(placeholder->styleSheet().contains("1px dashed rgba(128, 128, 128, 0.5)"));
        QVERIFY(placeholder->styleSheet().contains("border-radius: 6px"));
    }

    void thePlaceholderAttachesLikeAnyWidget()
    {
        // Declared before the widget so that it is destroyed after it; the widget holds a pointer
        // to this context while attached.
        RuntimeContext context;
        const std::unique_ptr<HmiWidget> widget = buildFromFactory("DigitalTimingChart");
        widget->attach(&context);
        QCOMPARE(widget->context(), &context);
        widget->setBindingProblem("旧值");
        QVERIFY(widget->bindingBadge());
        widget->detach();
        QCOMPARE(widget->context(), nullptr);
    }

    void theScopeBuildsRunningProjectsWithTheRealFactory()
    {
        {
            // While the scope lives, createHmiWidget yields the library's own classes. Once it
            // ends, the same call still returns a widget, but no longer of that class.
            WidgetFactoryScope scope;
            const std::unique_ptr<HmiWidget> chart(createHmiWidget("ModbusSlaveTable", {}, nullptr, {}));
            QVERIFY(dynamic_cast<ModbusSlaveTableWidget *>(chart.get()));
        }
        const std::unique_ptr<HmiWidget> chart(createHmiWidget("ModbusSlaveTable", {}, nullptr, {}));
        QVERIFY(chart);
        QVERIFY(!dynamic_cast<ModbusSlaveTableWidget *>(chart.get()));
    }

    void aConfirmedSendReachesTheDeviceAndACancelledOneDoesNot()
    {
        // The scope must exist before the project is built, otherwise "b1" would not be a
        // PushButtonWidget.
        WidgetFactoryScope scope;
        RunningProject running;
        running.build(projectOf({widgetNode("tcp1", QString(WidgetType::TcpConfigCard)),
                                 widgetNode("b1", QString(WidgetType::PushButton), geometryOf(10, 10, 120, 40), {},
                                            QJsonObject{{"confirmBeforeSend", true}})}));
        HmiWidget *button = running.context()->registeredWidget("b1");
        QVERIFY(dynamic_cast<PushButtonWidget *>(button));
        QCOMPARE(button->objectName(), QStringLiteral("PushButton"));
        visibleWindow(button)->show();
        auto peer = std::make_unique<TcpTransportPeer>();
        // The raw pointer is taken before connect receives ownership of the peer; it is used
        // afterwards only to read what the device received.
        TcpTransportPeer *device = peer.get();
        QString reason;
        QVERIFY2(running.connect(std::move(peer), "tcp1", &reason), qPrintable(reason));
        NotificationSpy notices(running.surface.get());

        int done = 0;
        // The answer is arranged before requestSend, which brings up the confirmation.
        answerConfirmation(button, false);
        button->requestSend(setCommand(), [&done] { ++done; });
        QVERIFY(QTest::qWaitFor([&] { return !running.context()->confirmationDialog(); }, 5000));
        // That nothing arrives cannot be waited for, so a wrongly sent command gets a short time
        // to reach the device before the check.
        QTest::qWait(50);
        QCOMPARE(device->device()->received(), QByteArray());
        QCOMPARE(done, 0);

        answerConfirmation(button, true);
        button->requestSend(setCommand(), [&done] { ++done; });
        // The comparison is with everything received so far, so it also shows that the cancelled
        // send contributed no bytes. The 5000 ms are an upper limit; the wait ends as soon as the
        // text matches.
        QVERIFY(QTest::qWaitFor([&] { return device->device()->received() == "SET 1\r\n"; }, 5000));
        // One call in total: the confirmed send reported completion once and the cancelled one
        // never did.
        QCOMPARE(done, 1);
        QCOMPARE(notices.count(), 0);
    }
};

// The moc output is included after this because a class with Q_OBJECT is defined in a source file
// rather than a header.
TMSL_TEST_MAIN(TestWidgetFactory)
#include "tst_widget_factory.moc"
