// The drop-down that a box builds ahead after an opening closed: opened, it looks, measures and
// behaves as the one a box of the same state builds fresh, and while waiting it is nothing a user
// could see or touch.
#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/combo_box_p.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/combo/model_combo_box.h"
#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/theme.h"
#include "tests/kit/combo/combo_signals.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace LumoraQt;
using LumoraQt::test::ComboSignals;

namespace {

// makeBox maps each value to one box class. A new kind also needs a row in both data functions,
// and an entry in isAcrylic if its menu draws over a grab of the screen.
enum class BoxKind { Combo, Acrylic, Model, Editable, EditableModel, AcrylicEditable };

// What changes between the box's first opening and the one that is compared.
enum class Change { FirstOpening, SecondOpening, ItemsChanged, CurrentChanged, Resized, ThemeSwitched, FontChanged };

// One box of any kind behind the calls the comparison needs.
class AnyBox {
public:
    virtual ~AnyBox() = default;
    virtual QWidget *widget() = 0;
    virtual void addItems(const QStringList &texts) = 0;
    virtual void setItemText(int row, const QString &text) = 0;
    virtual void setCurrentIndex(int index) = 0;
    virtual int currentIndex() const = 0;
    virtual void setMaxVisibleItems(int count) = 0;
    virtual void showComboMenu() = 0;
    virtual ComboBoxMenu *dropMenu() const = 0;
    virtual void closeComboMenu() = 0;
};

// Forwards each call by name, so the box classes need no common base that declares these methods;
// a class that lacks one fails to compile in makeBox.
template <typename Box>
class KindBox : public AnyBox {
public:
    QWidget *widget() override { return &m_box; }
    void addItems(const QStringList &texts) override { m_box.addItems(texts); }
    void setItemText(int row, const QString &text) override { m_box.setItemText(row, text); }
    void setCurrentIndex(int index) override { m_box.setCurrentIndex(index); }
    int currentIndex() const override { return m_box.currentIndex(); }
    void setMaxVisibleItems(int count) override { m_box.setMaxVisibleItems(count); }
    void showComboMenu() override { m_box.showComboMenu(); }
    ComboBoxMenu *dropMenu() const override { return m_box.dropMenu(); }
    void closeComboMenu() override { m_box.closeComboMenu(); }

private:
    // Held by value, so resetting the unique_ptr from makeBox destroys the widget at once along
    // with its children, which the check of a waiting menu's lifetime relies on.
    Box m_box;
};

std::unique_ptr<AnyBox> makeBox(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Combo:
        return std::make_unique<KindBox<ComboBox>>();
    case BoxKind::Acrylic:
        return std::make_unique<KindBox<AcrylicComboBox>>();
    case BoxKind::Model:
        return std::make_unique<KindBox<ModelComboBox>>();
    case BoxKind::Editable:
        return std::make_unique<KindBox<EditableComboBox>>();
    case BoxKind::EditableModel:
        return std::make_unique<KindBox<EditableModelComboBox>>();
    case BoxKind::AcrylicEditable:
        return std::make_unique<KindBox<AcrylicEditableComboBox>>();
    }
    return nullptr;
}

bool isAcrylic(BoxKind kind)
{
    return kind == BoxKind::Acrylic || kind == BoxKind::AcrylicEditable;
}

QStringList dropDownRows(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("Data point %1 温度").arg(i));
    return rows;
}

// Everything a user sees of an open drop-down and what picking a row tells the box's owner.
struct OpenedDropDown {
    // The flags start false and are set step by step, so a result returned early shows how far the
    // opening got. settled stays false under Reading::PickOnly, and closed means that the menu
    // object was destroyed, not just hidden.
    bool opened = false;
    bool settled = false;
    bool closed = false;
    QImage picture;
    QRect geometry;
    QStringList rows;
    int currentRow = -1;
    // Where QMenu keeps each action, which its own key and mouse handling go by.
    QList<QRect> actionGeometries;
    QStringList shownWidgets;
    QStringList signalWords;
    // Whether the menu that opened is the one watched.
    bool openedWatched = false;
};

