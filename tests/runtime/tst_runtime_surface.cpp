/*
 * Builds RuntimeSurface objects from small projects and checks the widgets, their placement and
 * the order in which a run starts and stops. A RecordingFactory made before the build lets a test
 * reach the built widgets by id as RecordingWidget, with hooks such as onRelease and records of
 * what they were told. Building first clears what was there, then creates and places the widgets;
 * with true as second argument it also starts the context, with false it only checks the project.
 * Clearing stops the run before it deletes the widgets, and that stop can call back into the
 * surface, which several tests do on purpose.
 */
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "kit/theme.h"
#include "runtime/child_geometry_keeper.h"
#include "runtime/hmi_widget_factory.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Keeps the order of the list and adds an empty text for a widget without an id, so a comparison
// also catches extra or missing widgets.
QStringList idsOf(const QList<HmiWidget *> &widgets)
{
    QStringList ids;
    for (const HmiWidget *widget : widgets)
        ids.append(widget->property("tmslWidgetId").toString());
    return ids;
}

// Counts the polish and layout requests that reach the objects it filters.
class RequestCounter : public QObject {
public:
    int requests = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PolishRequest || event->type() == QEvent::LayoutRequest)
            ++requests;
        // The event goes on to its receiver, so counting does not change what the widgets do.
        return false;
    }
};

} // namespace

