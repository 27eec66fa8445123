/*
 * Checks the menus derived from RoundMenu: checkable ones, tray ones and the context menu of a
 * label. Checkable menus are compared with plain ones by delegate type, row width and painted
 * pixels, and tray menus by their size hint against that of their layout. The label menu is driven
 * through createActions, which reads the label's selection and rebuilds the rows, so it has to run
 * again after a selection change before the menu reflects it.
 */
#include "kit/menu/checkable_menu.h"
#include "kit/menu/label_context_menu.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstMenuVariants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void checkableMenusPickTheirDelegate_data()
    {
        QTest::addColumn<int>("indicator");
        QTest::addColumn<bool>("radio");
        QTest::newRow("check") << 0 << false;
        QTest::newRow("radio") << 1 << true;
        // The value 2 is cast to the enum unchecked, so the menu has to treat anything that is not
        // Radio as a check mark.
        QTest::newRow("unknown value gives check marks") << 2 << false;
    }
    void checkableMenusPickTheirDelegate()
    {
        QFETCH(int, indicator);
        QFETCH(bool, radio);
        CheckableMenu menu(QStringLiteral("Pick"), nullptr, MenuIndicatorType(indicator));
        QCOMPARE(menu.property("lqw").toString(), QStringLiteral("CheckableMenu"));
        QCOMPARE(menu.view()->objectName(), QStringLiteral("checkableListWidget"));
        // Both casts are compared with the same flag, so exactly one of the two delegates must be
        // installed.
        QCOMPARE(qobject_cast<RadioIndicatorMenuItemDelegate *>(menu.view()->itemDelegate()) != nullptr, radio);
        QCOMPARE(qobject_cast<CheckIndicatorMenuItemDelegate *>(menu.view()->itemDelegate()) != nullptr, !radio);
    }

    void checkableRowsAreWider()
    {
        RoundMenu plain;
        plain.addAction(QStringLiteral("Channel 1"));
        CheckableMenu checkable;
        checkable.addCheckableAction(QStringLiteral("Channel 1"), true);
        // Both menus hold the same text, so the 26 px difference comes from the checkable list
        // alone and not from the font.
        QCOMPARE(checkable.view()->item(0)->sizeHint().width(), plain.view()->item(0)->sizeHint().width() + 26);
        QVERIFY(checkable.menuActions().first()->isChecked());
    }

    void checkMarkIsPaintedOnlyByIndicatorDelegates()
    {
        // Counts the dark pixels, grey below 200, in columns 16 to 31 of the first row. A mark
        // adds such pixels; an empty pad on a light background gives 0.
        const auto leftPadInk = [](RoundMenu &menu) {
            menu.adjustSize();
            const QImage image = LumoraQt::test::renderWidget(menu.view());
            const QRect row = menu.view()->visualItemRect(menu.view()->item(0));
            // visualItemRect answers in viewport coordinates while the image covers the whole
            // list, so the row's origin is mapped to the list before pixels are read.
            const QPoint origin = menu.view()->viewport()->mapTo(menu.view(), row.topLeft());
            int ink = 0;
            for (int y = origin.y(); y < origin.y() + row.height(); ++y) {
                for (int x = origin.x() + 16; x < origin.x() + 32; ++x)
                    ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
            }
            return ink;
        };
        // A plain menu must ignore the checked state, so its checked and unchecked rows are
        // compared with each other rather than with 0: the row's own text may reach into these
        // columns.
        RoundMenu plain;
        plain.addCheckableAction(QStringLiteral("On"), true);
        RoundMenu plainUnchecked;
        plainUnchecked.addCheckableAction(QStringLiteral("On"), false);
        CheckableMenu checks;
        checks.addCheckableAction(QStringLiteral("On"), true);
        CheckableMenu dots(QString(), nullptr, MenuIndicatorType::Radio);
        dots.addCheckableAction(QStringLiteral("On"), true);
        CheckableMenu unchecked;
        unchecked.addCheckableAction(QStringLiteral("On"), false);
        // The checkable rows' text starts after the 36 px padding, so the pad shows only a mark.
        QCOMPARE(leftPadInk(plain), leftPadInk(plainUnchecked));
        QCOMPARE(leftPadInk(unchecked), 0);
        QVERIFY(leftPadInk(checks) > 0);
        QVERIFY(leftPadInk(dots) > 0);
    }

    void trayMenusDropTheirShadowMargins()
    {
        SystemTrayMenu tray;
        tray.addAction(QStringLiteral("Show"));
        const QSize hint = tray.layout()->sizeHint();
        // The width loses 12 and gains 5, a net 7 px, and the height loses 20. The checkable tray
        // menu below follows the same rule, written there as - 7.
        QCOMPARE(tray.sizeHint(), QSize(hint.width() - 12 + 5, hint.height() - 20));
        QCOMPARE(tray.property("lqw").toString(), QStringLiteral("SystemTrayMenu"));

        CheckableSystemTrayMenu checkable(QStringLiteral("Tray"), nullptr, MenuIndicatorType::Radio);
        checkable.addCheckableAction(QStringLiteral("Mute"), true);
        const QSize checkableHint = checkable.layout()->sizeHint();
        QCOMPARE(checkable.sizeHint(), QSize(checkableHint.width() - 7, checkableHint.height() - 20));
        // The checkable tray menu keeps the role "CheckableMenu" and has no role of its own name.
        QCOMPARE(checkable.property("lqw").toString(), QStringLiteral("CheckableMenu"));
        QVERIFY(qobject_cast<RadioIndicatorMenuItemDelegate *>(checkable.view()->itemDelegate()));
    }

    void labelMenuOffersWhatTheSelectionAllows()
    {
        QLabel label(QStringLiteral("temperature 25"));
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        LabelContextMenu menu(&label);
        QCOMPARE(menu.label(), &label);
        QCOMPARE(menu.parentWidget(), &label);
        menu.createActions();
        // With nothing selected there is nothing to copy, so only the select-all action becomes a
        // row, though copyAction() exists and has its text and shortcut.
        QCOMPARE(menu.menuActions(), QList<QAction *>{menu.selectAllAction()});
        QCOMPARE(menu.selectAllAction()->text(), QStringLiteral("Select all"));
        QCOMPARE(menu.copyAction()->text(), QStringLiteral("Copy"));
        QCOMPARE(menu.copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));

        // Eleven characters from 0 are "temperature"; the later selection of two from 12 is "25",
        // so the clipboard text tells which of the two was copied.
        label.setSelection(0, 11);
        menu.createActions();
        QCOMPARE(menu.menuActions(), (QList<QAction *>{menu.copyAction(), menu.selectAllAction()}));
        QCOMPARE(menu.selectedText(), QStringLiteral("temperature"));
        QCOMPARE(menu.view()->count(), 2);

        // Copying takes the text remembered when the actions were made.
        label.setSelection(12, 2);
        menu.copyAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("temperature"));

        // The actions keep working after the rows were rebuilt.
        menu.createActions();
        menu.selectAllAction()->trigger();
        QCOMPARE(label.selectedText(), QStringLiteral("temperature 25"));
    }

    void labelMenuWithoutALabelClosesAtOnce()
    {
        LabelContextMenu menu(nullptr);
        // The spy is connected before exec because the menu closes within that call. It must still
        // report closing, exactly once, so that code waiting for the signal is released.
        QSignalSpy closed(&menu, &RoundMenu::closedSignal);
        menu.exec(QPoint(30, 30), true, MenuAnimationType::FadeInDropDown);
        QVERIFY(!menu.isVisible());
        QCOMPARE(closed.count(), 1);
        QVERIFY(menu.selectedText().isEmpty());
    }
};

TMSL_TEST_MAIN(TstMenuVariants)
#include "tst_menu_variants.moc"