bool menuMoving(const ComboBoxMenu *menu)
{
    const QList<QAbstractAnimation *> animations = menu->findChildren<QAbstractAnimation *>();
    return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
        return animation->state() == QAbstractAnimation::Running;
    });
}

// Opens the box's drop-down, reads it once its animations rest (unless only the pick matters),
// then clicks the row above the current one and records the box's signals until the menu is gone.
enum class Reading { Everything, PickOnly };

// watched points to the caller's QPointer rather than to a menu, so it is read after the opening:
// if the box threw the prepared menu away, it is null by then and openedWatched stays false, even
// if a new menu took the same address. An early return hands back what was gathered so far, and
// the caller checks the flags.
OpenedDropDown openAndPick(AnyBox &box, const QPointer<ComboBoxMenu> *watched = nullptr,
                           Reading reading = Reading::Everything)
{
    OpenedDropDown opened;
    box.showComboMenu();
    // The menu is deleted some time after a pick, so it is held by QPointer; the waits below
    // process events and must notice when it is gone.
    QPointer<ComboBoxMenu> menu = box.dropMenu();
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return opened;
    opened.opened = true;
    opened.openedWatched = watched && *watched && watched->data() == menu;
    // PickOnly skips just the wait for the animations. The rest is still read, but the picture and
    // geometry may then show the menu in mid-slide, so the flags opened and closed and the signals
    // are what such a caller can use.
    if (reading == Reading::Everything) {
        // The opening slides to the same last frame whether it runs its course or jumps there.
        for (QAbstractAnimation *animation : menu->findChildren<QAbstractAnimation *>()) {
            // A running group sets the time of its children, so the jump is made on the outermost
            // running animation. A totalDuration of -1, as with endless loops, or of 0 offers no
            // last frame to jump to and is left alone.
            const bool drivenByGroup = animation->group() && animation->group()->state() == QAbstractAnimation::Running;
            if (!drivenByGroup && animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
                animation->setCurrentTime(animation->totalDuration());
        }
        // A menu that vanishes during the wait keeps the condition false until the 3000 ms are up,
        // so settled stays false; without the check on menu, menuMoving would get a null pointer.
        opened.settled = QTest::qWaitFor([&menu] { return menu && !menuMoving(menu); }, 3000);
    }
    if (!menu)
        return opened;
    opened.picture = menu->grab().toImage();
    opened.geometry = menu->geometry();
    MenuActionListWidget *view = menu->view();
    for (int row = 0; row < view->count(); ++row) {
        const QListWidgetItem *item = view->item(row);
        opened.rows.append(QStringLiteral("%1 %2 %3x%4")
                               .arg(item->text(), item->flags().testFlag(Qt::ItemIsEnabled) ? "on" : "off")
                               .arg(item->sizeHint().width())
                               .arg(item->sizeHint().height()));
    }
    opened.currentRow = view->currentRow();
    for (QAction *action : menu->menuActions())
        opened.actionGeometries.append(menu->actionGeometry(action));
    QList<QWidget *> widgets{menu.data()};
    widgets += menu->findChildren<QWidget *>();
    for (const QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible())
            continue;
        opened.shownWidgets.append(QStringLiteral("%1 %2 %3,%4 %5x%6")
                                       .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                                       .arg(widget->x())
                                       .arg(widget->y())
                                       .arg(widget->width())
                                       .arg(widget->height()));
    }
    ComboSignals signals_(box.widget());
    // With row 4 current this picks row 3, and with 8 it picks 7, so the choice changes and the
    // box has something to announce. With row 0 or no current row (-1) the bound gives row 0.
    const int row = std::max(0, box.currentIndex() - 1);
    const QRect rect = view->visualItemRect(view->item(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // Waits for the object's destruction, not for it to hide, so signals sent while the menu
    // closes are recorded too.
    opened.closed = QTest::qWaitFor([&menu] { return menu.isNull(); });
    opened.signalWords = signals_.words();
    return opened;
}

// Lets every job posted so far run: a zero-delay timer posted now fires after them.
bool settleIdleJobs()
{
    // A menu built ahead is expected only once this has run, so tests call it between a closing
    // and a look at the prepared menu. The result is false when the timer has not fired within
    // qWaitFor's default time.
    bool fired = false;
    QTimer::singleShot(0, qApp, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; });
}

// Twelve rows with at most six visible make the list scroll, and current row 4 leaves room for two
// picks upwards, 4 to 3 and 3 to 2. The fixed position matters because the menu geometries of two
// boxes are compared.
void placeBox(AnyBox &box)
{
    box.addItems(dropDownRows(12));
    box.setCurrentIndex(4);
    box.setMaxVisibleItems(6);
    box.widget()->move(100, 40);
}

// The twin's state once the change is made: the same as the box's.
void applyToTwin(AnyBox &twin, Change change)
{
    // Called on the reopened box as well as on the twin, so both get the change through the same
    // code. By then row 3 is current in both, except in the first-opening case.
    switch (change) {
    case Change::ItemsChanged:
        twin.setItemText(1, QStringLiteral("Pressure 压力 with a longer name"));
        twin.addItems({QStringLiteral("Added")});
        break;
    case Change::CurrentChanged:
        twin.setCurrentIndex(8);
        break;
    case Change::Resized:
        // The waiting menu is expected to survive this, so its opening must take the new width
        // rather than the one it was built with.
        twin.widget()->setFixedWidth(420);
        break;
    case Change::FontChanged: {
        QFont font = twin.widget()->font();
        font.setPixelSize(18);
        twin.widget()->setFont(font);
        break;
    }
    // Nothing to do on the box: the theme is set on ThemeManager, and the twin is created while
    // the dark one is still set.
    case Change::FirstOpening:
    case Change::SecondOpening:
    case Change::ThemeSwitched:
        break;
    }
}

} // namespace