// Objects that a stop calls back into, such as the factory or a list filled by a lambda, are
// declared before the surface. Locals are destroyed in reverse order, and a running surface stops
// its run in its destructor.
class TestRuntimeSurface : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stoppingARunningSurfaceRunsTheWholeStopFirst()
    {
        // Before the surface: the spies below run until the surface is gone.
        QStringList order;
        RecordingFactory factory;
        RunningProject running;
        const Project project = projectOf({widgetNode("tcp1", "TcpConfigCard"), widgetNode("b1", "PushButton")});
        running.build(project);
        QString reason;
        QVERIFY2(running.connect(std::make_unique<TcpTransportPeer>(), "tcp1", &reason), qPrintable(reason));
        // Valid only until the rebuild below, which deletes this widget and creates another with
        // the same id.
        RecordingWidget *button = factory.widget("b1");
        QVERIFY(button);
        QVERIFY(running.context()->isActive());

        // The four handlers write to one list, so the comparison covers the order across widget,
        // context and link.
        button->onRelease = [&] { order.append("release"); };
        connect(running.context(), &RuntimeContext::activeChanged, this,
                [&](bool active) { order.append(active ? "active" : "inactive"); });
        connect(running.peers.front()->link(), &Link::connectedChanged, this,
                [&](bool connected) { order.append(connected ? "link up" : "link down"); });
        connect(button, &QObject::destroyed, this, [&] { order.append("destroyed"); });

        // Rebuilding with the same project leaves no shortcut: the whole old run ends first.
        // Buttons release while the context is still active and the link still up, so a release
        // can still send; the widgets go after the link is down, and only then does the new run
        // start.
        running.surface->build(project, true);
        QCOMPARE(order, (QStringList{"release", "inactive", "link down", "destroyed", "active"}));
        // The test opened this link itself, and the new run does not bring it back.
        QVERIFY(!running.peers.front()->link()->isConnected());
        QCOMPARE(idsOf(running.surface->widgets()), (QStringList{"tcp1", "b1"}));
    }

    void aProjectWithoutWidgetsStillConfiguresAndStarts()
    {
        RuntimeSurface surface;
        Project project = projectOf({}, 333, 222);
        project.bitProfiles = QJsonObject{{"p", QJsonObject{{"bits", 8}}}};
        // The spy exists before the build, so the single change it counts covers the build's own
        // clear as well as its configuration.
        QSignalSpy profiles(surface.context(), &RuntimeContext::bitProfilesChanged);
        surface.build(project, true);
        // Minimum and maximum equal the canvas size, so a surrounding layout cannot stretch or
        // shrink the surface.
        QCOMPARE(surface.size(), QSize(333, 222));
        QCOMPARE(surface.minimumSize(), QSize(333, 222));
        QCOMPARE(surface.maximumSize(), QSize(333, 222));
        QVERIFY(surface.context()->isActive());
        QCOMPARE(profiles.count(), 1);
        QCOMPARE(surface.context()->bitProfiles(), project.bitProfiles);
        // The hub takes the project's parser as the one its connections inherit, even with no
        // connection card in the project.
        QCOMPARE(surface.context()->hub()->inheritedParser(), project.parserType());
        QCOMPARE(surface.context()->hub()->inheritedParserConfig(), project.parserConfig());
        QVERIFY(surface.widgets().isEmpty());

        surface.clear();
        QVERIFY(!surface.context()->isActive());
    }

    void placement_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QString>("probe");
        // "surface", "page 0", "page 1" or the id of the parent widget itself.
        QTest::addColumn<QString>("host");
        // Where the widget lands in its parent: design positions are in the container's
        // coordinates, and the recording container's pages sit at (0, 30).
        QTest::addColumn<QRect>("geometry");

        // tabIndex 1 picks the second page. The stored y of 6 becomes 6 - 30 = -24 there, so the
        // label appears at the designed place in the container although its parent is a page.
        QTest::newRow("second page of a page container") << arrayFromJson(R"([{"id": "t", "type": "TabWidget",
            "geometry": {"x": 0, "y": 0, "w": 400, "h": 300},
            "children": [{"id": "l", "type": "Label", "tabIndex": 1, "geometry": {"x": 5, "y": 6, "w": 70, "h": 20}}]}])")
                                                         << "l" << "page 1" << QRect(5, -24, 70, 20);
        // The same conversion on the first page: 2 - 30 = -28.
        QTest::newRow("no tabIndex is the first page") << arrayFromJson(R"([{"id": "t", "type": "TabWidget",
            "children": [{"id": "l", "type": "Label", "geometry": {"x": 1, "y": 2, "w": 30, "h": 20}}]}])")
                                                       << "l" << "page 0" << QRect(1, -28, 30, 20);
        // A widget without pages is the parent itself. The tabIndex means nothing to it, and (4,
        // 4) needs no conversion.
        QTest::newRow("child of a widget without host") << arrayFromJson(R"([{"id": "n", "type": "NumericDisplay",
            "children": [{"id": "l", "type": "Label", "tabIndex": 1, "geometry": {"x": 4, "y": 4, "w": 30, "h": 20}}]}])")
                                                        << "l" << "n" << QRect(4, 4, 30, 20);
        QTest::newRow("top level") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": 40, "y": 50, "w": 60, "h": 25}}])")
                                   << "l" << "surface" << QRect(40, 50, 60, 25);
        // 120 x 40 is the size the recording label has before it is placed. A missing position
        // counts as 0, but a missing size does not, or the widget would vanish.
        QTest::newRow("missing w and h keep the current size") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": 3, "y": 4}}])") << "l" << "surface" << QRect(3, 4, 120, 40);
        // The cut is toward zero and not to the nearest number: 10.9 gives 10 and 30.99 gives 30.
        QTest::newRow("fractions are truncated") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": 10.9, "y": 20.5, "w": 50.9, "h": 30.99}}])")
                                                 << "l" << "surface" << QRect(10, 20, 50, 30);
        QTest::newRow("missing x and y are 0") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"w": 50, "h": 20}}])") << "l" << "surface" << QRect(0, 0, 50, 20);
        QTest::newRow("no geometry at all") << arrayFromJson(R"([{"id": "l", "type": "Label"}])")
                                            << "l" << "surface" << QRect(0, 0, 120, 40);
        // Values of another JSON type are treated like missing ones and never converted: "7" does
        // not become 7, nor true 1.
        QTest::newRow("texts are no numbers") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": "7", "y": true, "w": "9", "h": null}}])") << "l" << "surface" << QRect(0, 0, 120, 40);
        // A negative position is kept, since a widget may lie partly outside its parent, while a
        // negative width or height is raised to 0.
        QTest::newRow("negative sizes become empty") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": -5, "y": -6, "w": -10, "h": -1}}])") << "l" << "surface" << QRect(-5, -6, 0, 0);
        // Converting 1e300 to int is undefined in C++, so the limit has to be applied while the
        // number is still a double.
        QTest::newRow("huge values are clamped") << arrayFromJson(R"([{"id": "l", "type": "Label",
            "geometry": {"x": 1e300, "y": -1e300, "w": 30, "h": 20}}])")
                                                 << "l" << "surface" << QRect(QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, 30, 20);
    }
    void placement()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QString, probe);
        QFETCH(QString, host);
        QFETCH(QRect, geometry);
        RecordingFactory factory;
        RuntimeSurface surface;
        // Placement does not depend on a run, so a build that only checks is enough.
        surface.build(projectOf(widgets), false);
        RecordingWidget *widget = factory.widget(probe);
        QVERIFY(widget);
        QWidget *expected = &surface;
        if (host.startsWith("page ")) {
            auto *container = dynamic_cast<RecordingPageContainer *>(factory.widget("t"));
            QVERIFY(container);
            // The page number is the last character of the host text, which is enough for pages 0
            // to 9.
            expected = container->pages[host.back().digitValue()];
        } else if (host != "surface") {
            expected = factory.widget(host);
        }
        QCOMPARE(widget->parentWidget(), expected);
        QCOMPARE(widget->geometry(), geometry);
        // The surface is never shown, so isVisible() would be false for each widget. isHidden()
        // tells whether the widget itself was left hidden and would stay away when the surface
        // appears.
        QVERIFY(!widget->isHidden());
    }

    void aHostThatLaysOutAgainGetsTheStoredGeometryBack()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        surface.build(projectOf(arrayFromJson(R"([{"id": "t", "type": "TabWidget",
            "children": [{"id": "l", "type": "Label", "geometry": {"x": 8, "y": 9, "w": 30, "h": 20}}]}])")),
                      false);
        // Hidden widgets get their resize events only when shown.
        surface.show();
        auto *container = dynamic_cast<RecordingPageContainer *>(factory.widget("t"));
        QVERIFY(container);
        RecordingWidget *label = factory.widget("l");
        // Stands in for a host whose own layout moved the child; resizing the page then triggers
        // the restoring.
        label->setGeometry(0, 0, 1, 1);
        container->pages[0]->resize(410, 310);
        // The page sits at (0, 30) in the container, whose coordinates the design position is in.
        QTRY_COMPARE(label->geometry(), QRect(8, -21, 30, 20));
        // The container owns a single keeper as its direct child.
        QCOMPARE(container->findChildren<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    // A surface that is never shown places its widgets without showing them, so none is polished
    // or laid out; they still appear with the surface when it is shown.
    void widgetsLeftUnshownAppearWithTheSurface()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        // Has to be set before the build, which decides there whether to show the widgets.
        surface.setShowsBuiltWidgets(false);
        surface.build(projectOf(arrayFromJson(R"([
            {"id": "t", "type": "TabWidget", "geometry": {"x": 4, "y": 5, "w": 200, "h": 100},
             "children": [{"id": "l", "type": "Label", "geometry": {"x": 8, "y": 9, "w": 30, "h": 20}}]},
            {"id": "n", "type": "NumericDisplay", "geometry": {"x": 210, "y": 5, "w": 60, "h": 40}}])")),
                      false);
        QCOMPARE(idsOf(surface.widgets()), (QStringList{"t", "l", "n"}));
        for (HmiWidget *widget : surface.widgets()) {
            // Not hidden and not polished together mean that the widgets are ready to appear with
            // their parent but have not yet paid for a show.
            QVERIFY(!widget->isHidden());
            QVERIFY(!widget->testAttribute(Qt::WA_WState_Polished));
        }
        QCOMPARE(factory.widget("n")->geometry(), QRect(210, 5, 60, 40));
        QCOMPARE(surface.context()->registeredWidget("l"), factory.widget("l"));

        // What the build queued for them would only do their show's work early: none of it arrives.
        RequestCounter counter;
        // The filter also sits on the inner widgets, because a queued request may be addressed to
        // a page or another child instead of the HMI widget.
        for (HmiWidget *widget : surface.widgets()) {
            widget->installEventFilter(&counter);
            for (QWidget *child : widget->findChildren<QWidget *>())
                child->installEventFilter(&counter);
        }
        // Delivers what the build left in the event queue; without it the counter would be 0
        // whatever had been posted.
        QCoreApplication::processEvents();
        QCOMPARE(counter.requests, 0);

        surface.show();
        for (HmiWidget *widget : surface.widgets()) {
            QVERIFY(widget->isVisible());
            QVERIFY(widget->testAttribute(Qt::WA_WState_Polished));
        }
    }

    void anUnknownTypeLeavesOutItsSubtree()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        // "b" has an unknown type, so "c" goes with it, although a label alone could be built. Its
        // sibling "d" and the child "e" are not affected. The last node has no id: it is built and
        // listed, but cannot be looked up.
        surface.build(projectOf(arrayFromJson(R"([
            {"id": "a", "type": "Label", "children": [
                {"id": "b", "type": "NoSuchWidget", "children": [{"id": "c", "type": "Label"}]},
                {"id": "d", "type": "NumericDisplay", "children": [{"id": "e", "type": "Label"}]}]},
            {"id": "f", "type": "Label"},
            {"type": "Label"}])")),
                      true);
        const QList<HmiWidget *> widgets = surface.widgets();
        QCOMPARE(idsOf(widgets), (QStringList{"a", "d", "e", "f", ""}));
        QCOMPARE(surface.context()->registeredWidget("c"), nullptr);
        // Position 2 in the depth-first list a, d, e, f is "e".
        QCOMPARE(surface.context()->registeredWidget("e"), widgets.at(2));
        for (HmiWidget *widget : widgets)
            QCOMPARE(widget->context(), surface.context());
    }

    void tableDrivenWidgetsStartWithTheProjectTables()
    {
        RecordingFactory factory;
        Project project = projectOf(arrayFromJson(R"([
            {"id": "n", "type": "NumericDisplay", "properties": {"enumTable": "Mode"}},
            {"id": "l", "type": "Label"}])"));
        // A table is one text with a line for each entry, value before the equals sign and label
        // after it.
        project.enumTables = QJsonObject{{"Mode", "0=停止\n1=运行"}};
        RuntimeSurface surface;
        surface.build(project, true);
        RecordingWidget *numeric = factory.widget("n");
        QVERIFY(numeric);
        QCOMPARE(numeric->enumTables(), project.enumTables);
        // Its properties were applied once, the tables already there.
        QCOMPARE(numeric->applies, 1);
        // The label gets no tables even though the project has some: they go to the widget types
        // that work with them.
        QVERIFY(factory.widget("l")->enumTables().isEmpty());
    }

    void aWidgetDeletedWithItsContainerIsForgotten()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        surface.build(projectOf(arrayFromJson(R"([
            {"id": "t", "type": "TabWidget", "children": [{"id": "l", "type": "Label", "tabIndex": 1}]},
            {"id": "n", "type": "NumericDisplay"}])")),
                      true);
        QCOMPARE(surface.widgets().size(), 3);
        // The QPointer turns null when the widget is deleted, so it can show below that clear()
        // really deletes and does not merely forget.
        QPointer<RecordingWidget> numeric = factory.widget("n");
        // The label is a child of a page of "t" and dies with it. The surface has to drop both
        // from its list, or the later clear would touch deleted widgets.
        delete factory.widget("t");
        QCOMPARE(idsOf(surface.widgets()), QStringList{"n"});
        surface.clear();
        QVERIFY(numeric.isNull());
        QVERIFY(surface.widgets().isEmpty());
        QCOMPARE(surface.context()->registeredWidget("n"), nullptr);
    }

    void theBackgroundFollowsTheKitTheme()
    {
        LumoraQt::ThemeManager *themes = LumoraQt::ThemeManager::instance();
        // The theme manager is one object for the whole process, so the theme found here is put
        // back at the end for the tests that follow.
        const LumoraQt::Theme previous = themes->theme();
        RuntimeSurface surface;
        surface.build(projectOf({}, 50, 40), false);
        // The theme changes after the build, so the background has to be looked up when painting.
        // grab() renders the surface without showing it, and with no widgets the point (10, 10) is
        // bare background.
        themes->setTheme(LumoraQt::Theme::Dark);
        QCOMPARE(surface.grab().toImage().pixelColor(10, 10), QColor("#2B2B2B"));
        themes->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(surface.grab().toImage().pixelColor(10, 10), QColor("#FBFBFB"));
        themes->setTheme(previous);
    }

    // Without connection cards the resolver passes what it cannot check (no card to compare with),
    // so only the bindings that need a card show their problem.
    void aCheckBuildShowsTheRouteProblemsAndOpensNothing_data()
    {
        // "kept" is the number of bindings the context still holds after the build: 0 where the
        // route was refused, 1 where it was accepted.
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("kept");
        QTest::newRow("S7 without a card") << QJsonDocument::fromJson(R"({"parseMode": "S7",
            "s7": {"address": "DB1.DBD0", "dataType": "REAL", "period": 0}})").object()
                                           << QStringLiteral("请选择来源连接 · 请选择 S7 连接") << 0;
        QTest::newRow("key-value waits for any source") << QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}}
                                                        << QString() << 1;
    }
    void aCheckBuildShowsTheRouteProblemsAndOpensNothing()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(QString, problem);
        QFETCH(int, kept);
        RecordingFactory factory;
        RuntimeSurface surface;
        QSignalSpy active(surface.context(), &RuntimeContext::activeChanged);
        // The project does contain a TCP and an S7 card, but a check build gives the context
        // neither. That is why the S7 binding asks for a connection with "plc" present.
        surface.build(projectOf({widgetNode("tcp1", "TcpConfigCard"), widgetNode("plc", "S7ConfigCard"),
                                 boundNode("n1", "NumericDisplay", binding)}),
                      false);
        RecordingWidget *display = factory.widget("n1");
        QVERIFY(display);
        QCOMPARE(display->problem(), problem);
        QCOMPARE(display->statuses, QList<HmiWidget::BindingStatus>{HmiWidget::BindingStatus::Waiting});
        QCOMPARE(surface.context()->bindings().size(), kept);
        // Without a context the widget has nothing to send or read through, so a checked project
        // cannot act.
        QVERIFY(display->context() == nullptr);
        QVERIFY(!surface.context()->isActive());
        QVERIFY(surface.context()->connectionCards().isEmpty());
        QVERIFY(surface.context()->hub()->connectedLinks(DataRoute()).isEmpty());
        // Only the stop of the build's own clear.
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.first().first().toBool(), false);
    }

    void aClearFromInsideTheStopReturnsAtOnce()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        surface.build(projectOf({widgetNode("b1", "PushButton"), widgetNode("b2", "PushButton")}), true);
        // Created after the build, so the start of the run is not counted and the expected 1 is
        // the stop alone.
        QSignalSpy active(surface.context(), &RuntimeContext::activeChanged);
        // The inner call arrives halfway through the outer stop. If it ran its own course, it
        // would delete "b1" in the middle of its release and signal a second stop. It returns, and
        // the outer clear finishes the job, including "b2".
        factory.widget("b1")->onRelease = [&] { surface.clear(); };
        QPointer<RecordingWidget> second = factory.widget("b2");
        surface.clear();
        QCOMPARE(active.count(), 1);
        QVERIFY(second.isNull());
        QVERIFY(surface.widgets().isEmpty());
    }

    void aBuildFromInsideTheStopRunsOnceAfterIt()
    {
        RecordingFactory factory;
        RuntimeSurface surface;
        surface.build(projectOf({widgetNode("b1", "PushButton")}), true);
        QSignalSpy active(surface.context(), &RuntimeContext::activeChanged);
        const Project first = projectOf({widgetNode("x1", "Label")});
        const Project latest = projectOf({widgetNode("n1", "NumericDisplay"), widgetNode("n2", "NumericDisplay")});
        // Two builds are asked for during one stop. They cannot run there, so the request is kept
        // for later and the second replaces the first: "x1" is never created.
        factory.widget("b1")->onRelease = [&] {
            surface.build(first, true);
            surface.build(latest, true);
        };
        surface.clear();
        // clear() returns with an empty surface; the kept build waits for the event loop, which
        // QTRY_COMPARE runs.
        QVERIFY(surface.widgets().isEmpty());
        QCOMPARE(active.count(), 1);

        QTRY_COMPARE(idsOf(surface.widgets()), (QStringList{"n1", "n2"}));
        // Gives a wrongly queued second build time to show itself before the widgets are compared
        // again.
        QTest::qWait(50);
        QCOMPARE(idsOf(surface.widgets()), (QStringList{"n1", "n2"}));
        QCOMPARE(factory.widget("x1"), nullptr);
        // The queued build's own clear has nothing running to stop, then the run starts once.
        QCOMPARE(active.count(), 3);
        // The three signals are false from the clear, false from the queued build's own clear, and
        // true from the start.
        QCOMPARE(active.last().first().toBool(), true);
    }

    void destroyingARunningSurfaceStopsTheRun()
    {
        RecordingFactory factory;
        // Held by a pointer so that the test can destroy it at a chosen moment and look at the
        // counters afterwards.
        auto surface = std::make_unique<RuntimeSurface>();
        surface->build(projectOf({widgetNode("b1", "PushButton")}), true);
        QPointer<RecordingWidget> button = factory.widget("b1");
        int releases = 0;
        button->onRelease = [&] { ++releases; };
        // The context goes away with the surface, but the spy keeps what it recorded, so its count
        // can still be read after the reset.
        QSignalSpy active(surface->context(), &RuntimeContext::activeChanged);
        surface.reset();
        // Destruction takes the same way as a stop: the button is released once and the context
        // reports one change before the widgets are gone.
        QCOMPARE(releases, 1);
        QCOMPARE(active.count(), 1);
        QVERIFY(button.isNull());
    }

    void notificationsOfTheContextAreForwarded()
    {
        RuntimeSurface surface;
        QSignalSpy spy(&surface, &RuntimeSurface::notificationRequested);
        // Title, text, type and the number have to arrive at the surface's signal unchanged and in
        // this order.
        surface.context()->notify("t", "c", NotifyType::Warning, 2000);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first(), (QVariantList{"t", "c", QString(NotifyType::Warning), 2000}));
    }

    void thePlaceholderFactoryFollowsTheRegistry()
    {
        // No RecordingFactory exists in this test, so the call reaches the ordinary factory. An
        // unknown type gives null, which a caller has to expect.
        QCOMPARE(createHmiWidget("NoSuchWidget", {}, nullptr, {}), nullptr);
        // Created without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<HmiWidget> label(createHmiWidget("Label", QJsonObject{{"text", "abc"}}, nullptr, {}));
        QVERIFY(label);
        QCOMPARE(label->typeName(), QString("Label"));
        const WidgetMeta *meta = WidgetRegistry::instance().find(u"Label");
        QCOMPARE(label->size(), QSize(meta->width, meta->height));
        QCOMPARE(label->properties().value("text").toString(), QString("abc"));
        // The defaults are there beside the stored properties.
        const QJsonObject defaults = meta->defaultProperties();
        // Only the keys are compared, since a stored property such as "text" replaces the default
        // value.
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            QVERIFY2(label->properties().contains(it.key()), qPrintable(it.key()));
    }
};

TMSL_TEST_MAIN(TestRuntimeSurface)
#include "tst_runtime_surface.moc"
