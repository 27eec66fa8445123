// The property panel on a real design scene: storage keys and defaults, the life cycle of its
// forms, the safe retirement of an old form while popups, dialogs or its own slots still run, rows
// registered by key, and the problem label's height.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor_p.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/support/wheel_checks.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QCoreApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <climits>
#include <cmath>
#include <optional>

using namespace tmsl;

namespace {

// A scene, a project and the panel, with items placed as the palette would place them.
struct PanelFixture {
    // Members are destroyed in reverse order, so the panel goes first, while the scene and the
    // project it may point to still exist.
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    PanelFixture()
    {
        // The project is not handed over here. A test that needs one calls setProject itself;
        // without it the panel has no project to show once no item is selected.
        editor.scene = &scene;
        editor.resize(360, 520);
    }

    // Starts from the properties of a new widget and lets the overrides replace equal keys.
    // Without an id the item gets its type in lower case and a 1, so "PushButton" becomes
    // "pushbutton1". Two items of one type therefore need explicit ids to be told apart. The scene
    // owns the item, but a test may delete it, which also takes it out of the scene.
    CanvasItem *place(const QString &type, const QJsonObject &overrides = {}, const QString &id = {})
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        Q_ASSERT(meta);
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, id.isEmpty() ? type.toLower() + QStringLiteral("1") : id,
                                    QDir::currentPath());
        scene.addItem(item);
        return item;
    }
};

// A bare definition for asking the panel about one key. It carries just the key and the fallback
// value, not the catalog entry of a real property.
PropDef propNamed(const QString &key, const QJsonValue &defaultValue = {})
{
    PropDef def;
    def.key = key;
    def.defaultValue = defaultValue;
    return def;
}

} // namespace