// The macro specialises a Qt template and has to stand outside any namespace; it lets addColumn
// and QFETCH carry the enums.
Q_DECLARE_METATYPE(BoxKind)
Q_DECLARE_METATYPE(Change)

class TstComboDropDown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void reopenedMenuEqualsAFreshOne_data()
    {
        QTest::addColumn<BoxKind>("kind");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("reused");
        const QList<QPair<const char *, BoxKind>> kinds{{"combo", BoxKind::Combo},
                                                        {"acrylic", BoxKind::Acrylic},
                                                        {"model", BoxKind::Model},
                                                        {"editable", BoxKind::Editable},
                                                        {"editable model", BoxKind::EditableModel},
                                                        {"acrylic editable", BoxKind::AcrylicEditable}};
        // reused: the menu built ahead is the one that opens; a change to what it was built
        // from throws it away.
        const QList<std::tuple<const char *, Change, bool>> changes{
            {"first opening", Change::FirstOpening, false},
            {"second opening", Change::SecondOpening, true},
            {"items changed", Change::ItemsChanged, false},
            {"current changed", Change::CurrentChanged, true},
            {"resized", Change::Resized, true},
            {"theme switched", Change::ThemeSwitched, false},
            {"font changed", Change::FontChanged, false}};
        for (const auto &[kindName, kind] : kinds) {
            for (const auto &[changeName, change, reused] : changes)
                QTest::addRow("%s, %s", kindName, changeName) << kind << change << reused;
        }
    }

    void reopenedMenuEqualsAFreshOne()
    {
        QFETCH(BoxKind, kind);
        QFETCH(Change, change);
        QFETCH(bool, reused);
        // Declared outside the block because the box is destroyed at the block's end: the twin
        // then opens at the same spot without the first box around, and only the readings are left
        // to compare.
        OpenedDropDown again;
        {
            std::unique_ptr<AnyBox> box = makeBox(kind);
            placeBox(*box);
            box->widget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(box->widget()));
            if (change != Change::FirstOpening) {
                const OpenedDropDown first = openAndPick(*box, nullptr, Reading::PickOnly);
                QVERIFY(first.opened && first.closed);
                QVERIFY(settleIdleJobs());
                QVERIFY(Private::preparedComboMenu(box->widget()));
            }
            if (change == Change::ThemeSwitched)
                ThemeManager::instance()->setTheme(Theme::Dark);
            else
                applyToTwin(*box, change);
            // Whatever the change posts gets to run before the waiting menu is looked up. Where
            // that menu is not reused, the pointer is null here or another menu opens; both give
            // openedWatched false.
            QVERIFY(settleIdleJobs());
            const QPointer<ComboBoxMenu> prepared = Private::preparedComboMenu(box->widget());
            again = openAndPick(*box, &prepared);
            QCOMPARE(again.openedWatched, reused);
        }
        QVERIFY(again.opened && again.settled && again.closed);

        // The twin goes through the same states without opening: shown, the first pick's row
        // made current, then the change.
        std::unique_ptr<AnyBox> twin = makeBox(kind);
        placeBox(*twin);
        twin->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(twin->widget()));
        // The first pick moved the box from row 4 to row 3. This comes before the change so that
        // CurrentChanged ends on row 8 for both.
        if (change != Change::FirstOpening)
            twin->setCurrentIndex(3);
        applyToTwin(*twin, change);
        // The twin never opened, so the menu it shows next is built at the opening; otherwise one
        // prepared menu would be compared with another.
        QVERIFY(!Private::preparedComboMenu(twin->widget()));
        const OpenedDropDown fresh = openAndPick(*twin);
        QVERIFY(fresh.opened && fresh.settled && fresh.closed);

        QCOMPARE(again.geometry, fresh.geometry);
        QCOMPARE(again.rows, fresh.rows);
        QCOMPARE(again.currentRow, fresh.currentRow);
        QCOMPARE(again.actionGeometries, fresh.actionGeometries);
        QCOMPARE(again.shownWidgets, fresh.shownWidgets);
        QCOMPARE(again.signalWords, fresh.signalWords);
        // Two empty lists are equal too, so this makes sure that the pick told the owner
        // something.
        QVERIFY(!again.signalWords.isEmpty());
        // The acrylic backdrop is a grab of the screen behind the menu, which differs between
        // two openings; what is drawn over it is compared above through what it is drawn from.
        if (!isAcrylic(kind))
            QCOMPARE(again.picture, fresh.picture);
    }

    void aPreparedMenuIsNeverSeenAndGoesWithItsBox_data()
    {
        QTest::addColumn<BoxKind>("kind");
        QTest::newRow("combo") << BoxKind::Combo;
        QTest::newRow("acrylic") << BoxKind::Acrylic;
        QTest::newRow("model") << BoxKind::Model;
        QTest::newRow("editable") << BoxKind::Editable;
        QTest::newRow("editable model") << BoxKind::EditableModel;
        QTest::newRow("acrylic editable") << BoxKind::AcrylicEditable;
    }

    void aPreparedMenuIsNeverSeenAndGoesWithItsBox()
    {
        QFETCH(BoxKind, kind);
        std::unique_ptr<AnyBox> box = makeBox(kind);
        placeBox(*box);
        box->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(box->widget()));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(!Private::preparedComboMenu(box->widget()));
        QVERIFY(openAndPick(*box, nullptr, Reading::PickOnly).closed);
        QVERIFY(settleIdleJobs());
        const QPointer<ComboBoxMenu> prepared = Private::preparedComboMenu(box->widget());
        QVERIFY(prepared);
        // Having the box as parent is what deletes the menu together with the box further down.
        QCOMPARE(prepared->parentWidget(), box->widget());
        QVERIFY(prepared->isHidden());
        QVERIFY(!prepared->isVisible());
        QVERIFY(!prepared->view()->isVisible());
        QCOMPARE(box->dropMenu(), nullptr);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(QApplication::focusWidget(), focused);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!(top->isVisible() && qobject_cast<ComboBoxMenu *>(top)));
        box.reset();
        // No events run between the reset and this check, so the menu has to go within the box's
        // own destruction, not through a later deferred delete.
        QVERIFY(!prepared);
    }

    // Hidden menus are kept for the few boxes closed last; the oldest go first.
    void preparedMenusAreKeptForTheLastEightBoxes()
    {
        std::vector<std::unique_ptr<AnyBox>> boxes;
        // All ten boxes stay alive, so a menu is not missing because its box went. They close in
        // the order 0 to 9: with eight kept, 0 and 1 lose theirs and 2 to 9 keep theirs.
        for (int i = 0; i < 10; ++i) {
            boxes.push_back(makeBox(BoxKind::Combo));
            placeBox(*boxes.back());
            boxes.back()->widget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(boxes.back()->widget()));
            QVERIFY(openAndPick(*boxes.back(), nullptr, Reading::PickOnly).closed);
            QVERIFY(settleIdleJobs());
        }
        QVERIFY(!Private::preparedComboMenu(boxes.at(0)->widget()));
        QVERIFY(!Private::preparedComboMenu(boxes.at(1)->widget()));
        for (std::size_t i = 2; i < boxes.size(); ++i)
            QVERIFY2(Private::preparedComboMenu(boxes.at(i)->widget()), qPrintable(QString::number(i)));
    }

    // A subclass's createComboMenu may build from state of its own when it is called, so its
    // menus are always built at the opening.
    void aBoxWithItsOwnMenuFactoryBuildsAtEachOpening()
    {
        // Without Q_OBJECT the class reports ComboBox's metaobject, so its class name does not
        // tell it from a plain ComboBox.
        class StatefulBox : public ComboBox {
        public:
            int built = 0;
            ComboBoxMenu *createComboMenu() override
            {
                ++built;
                ComboBoxMenu *menu = ComboBox::createComboMenu();
                menu->setObjectName(QStringLiteral("opening %1").arg(built));
                return menu;
            }
        };
        StatefulBox box;
        box.addItems(dropDownRows(5));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (int opening = 1; opening <= 2; ++opening) {
            box.showComboMenu();
            QVERIFY(box.dropMenu());
            QCOMPARE(box.dropMenu()->objectName(), QStringLiteral("opening %1").arg(opening));
            box.closeComboMenu();
            // Gives the box the chance to build ahead. A menu built here would raise built to one
            // more than the opening's number, even if it were thrown away again.
            QVERIFY(settleIdleJobs());
            QVERIFY(!Private::preparedComboMenu(&box));
            QCOMPARE(box.built, opening);
        }
    }

    // items() may be edited without a signal; the menu built before shows what the items are.
    void itemsEditedDirectlyReachTheNextOpening()
    {
        ComboBox box;
        box.addItems(dropDownRows(4));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        box.closeComboMenu();
        QVERIFY(settleIdleJobs());
        QVERIFY(Private::preparedComboMenu(&box));
        // Each edit goes to a row of its own, 2 for the text, 3 for the enabled state and 1 for
        // the icon. None of them tells the box, so the opening itself has to pick them up.
        box.items()[2].text = QStringLiteral("Edited 压力");
        box.items()[3].isEnabled = false;
        box.items()[1].icon = icon(LumoraIcon::Pin);
        box.showComboMenu();
        QVERIFY(box.dropMenu());
        const QList<QAction *> actions = box.dropMenu()->menuActions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Edited 压力"));
        QVERIFY(!actions.at(3)->isEnabled());
        // QIcon has no equality operator; equal cache keys mean the same icon data.
        QCOMPARE(actions.at(1)->icon().cacheKey(), box.items().at(1).icon.cacheKey());
        box.closeComboMenu();
    }
};

TMSL_TEST_MAIN(TstComboDropDown)

#include "tst_combo_drop_down.moc"