// The tests read the panel's inner state. The current form is in content. The rows map holds each
// row by key, with the label widget first and the field second. Old forms that may not be deleted
// yet wait in retiredWidgets.
class TestPropertyEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is shared by the whole process and one test below switches it to dark, so light is
    // set again before each test function and data row.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // Scrolling the panel over "字号" leaves the size as it was; a click into the box lets the
    // wheel change it.
    void theWheelChangesARowOnlyWithFocus()
    {
        PanelFixture panel;
        panel.editor.setProject(&panel.project);
        // Lower than the form, so that the panel has something to scroll.
        panel.editor.resize(360, 300);
        panel.editor.show();
        // A widget gets the keyboard focus only in the active window, and the check depends on the
        // box gaining it by a click.
        QApplication::setActiveWindow(&panel.editor);
        QVERIFY(QTest::qWaitForWindowActive(&panel.editor));
        CanvasItem *led = panel.place(QStringLiteral("LEDIndicator"));
        panel.editor.showItem(led);
        // Lets the new form be laid out, since scrolling to a row needs its final position.
        QCoreApplication::processEvents();
        auto *fontSize = qobject_cast<QAbstractSpinBox *>(panel.editor.rows.value(QStringLiteral("fontSize")).second);
        QVERIFY(fontSize);
        panel.editor.ensureWidgetVisible(fontSize);
        QCoreApplication::processEvents();
        // The box must lie in an area that can scroll; otherwise a wheel turn that the box ignores
        // would have nothing else to move and the check would prove little.
        QVERIFY(test::scrollingAreaAround(fontSize));
        const QString problem = test::wheelNeedsFocusProblem(fontSize);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A change that hides or rebuilds rows keeps the form where it was: the row the user acted on
    // and every row above it stay at their place in the panel, so the next click lands on the row
    // the user sees there. Scrolled to the end, the rows gone below would clamp the scroll.
    void aChangedFormKeepsTheActedRowInPlace_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<int>("value");
        // Choosing bit 3 in place of -1 hides rows of the same form. The binding names the card
        // "mb1", which the test places before it shows the widget.
        QTest::newRow("LED bit, rows hidden") << QStringLiteral("LEDIndicator")
                                             << QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb1"}, {"mbBit", -1}}
                                             << QStringLiteral("binding.mbBit") << 3;
        // A new curve count replaces the whole form, so the row has to be found again by its key
        // and stay in place although its widget is another one.
        QTest::newRow("curve count, form rebuilt") << QStringLiteral("RealtimeChart") << QJsonObject()
                                                   << QStringLiteral("curveCount") << 3;
    }
    void aChangedFormKeepsTheActedRowInPlace()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, binding);
        QFETCH(QString, rowKey);
        QFETCH(int, value);
        PanelFixture panel;
        panel.editor.setProject(&panel.project);
        panel.editor.resize(360, 400);
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.place(QStringLiteral("SerialConfigCard"), {{"defaultParser", "modbus"}}, QStringLiteral("mb1"));
        CanvasItem *widget = panel.place(type);
        widget->binding = binding;
        panel.editor.showItem(widget);
        QCoreApplication::processEvents();
        auto *box = qobject_cast<QSpinBox *>(panel.editor.rows.value(rowKey).second);
        QVERIFY(box);
        QScrollBar *bar = panel.editor.verticalScrollBar();
        // Gives the top of a row as seen in the panel. Rows scrolled out above have negative
        // positions, so INT_MIN and not -1 marks a row that is missing or hidden. The field is
        // looked up at each call because a rebuild replaces it.
        const auto viewportTop = [&panel](const QString &key) {
            const QWidget *field = panel.editor.rows.value(key).second;
            return field && field->isVisible() ? field->mapTo(panel.editor.viewport(), QPoint(0, 0)).y() : INT_MIN;
        };
        // The panel as tall as the form from just above the row to its end, scrolled to the end.
        QTRY_VERIFY(bar->maximum() > 0);
        // Measured in the form and not in the viewport, so the scroll position has no part in it.
        // With a form 1000 high and the row at 700, the panel becomes 360 high, scrolls by 640 at
        // the end, and the row sits 60 below its top edge.
        const int inForm = box->mapTo(panel.editor.widget(), QPoint(0, 0)).y();
        panel.editor.resize(360, panel.editor.widget()->height() - inForm + 60);
        // The resize lays the form out again, so the scroll range is awaited before its end is
        // used.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const int top = viewportTop(rowKey);
        QVERIFY(top >= 0 && top < panel.editor.viewport()->height());
        const int scroll = bar->value();
        QVERIFY(scroll > 0);
        // Remembers where the visible rows above the acted one are, including those scrolled out
        // of sight, whose positions are negative.
        QMap<QString, int> above;
        for (auto it = panel.editor.rows.cbegin(); it != panel.editor.rows.cend(); ++it) {
            const int rowTop = viewportTop(it.key());
            if (rowTop != INT_MIN && rowTop < top)
                above.insert(it.key(), rowTop);
        }
        // Without a row above, the last loop of the test would check nothing.
        QVERIFY(!above.isEmpty());

        // setValue emits valueChanged, so the panel commits the value as it would for a user's
        // change.
        box->setValue(value);
        // A rebuild is queued and can post layout work of its own, so a single pass may end too
        // early.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        // The scroll value alone would not do: a row above that changed its height would move the
        // acted row while the value stayed. So the positions are compared as well.
        QCOMPARE(bar->value(), scroll);
        QCOMPARE(viewportTop(rowKey), top);
        for (auto it = above.cbegin(); it != above.cend(); ++it)
            QCOMPARE(viewportTop(it.key()), it.value());
    }

    void storageKeysFollowTheEditedCurveAndPage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("realtime chart curve 2") << QStringLiteral("RealtimeChart")
                                                << QJsonObject{{"curveCount", 4}, {"currentCurve", 2}} << 0
                                                << QStringLiteral("curveName") << QStringLiteral("_curve_2_name");
        // Two curves have the indices 0 and 1, so a stored 7 is read as 1 and the key names the
        // last curve.
        QTest::newRow("curve index clamped to the curves")
            << QStringLiteral("RealtimeChart") << QJsonObject{{"curveCount", 2}, {"currentCurve", 7}} << 0
            << QStringLiteral("curveRegIndex") << QStringLiteral("_curve_1_regIndex");
        // With the state word as source the timing chart has no separate channels to bind, so the
        // row key is used as it stands. The next row shows the same chart with one set of keys per
        // channel.
        QTest::newRow("timing chart by state word keeps the key")
            << QStringLiteral("DigitalTimingChart") << QJsonObject{{"timingSource", QStringLiteral("状态字")}} << 0
            << QStringLiteral("curveName") << QStringLiteral("curveName");
        QTest::newRow("timing chart per channel")
            << QStringLiteral("DigitalTimingChart")
            << QJsonObject{{"timingSource", QStringLiteral("逐路绑定")}, {"curveCount", 3}, {"currentCurve", 1}} << 0
            << QStringLiteral("curveKey") << QStringLiteral("_curve_1_key");
        QTest::newRow("not a curve key") << QStringLiteral("RealtimeChart") << QJsonObject{{"currentCurve", 0}} << 0
                                         << QStringLiteral("title") << QStringLiteral("title");
        // The page being edited is part of the key, so each tab page stores a layout of its own.
        QTest::newRow("tab layout of page 1") << QStringLiteral("TabWidget")
                                              << QJsonObject{{"tabNames", QStringLiteral("A\nB")}} << 1
                                              << QStringLiteral("tabLayout") << QStringLiteral("_tabLayout_1");
    }
    void storageKeysFollowTheEditedCurveAndPage()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(int, page);
        QFETCH(QString, key);
        PanelFixture fixture;
        // With no item shown there is no curve or page to apply, and the key comes back unchanged.
        QCOMPARE(fixture.editor.storageKey(key), key);
        CanvasItem *item = fixture.place(type, properties);
        if (page > 0)
            item->setEditorPage(page);
        fixture.editor.showItem(item);
        QTEST(fixture.editor.storageKey(key), "stored");
    }

    void itemValuesFallBackToTheirDefaults_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");
        const QString card = QStringLiteral("CanConfigCard");
        // This default follows the transport chosen on the card: 10 for GB/T 27930, 0 for ISO-TP
        // and 50 for J1939. It takes precedence over the default in the property definition.
        QTest::newRow("GB/T 27930 interval") << card << QJsonObject{{"canTransport", QStringLiteral("GB/T 27930")}}
                                             << QStringLiteral("canTpIntervalMs") << QJsonValue(10);
        QTest::newRow("ISO-TP interval") << card << QJsonObject{{"canTransport", QStringLiteral("ISO-TP")}}
                                         << QStringLiteral("canTpIntervalMs") << QJsonValue(0);
        QTest::newRow("J1939 interval") << card << QJsonObject{{"canTransport", QStringLiteral("J1939")}}
                                        << QStringLiteral("canTpIntervalMs") << QJsonValue(50);
        // A stored null does not count as a value, so the result is 10 as if the key were missing.
        QTest::newRow("explicit null counts as unset")
            << card << QJsonObject{{"canTransport", QStringLiteral("GB/T 27930")}, {"canTpIntervalMs", QJsonValue()}}
            << QStringLiteral("canTpIntervalMs") << QJsonValue(10);
        QTest::newRow("stored interval wins")
            << card << QJsonObject{{"canTransport", QStringLiteral("ISO-TP")}, {"canTpIntervalMs", 25}}
            << QStringLiteral("canTpIntervalMs") << QJsonValue(25);
        QTest::newRow("unnamed curve shows its display name")
            << QStringLiteral("RealtimeChart") << QJsonObject{{"curveCount", 3}, {"currentCurve", 2}}
            << QStringLiteral("curveName") << QJsonValue(QStringLiteral("曲线3"));
    }
    void itemValuesFallBackToTheirDefaults()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QString, key);
        PanelFixture fixture;
        // Placed with its plain defaults first. The properties are then written straight into the
        // item, so they reach the panel exactly as the data row states them.
        CanvasItem *item = fixture.place(type);
        for (auto it = properties.begin(); it != properties.end(); ++it)
            item->properties.insert(it.key(), it.value());
        // A new item may already store a curve name or an interval, and a stored value would hide
        // the fallback under test. The interval is kept if the data row sets it, even to null.
        item->properties.remove(QStringLiteral("_curve_2_name"));
        if (!properties.contains(QStringLiteral("canTpIntervalMs")))
            item->properties.remove(QStringLiteral("canTpIntervalMs"));
        fixture.editor.showItem(item);
        // The definition's default of -1 is expected by none of the rows, so a result taken from
        // it cannot pass.
        QTEST(fixture.editor.itemValue(propNamed(key, QJsonValue(-1))), "expected");
    }

    void showingTheShownItemKeepsTheForm()
    {
        PanelFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("PushButton"));
        fixture.editor.showItem(item);
        // A QPointer becomes null when the form is deleted, so comparing with it later never
        // touches a dead widget.
        QPointer<QWidget> content = fixture.editor.content;
        fixture.editor.showItem(item);
        QCOMPARE(fixture.editor.content, content.data());
        // Setting the project while an item is shown leaves the item's form alone. The project's
        // rows, such as "parser", appear once the item is let go.
        fixture.editor.setProject(&fixture.project);
        QCOMPARE(fixture.editor.content, content.data());
        QVERIFY(fixture.editor.rows.contains(QStringLiteral("text")));
        fixture.editor.showItem(nullptr);
        QVERIFY(fixture.editor.content != content.data());
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("text")));
        QVERIFY(fixture.editor.rows.contains(QStringLiteral("parser")));
        QPointer<QWidget> projectForm = fixture.editor.content;
        // Unlike an item that is already shown, asking for no item again does build a new project
        // form.
        fixture.editor.showItem(nullptr);
        QVERIFY(fixture.editor.content != projectForm.data());
    }

    void deletingTheShownItemShowsTheProjectFormAfterTheEvent()
    {
        PanelFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("Label"));
        fixture.editor.showItem(item);
        QPointer<QWidget> itemForm = fixture.editor.content;
        delete item;
        // The panel's pointer to the item is cleared at once, but the form stays until the event
        // loop runs, because the deletion may come from the middle of other work.
        QVERIFY(!fixture.editor.item);
        QCOMPARE(fixture.editor.content, itemForm.data());
        QTRY_VERIFY(fixture.editor.content != itemForm.data());
        // No project was set in this test, so the form that follows has no rows.
        QVERIFY(fixture.editor.rows.isEmpty());
        QTRY_VERIFY(!itemForm);
    }

    void aChangedEditorPageRebuildsForThatPage()
    {
        PanelFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", QStringLiteral("A\nB")}});
        fixture.editor.showItem(tabs);
        QPointer<QWidget> form = fixture.editor.content;
        // The item reports its new page and the panel answers with a queued rebuild, hence the
        // wait. The new form then stores the layout under the key of page 1.
        tabs->setEditorPage(1);
        QTRY_VERIFY(fixture.editor.content != form.data());
        QCOMPARE(fixture.editor.storageKey(QStringLiteral("tabLayout")), QStringLiteral("_tabLayout_1"));
    }

    void aRebuildTheEventLoopDeliversDeletesTheOldFormAtOnce_data()
    {
        QTest::addColumn<bool>("inScope");
        // The two rows differ in whether the old form's code could still be running. If not, the
        // form may go directly; within a scope it has to be kept.
        QTest::newRow("nothing open") << false;
        QTest::newRow("within an open scope") << true;
    }

    void aRebuildTheEventLoopDeliversDeletesTheOldFormAtOnce()
    {
        QFETCH(bool, inScope);
        PanelFixture fixture;
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", QStringLiteral("A\nB")}});
        fixture.editor.showItem(tabs);
        QPointer<QWidget> form = fixture.editor.content;
        // Optional so that the data row decides whether a scope is opened, and so that the test
        // can end it by reset() before the fixture goes.
        std::optional<PropertyEditor::InteractionScope> scope;
        if (inScope)
            scope.emplace(&fixture.editor);
        tabs->setEditorPage(1);
        // Changing the page does not touch the form within the call itself.
        QCOMPARE(fixture.editor.content, form.data());
        // Only the queued rebuild runs: no later turn of the event loop deletes anything.
        QCoreApplication::sendPostedEvents(&fixture.editor, QEvent::MetaCall);
        QVERIFY(fixture.editor.content != form.data());
        QCOMPARE(bool(form), inScope);
        QCOMPARE(fixture.editor.retiredWidgets.size(), inScope ? 1 : 0);
        // The mark that a form is being thrown away must not outlast the rebuild, whichever way
        // the old form went.
        QVERIFY(!fixture.editor.discardingForm);
        // Ending the scope releases the parked form, which then goes in a later turn of the event
        // loop.
        scope.reset();
        QTRY_VERIFY(!form);
    }

    void refreshKeepsTheScrollPositionButNotAnOrdinaryRowsFocus()
    {
        PanelFixture fixture;
        // So low that the form can scroll by more than the 100 pixels used below.
        fixture.editor.resize(360, 120);
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        CanvasItem *chart = fixture.place(QStringLiteral("RealtimeChart"));
        fixture.editor.showItem(chart);
        QScrollBar *bar = fixture.editor.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(100);
        auto *title = qobject_cast<QLineEdit *>(fixture.editor.rows.value(QStringLiteral("title")).second);
        QVERIFY(title);
        title->setFocus();
        // Builds the form anew. The scroll position has to be carried over, and the line edit
        // fetched above is no longer the one in the form.
        fixture.editor.refreshForm();
        QCOMPARE(bar->value(), 100);
        auto *newTitle = qobject_cast<QLineEdit *>(fixture.editor.rows.value(QStringLiteral("title")).second);
        // Another widget proves that the form was really replaced; a form that was kept would hold
        // its scroll position without any effort.
        QVERIFY(newTitle && newTitle != title);
        QVERIFY(!newTitle->hasFocus());
        // Nor does the focus move on to another field of the new form, where typing would replace
        // its value.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(!focus || !fixture.editor.isAncestorOf(focus), focus ? focus->metaObject()->className() : "");
    }

    void anOpenPopupOfTheOldFormDelaysItsDeletion()
    {
        PanelFixture fixture;
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        fixture.editor.showItem(fixture.place(QStringLiteral("ComboBox")));
        LumoraQt::ComboBox *combo = fixture.editor.content->findChild<LumoraQt::ComboBox *>();
        QVERIFY(combo);
        // The popup was opened from a field of the form, so deleting the form now would pull the
        // field away from under its open menu.
        combo->showComboMenu();
        QTRY_VERIFY(QApplication::activePopupWidget());
        QPointer<QWidget> old = fixture.editor.content;
        fixture.editor.rebuild();
        QVERIFY(old);
        // The old form leaves the screen at once even though its deletion has to wait.
        QVERIFY(old->isHidden());
        // A pending flush means that deleting the retired forms has been scheduled. While the
        // popup is open the flush may run but must leave the form alive.
        QVERIFY(fixture.editor.retireFlushPending);
        // Long enough for several turns of the event loop, so the old form survives because of the
        // popup and not because nothing has run yet.
        QTest::qWait(60);
        QVERIFY(old);
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!old);
        QVERIFY(fixture.editor.retiredWidgets.isEmpty());
        QVERIFY(!fixture.editor.retireFlushPending);
    }

    // Scopes nest and are counted. Two rebuilds inside the inner one retire two forms, and the end
    // of the inner scope must release neither, since the outer one still stands for running code.
    void anOpenScopeParksTheOldFormUntilItEnds()
    {
        PanelFixture fixture;
        fixture.editor.showItem(fixture.place(QStringLiteral("PushButton")));
        QPointer<QWidget> first = fixture.editor.content;
        QPointer<QWidget> second;
        {
            const PropertyEditor::InteractionScope outer(&fixture.editor);
            {
                const PropertyEditor::InteractionScope inner(&fixture.editor);
                fixture.editor.rebuild();
                second = fixture.editor.content;
                fixture.editor.rebuild();
            }
            QCOMPARE(fixture.editor.retiredWidgets.size(), 2);
            // No flush is scheduled while the depth is above zero, so handling events cannot
            // delete the parked forms.
            QVERIFY(!fixture.editor.retireFlushPending);
            QCoreApplication::processEvents();
            QVERIFY(first && second);
            // A parked form is hidden and taken out of the layout, so it neither shows nor takes
            // up room beside its successor.
            QVERIFY(first->isHidden() && fixture.editor.holderLayout->indexOf(first) < 0);
        }
        QCOMPARE(fixture.editor.interactionDepth, 0);
        // The end of the last scope schedules the deletion and does not carry it out, so the code
        // that held the scope can still return through the old form.
        QVERIFY(fixture.editor.retireFlushPending);
        QTRY_VERIFY(!first && !second);
    }

    void anotherProjectGetsItsFormOnceAndTheOldFormGoesAtOnce_data()
    {
        QTest::addColumn<bool>("itemShown");
        QTest::addColumn<bool>("itemDeletedFirst");
        QTest::addColumn<bool>("inScope");
        QTest::newRow("from the project form") << false << false << false;
        QTest::newRow("from an item form") << true << false << false;
        // Deleting the shown item queues a form change of its own, which must not replace the new
        // project's form later.
        QTest::newRow("after the shown item was deleted") << true << true << false;
        QTest::newRow("within an open scope") << true << false << true;
    }

    void anotherProjectGetsItsFormOnceAndTheOldFormGoesAtOnce()
    {
        QFETCH(bool, itemShown);
        QFETCH(bool, itemDeletedFirst);
        QFETCH(bool, inScope);
        // Declared before the fixture so that it outlives the panel that shows it.
        Project opened;
        opened.appName = QStringLiteral("Opened");
        opened.gridSize = 25;
        PanelFixture fixture;
        fixture.editor.setProject(&fixture.project);
        QPointer<CanvasItem> item;
        if (itemShown) {
            // Held by a QPointer because one data row deletes the item early; the delete at the
            // end then receives null and does nothing.
            item = fixture.place(QStringLiteral("PushButton"));
            fixture.editor.showItem(item);
        }
        QPointer<QWidget> old = fixture.editor.content;
        // As a load deletes the old items before it shows the new project.
        if (itemDeletedFirst)
            delete item.data();
        {
            std::optional<PropertyEditor::InteractionScope> scope;
            if (inScope)
                scope.emplace(&fixture.editor);
            // The new form is ready when this returns. Outside a scope the old form is already
            // deleted at that point, without a turn of the event loop.
            fixture.editor.replaceProject(&opened);
            // While a scope is open the old form's own code may still run: it is parked instead.
            QCOMPARE(bool(old), inScope);
            QCOMPARE(fixture.editor.retiredWidgets.size(), inScope ? 1 : 0);
        }
        QVERIFY(!fixture.editor.item);
        QVERIFY(fixture.editor.showsCurrentProjectForm());
        auto *name = fixture.editor.content->findChild<QLineEdit *>(QStringLiteral("projectAppName"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Opened"));
        auto *grid = fixture.editor.content->findChild<QSpinBox *>(QStringLiteral("project_gridSize"));
        QVERIFY(grid);
        // The name and the grid size come from the opened project, so the form was built from it
        // and not from the one set before.
        QCOMPARE(grid->value(), 25);
        QTRY_VERIFY(!old);
        // The item let go, or gone before, no longer rebuilds the form.
        const QPointer<QWidget> form = fixture.editor.content;
        // Events are handled afterwards so that a rebuild queued by this deletion, or by the
        // earlier one, would show up as another form.
        delete item.data();
        QCoreApplication::processEvents();
        QCOMPARE(fixture.editor.content, form.data());
    }

    // The rebuild happens while the old line edit is still emitting textChanged. Deleting it on
    // the spot would return into a destroyed object, so the old form may go only after the key
    // press has been handled.
    void aRebuildFromASlotOfTheOldFormRunsClean()
    {
        PanelFixture fixture;
        fixture.editor.show();
        fixture.editor.showItem(fixture.place(QStringLiteral("PushButton")));
        auto *text = qobject_cast<QLineEdit *>(fixture.editor.rows.value(QStringLiteral("text")).second);
        QVERIFY(text);
        QPointer<QWidget> old = fixture.editor.content;
        connect(text, &QLineEdit::textChanged, &fixture.editor, [&fixture] { fixture.editor.rebuild(); });
        QTest::keyClick(text, Qt::Key_A);
        // The new form is in place at once; the old one follows when the event loop gets to it.
        QVERIFY(fixture.editor.content != old.data());
        QTRY_VERIFY(!old);
        // The rebuild left the cursor at the start of the old text.
        QVERIFY(fixture.editor.item->properties.value(QStringLiteral("text")).toString().startsWith(u'a'));
    }

    // Rows that the visibility pass of a new form hid are polished only when a later pass shows
    // them; they look then as a full restyle of the form makes them, in the theme of that moment.
    void rowsShownAfterTheBuildLookFullyStyled_data()
    {
        QTest::addColumn<bool>("themeChanged");
        QTest::newRow("same theme") << false;
        QTest::newRow("theme changed while hidden") << true;
    }

    void rowsShownAfterTheBuildLookFullyStyled()
    {
        QFETCH(bool, themeChanged);
        PanelFixture fixture;
        fixture.editor.resize(360, 1400);
        fixture.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"));
        fixture.editor.showItem(button);
        // Gives the first showing time to finish, so that rows which are polished at all have been
        // polished before the checks below.
        QTest::qWait(50);
        QWidget *slave = fixture.editor.rows.value(QStringLiteral("mbSlave")).second;
        QVERIFY(slave);
        // These checks secure the starting point: the row must be hidden and not yet polished, or
        // the test would say nothing about late polishing.
        QVERIFY(slave->isHidden());
        QVERIFY(!slave->testAttribute(Qt::WA_WState_Polished));
        if (themeChanged)
            LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        fixture.editor.commitProperty(QStringLiteral("commandMode"), QStringLiteral("Modbus"), QString());
        // The same widget as before, so the commit made the row visible without building a new
        // form. A rebuilt row would have been polished afresh anyway.
        QCOMPARE(fixture.editor.rows.value(QStringLiteral("mbSlave")).second, slave);
        QVERIFY(slave->isVisible());
        // The switches' knobs slide into place.
        QTest::qWait(400);
        // Taken before the full restyle, which changes the widgets themselves. The two pictures
        // must match pixel for pixel.
        const QImage shown = LumoraQt::test::renderWidget(fixture.editor.content);
        QCOMPARE(LumoraQt::test::renderFullyRepolished(fixture.editor.content), shown);
    }

    // Filling the fields makes them emit change signals, and none of these may be taken for an
    // edit. The test builds the form of each widget type in the catalog and compares the item's
    // properties before and after.
    void buildingAFormCommitsNothing()
    {
        PanelFixture fixture;
        fixture.project.logic = QJsonObject{
            {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 1}},
                                  QJsonObject{{"name", "run"}, {"initialValue", true}}}}};
        fixture.editor.setProject(&fixture.project);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        QSet<int> kinds;
        for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
            // The type is part of the id, so the items placed one after another stay distinct.
            CanvasItem *item = fixture.place(meta.type, {}, meta.type + QStringLiteral("_probe"));
            const QJsonObject before = item->properties;
            fixture.editor.showItem(item);
            QVERIFY2(item->properties == before, qPrintable(meta.type));
            for (const PropDef &def : meta.props)
                kinds.insert(int(def.kind));
        }
        QCOMPARE(modified.count(), 0);
        // Makes sure the loop met each property kind from 0 to 8, so no kind of row escapes the
        // check because no widget uses it.
        for (int kind = 0; kind <= 8; ++kind)
            QVERIFY2(kinds.contains(kind), qPrintable(QString::number(kind)));
        // The same rows do commit once the user changes them.
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {}, QStringLiteral("start"));
        fixture.editor.showItem(button);
        auto *text = qobject_cast<QLineEdit *>(fixture.editor.rows.value(QStringLiteral("text")).second);
        text->setText(QStringLiteral("Go"));
        QCOMPARE(button->properties.value(QStringLiteral("text")).toString(), QStringLiteral("Go"));
        QCOMPARE(modified.count(), 1);
        // The signal names the change as "property", the item's id, the key and a last part that
        // is empty here: "property:start:text:".
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:start:text:"));
    }

    void geometryRefreshWritesTheBoxesWithoutCommitting()
    {
        PanelFixture fixture;
        CanvasItem *item = fixture.place(QStringLiteral("PushButton"));
        // Halves show how positions are rounded: away from zero, so 10.5 is shown as 11 and -3.5
        // as -4.
        item->setPos(10.5, -3.5);
        fixture.editor.showItem(item);
        // The item form builds the boxes; the panel only fills them.
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("geometry"));
        // The test puts in boxes of its own, so it can watch them being written without relying on
        // how the item form connects its boxes.
        LumoraQt::SpinBox *boxes[4];
        for (auto &box : boxes) {
            box = new LumoraQt::SpinBox(fixture.editor.content);
            // A spin box goes only up to 99 by default and takes no negative numbers, so without
            // this range the values would be clamped.
            box->setRange(-10000, 10000);
            layout->addRow(box);
        }
        fixture.editor.xBox = boxes[0];
        fixture.editor.yBox = boxes[1];
        fixture.editor.widthBox = boxes[2];
        fixture.editor.heightBox = boxes[3];
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        bool sawRebuilding = false;
        // Looks at the flag from within the change signal, since it is set only while the boxes
        // are being written. Handlers can thus tell these values from a user's input.
        connect(boxes[0], &QSpinBox::valueChanged, this, [&] { sawRebuilding = fixture.editor.rebuilding; });
        fixture.editor.refreshGeometry();
        QVERIFY(sawRebuilding);
        QVERIFY(!fixture.editor.rebuilding);
        QCOMPARE(boxes[0]->value(), 11);
        QCOMPARE(boxes[1]->value(), -4);
        QCOMPARE(boxes[2]->value(), qRound(item->itemSize.width()));
        // The box holds whole numbers, so the limit is rounded up; rounded down, it would allow a
        // width below the item's minimum.
        QCOMPARE(boxes[2]->minimum(), int(std::ceil(item->minimumWidth())));
        QCOMPARE(modified.count(), 0);
    }

    void anEndpointRowBringsItsProblemAndConfigureRows()
    {
        PanelFixture fixture;
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("来源"));
        auto *field = new LumoraQt::LineEdit(fixture.editor.content);
        // One call registers three rows for a key ending in "Endpoint": the field itself, a
        // problem label and a button to configure the connection, under the same key with
        // "Problem" and "Configure" added.
        fixture.editor.addRow(layout, QStringLiteral("sourceEndpoint"), QStringLiteral("子通道"), field);
        QCOMPARE(fixture.editor.rows.value(QStringLiteral("sourceEndpoint")).second, field);
        auto *problem =
            qobject_cast<ProblemLabel *>(fixture.editor.rows.value(QStringLiteral("sourceEndpointProblem")).second);
        QVERIFY(problem);
        QVERIFY(problem->text().isEmpty());
        QWidget *configure = fixture.editor.rows.value(QStringLiteral("sourceEndpointConfigure")).second;
        QVERIFY(dynamic_cast<LumoraQt::TransparentPushButton *>(configure));
        QCOMPARE(configure->objectName(), QStringLiteral("configureModbusConnection"));
        QVERIFY(configure->isHidden());
        // A new section already has one row, and the field, the problem label and the button make
        // it 4.
        QCOMPARE(layout->rowCount(), 4);
        QCOMPARE(field->accessibleName(), QStringLiteral("子通道"));
        // Case matters: only keys ending in "Endpoint" get the companions.
        fixture.editor.addRow(layout, QStringLiteral("mqttendpoint"), QStringLiteral("主题"),
                              new LumoraQt::LineEdit(fixture.editor.content));
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("mqttendpointProblem")));
    }

    void aHelpTopicPutsAButtonBesideTheLabel()
    {
        PanelFixture fixture;
        fixture.editor.show();
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("绑定"));
        auto *field = new LumoraQt::LineEdit(fixture.editor.content);
        // A known topic changes what the map holds as the row's label: not the text label itself
        // but a widget that contains the help button too, so hiding the row hides both.
        fixture.editor.addRow(layout, QStringLiteral("bindKey"), QStringLiteral("键"), field,
                              QStringLiteral("data.binding"));
        auto *help = fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("propertyHelp_bindKey"));
        QVERIFY(help);
        QCOMPARE(fixture.editor.helpButtons.value(QStringLiteral("bindKey")), help);
        QWidget *labelWidget = fixture.editor.rows.value(QStringLiteral("bindKey")).first;
        QVERIFY(labelWidget->isAncestorOf(help));
        auto *plain = new LumoraQt::LineEdit(fixture.editor.content);
        // A topic the help does not know is ignored: the row gets a plain label, and no button
        // that would lead nowhere.
        fixture.editor.addRow(layout, QStringLiteral("plain"), QStringLiteral("说明"), plain,
                              QStringLiteral("no.such.topic"));
        QVERIFY(!fixture.editor.helpButtons.contains(QStringLiteral("plain")));
        QVERIFY(qobject_cast<QLabel *>(fixture.editor.rows.value(QStringLiteral("plain")).first));

        fixture.editor.setRowVisible(QStringLiteral("bindKey"), false);
        QVERIFY(labelWidget->isHidden());
        // Asked by isVisible() because the button is hidden through its parent, which leaves its
        // own hidden flag as it was.
        QVERIFY(!help->isVisible());
        QVERIFY(field->isHidden());
        // A key without a row is passed over, so callers may name rows that the current form
        // lacks.
        fixture.editor.setRowVisible(QStringLiteral("no such row"), false);
        fixture.editor.setRowVisible(QStringLiteral("bindKey"), true);
        QVERIFY(!labelWidget->isHidden() && !field->isHidden());
    }

    void aRowLabelLeadsToTheFirstFocusableChild()
    {
        PanelFixture fixture;
        QFormLayout *layout = fixture.editor.addSection(QStringLiteral("行"));
        // A plain container does not take the focus itself, so the label's buddy and the
        // accessible name go to the line edit inside it. Otherwise neither the keyboard nor a
        // screen reader would get from the label to the input.
        auto *container = new QWidget(fixture.editor.content);
        auto *inner = new LumoraQt::LineEdit(container);
        fixture.editor.addRow(layout, QStringLiteral("wrapped"), QStringLiteral("路径"), container);
        auto *label = qobject_cast<QLabel *>(fixture.editor.rows.value(QStringLiteral("wrapped")).first);
        QVERIFY(label);
        QCOMPARE(label->buddy(), inner);
        QCOMPARE(inner->accessibleName(), QStringLiteral("路径"));
        QVERIFY(label->wordWrap());
    }

    void aProblemLabelFitsItsLines()
    {
        QWidget host;
        host.resize(500, 300);
        ProblemLabel *label = newProblemLabel(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        label->resize(200, 10);
        // The margins above and below add 3 + 5 = 8 to the height of the text, which is the 8 in
        // the checks further down.
        label->setContentsMargins(0, 3, 0, 5);
        label->setText(QString());
        // An empty text leaves the height alone, so the label stays at the 10 it was given.
        label->fitHeight();
        QCOMPARE(label->height(), 10);
        label->setText(QStringLiteral("第一行\n第二行"));
        label->fitHeight();
        const int line = label->fontMetrics().lineSpacing();
        const QRect two = label->fontMetrics().boundingRect(QRect(0, 0, 200, 1000), Qt::TextWordWrap,
                                                            label->text());
        QCOMPARE(label->height(), two.height() + 8);
        // An upper bound below three lines, so the label leaves no empty line under the two.
        QVERIFY(label->height() < 3 * line + 8);
        // A long text wraps to more lines when the label narrows.
        label->setText(QStringLiteral("当前连接或模式不支持子通道。清空此项，或重新选择连接。"));
        // Lifts any limits on the width, so that the two resizes below really take effect.
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        label->resize(400, label->height());
        const int wide = label->height();
        // fitHeight is not called here: the label refits itself when it is resized, and at 80 wide
        // the same text needs more lines than at 400.
        label->resize(80, wide);
        QVERIFY(label->height() > wide);
    }

    void problemLabelsUseTheErrorColours()
    {
        QWidget host;
        ProblemLabel *label = newProblemLabel(&host);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->lightColor(), QColor(0xC4, 0x2B, 0x1C));
        QCOMPARE(label->darkColor(), QColor(0xFF, 0x99, 0xA4));
    }

    void replyFieldsAreInFormOrder()
    {
        // Lists are compared in order, so moving a field fails here just as leaving one out does.
        QCOMPARE(PropertyEditor::replyFields,
                 (QStringList{"waitForReply", "replyTimeoutMs", "replyCanId", "replySuccess", "replyFailure",
                              "replySuccessText", "replyFailureText"}));
    }

    void theStartingPanelIsAnEmptyFrameLessForm()
    {
        PropertyEditor editor;
        QVERIFY(editor.content);
        QCOMPARE(editor.content->parentWidget(), editor.widget());
        QCOMPARE(editor.frameShape(), QFrame::NoFrame);
        QCOMPARE(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(editor.widgetResizable());
        QCOMPARE(editor.contentLayout->contentsMargins(), QMargins(4, 8, 8, 8));
        QCOMPARE(editor.contentLayout->spacing(), 8);
        // The one entry is the spacer, so a panel that has shown nothing yet already has a
        // complete, if empty, form.
        QCOMPARE(editor.contentLayout->count(), 1);
        QVERIFY(editor.contentLayout->itemAt(0)->spacerItem());
        QFormLayout *section = editor.addSection(QStringLiteral("常规"));
        QCOMPARE(section->contentsMargins(), QMargins(12, 10, 12, 10));
        QCOMPARE(section->horizontalSpacing(), 10);
        QCOMPARE(section->verticalSpacing(), 6);
        // Even a section without fields has one row. Code that counts rows has to allow for it, as
        // the endpoint test above does.
        QCOMPARE(section->rowCount(), 1);
    }

    void theDestructorDeletesParkedForms()
    {
        QPointer<QWidget> parked;
        {
            PropertyEditor editor;
            // Declared after the panel, so it ends first. Its end merely schedules the deletion,
            // and no event loop runs before the panel is destroyed, so the destructor itself has
            // to delete the parked form.
            const PropertyEditor::InteractionScope scope(&editor);
            parked = editor.content;
            editor.rebuild();
            QVERIFY(parked);
        }
        // The parked form was taken out of the layout, and still nothing of it may be left once
        // the panel is gone.
        QVERIFY(!parked);
    }

    // A commit that changes the form's rows rebuilds it once, after the commit's own event, and
    // only while the item is still shown.
    void structuralCommitRebuildsLaterOnce()
    {
        PanelFixture fixture;
        CanvasItem *combo = fixture.place(QStringLiteral("ComboBox"), {}, QStringLiteral("pick"));
        fixture.editor.showItem(combo);
        const QPointer<QWidget> form = fixture.editor.content;
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        const QJsonArray options{QJsonObject{{"label", "A"}, {"value", "1"}}};
        // The value and the signal are there when the call returns, while the new form comes
        // later. The field that committed the value may still be running its own code at this
        // moment.
        fixture.editor.commitProperty(QStringLiteral("options"), options, QString());
        QCOMPARE(fixture.editor.content, form.data());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:pick:options:"));
        QCOMPARE(combo->properties.value(QStringLiteral("options")), QJsonValue(options));
        QTRY_VERIFY(fixture.editor.content != form.data());
        QCOMPARE(fixture.editor.item.data(), combo);

        // Another item shown before the rebuild runs keeps its own form.
        CanvasItem *other = fixture.place(QStringLiteral("PushButton"), {}, QStringLiteral("other"));
        // Leaves a rebuild waiting for the combo box while another item takes its place in the
        // panel. When the rebuild's turn comes it has to notice this and do nothing.
        fixture.editor.commitProperty(QStringLiteral("options"), QJsonArray(), QString());
        fixture.editor.showItem(other);
        const QPointer<QWidget> otherForm = fixture.editor.content;
        // Two passes, so that a second event posted by the first would also be caught.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(fixture.editor.content, otherForm.data());
        QVERIFY(otherForm);
    }

    void newModbusFunctionRepairsTheButton()
    {
        PanelFixture fixture;
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {{"mbValue", "200"}, {"mbDataType", "float32"}},
                                           QStringLiteral("go"));
        fixture.editor.showItem(button);
        // Function 06 writes a single 16-bit register, which a float32 does not fit, so the type
        // becomes uint16. The value 200 is valid for it and stays.
        fixture.editor.commitProperty(QStringLiteral("mbFunc"), QStringLiteral("06 写单寄存器"), QString());
        QCOMPARE(button->properties.value(QStringLiteral("mbDataType")).toString(), QStringLiteral("uint16"));
        QCOMPARE(button->properties.value(QStringLiteral("mbValue")).toString(), QStringLiteral("200"));
        // Changing from a write to a read does not keep the old value: 200 becomes 1.
        fixture.editor.commitProperty(QStringLiteral("mbFunc"), QStringLiteral("03 读保持寄存器"), QString());
        QCOMPARE(button->properties.value(QStringLiteral("mbValue")).toString(), QStringLiteral("1"));
    }

    void moreCurvesAreNamedWhenTheCountGrows()
    {
        PanelFixture fixture;
        CanvasItem *chart = fixture.place(QStringLiteral("RealtimeChart"), {{"curveCount", 1}}, QStringLiteral("trend"));
        fixture.editor.showItem(chart);
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        // Going from one curve to three names the new indices 1 and 2, and the names count from 1:
        // "曲线2" and "曲线3". The names belong to the same change, so one signal covers them and the
        // count.
        fixture.editor.commitProperty(QStringLiteral("curveCount"), 3, QString());
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_1_name")).toString(), QStringLiteral("曲线2"));
        QCOMPARE(chart->properties.value(QStringLiteral("_curve_2_name")).toString(), QStringLiteral("曲线3"));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:trend:curveCount:"));
    }

    void anotherCardClearsTheSubChannel()
    {
        PanelFixture fixture;
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"),
                                           {{"commandTargetId", "tcp1"}, {"commandEndpoint", "10.0.0.1:502"}},
                                           QStringLiteral("go"));
        fixture.editor.showItem(button);
        // The test registers a field of its own under the endpoint's key, with no label, and the
        // commit finds it there through the rows map.
        auto *endpoint = new QLineEdit(QStringLiteral("10.0.0.1:502"), fixture.editor.content);
        fixture.editor.rows.insert(QStringLiteral("commandEndpoint"), {nullptr, endpoint});
        QSignalSpy edited(endpoint, &QLineEdit::textChanged);

        // Committing the card that is already set is no change of card, so the sub-channel stays
        // both in the item and in the field.
        fixture.editor.commitProperty(QStringLiteral("commandTargetId"), QStringLiteral("tcp1"), QString());
        QCOMPARE(button->properties.value(QStringLiteral("commandEndpoint")).toString(), QStringLiteral("10.0.0.1:502"));
        QCOMPARE(endpoint->text(), QStringLiteral("10.0.0.1:502"));

        fixture.editor.commitProperty(QStringLiteral("commandTargetId"), QStringLiteral("tcp2"), QString());
        // The sub-channel belonged to the old card and means nothing on another one, so the key is
        // removed and not just emptied.
        QVERIFY(!button->properties.contains(QStringLiteral("commandEndpoint")));
        QCOMPARE(endpoint->text(), QString());
        // The field is cleared without a signal. Otherwise the clearing would look like an edit
        // and be committed as a second change.
        QCOMPARE(edited.count(), 0);
    }

    void anS7SendStartsFromTheDefaultS7Settings()
    {
        PanelFixture fixture;
        CanvasItem *button = fixture.place(QStringLiteral("PushButton"), {}, QStringLiteral("go"));
        // Taken out so that the item has no S7 settings at all and the mode change has to supply
        // them.
        button->properties.remove(QStringLiteral("s7Command"));
        fixture.editor.showItem(button);
        const WidgetMeta *meta = WidgetRegistry::instance().find(QStringLiteral("PushButton"));
        QJsonValue expected;
        // The expected settings are read from the catalog, so a new default there needs no change
        // in this test.
        for (const PropDef &def : meta->props) {
            if (def.key == QLatin1String("s7Command"))
                expected = def.defaultValue;
        }
        QVERIFY(!expected.isUndefined());
        fixture.editor.commitProperty(QStringLiteral("commandMode"), QStringLiteral("S7"), QString());
        QCOMPARE(button->properties.value(QStringLiteral("s7Command")), expected);

        // Settings of its own are kept.
        const QJsonObject own{{"address", "DB1.DBW2"}};
        button->setPropertyValue(QStringLiteral("s7Command"), own);
        // The same commit as before, but now the item has settings, and the defaults must not
        // overwrite them.
        fixture.editor.commitProperty(QStringLiteral("commandMode"), QStringLiteral("S7"), QString());
        QCOMPARE(button->properties.value(QStringLiteral("s7Command")), QJsonValue(own));
    }
};

TMSL_TEST_MAIN(TestPropertyEditor)
#include "tst_property_editor.moc"
