// The common dialog of both programs: the kit's message box drawn over the window it is parented
// on, its buttons, validator and panel size, opened with or without blocking, and the window that
// dialogs of a proxied canvas go to.
#include "runtime/app_dialog.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/tooltip/tool_tip_filter.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tmsl;

// Each test builds its own window and dialog and presses the real buttons. Closing takes a while
// after a click, so the tests wait for the finished signal with a limit of two seconds instead of
// reading the result at once.
class TestAppDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOverItsWindowAndReportsTheOutcome_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void opensOverItsWindowAndReportsTheOutcome()
    {
        QFETCH(bool, accept);

        QWidget window;
        window.resize(640, 480);
        window.show();
        auto *inner = new QWidget(&window);
        // The dialog deletes itself on closing, and the QPointer turns null when that happens. A
        // plain pointer could not show it.
        QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("确认下发"), inner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("确认下发"));
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("确认下发"));
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("确定"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        auto *content = new QLabel(QStringLiteral("内容"), dialog->widget());
        dialog->viewLayout()->addWidget(content);
        dialog->setPreferredSize(QSize(460, 275));
        QCOMPARE(dialog->preferredSize(), QSize(460, 275));

        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->open();
        // Not blocking: the test goes on while the dialog is up, drawn over the whole window.
        QVERIFY(dialog->isVisible());
        // The dialog was given inner, a child widget, but attaches itself to the window that
        // contains it. As a child of that window its geometry is in window coordinates, so
        // covering the window means being equal to window.rect().
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->geometry(), window.rect());
        QCOMPARE(dialog->widget()->size(), QSize(460, 275));
        QVERIFY(dialog->widget()->isAncestorOf(content));

        QTest::mouseClick(accept ? dialog->yesButton() : dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 2000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(accept ? QDialog::Accepted : QDialog::Rejected));
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
        // Deleting the dialog must not report the outcome a second time.
        QCOMPARE(finished.size(), 1);
    }

    void aSmallScreenKeepsTheButtonsInView()
    {
        // An operator panel of 480 × 272: the preferred 520 × 440 would push the buttons out.
        QWidget window;
        window.resize(480, 272);
        window.show();
        // Has no delete-on-close attribute, so it stays valid after reject() and is destroyed
        // together with its parent window.
        auto *dialog = new AppDialog(QStringLiteral("确认下发"), &window);
        dialog->setPreferredSize(QSize(520, 440));
        dialog->open();
        QVERIFY(dialog->isVisible());
        // The panel keeps 24 pixels free on each side: 480 - 48 is 432 and 272 - 48 is 224.
        QCOMPARE(dialog->widget()->size(), QSize(432, 224));
        const QRect panel = dialog->widget()->geometry();
        QVERIFY2(dialog->rect().contains(panel), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(panel.x()).arg(panel.y())
                                                                .arg(panel.width()).arg(panel.height())));
        // The button sits several widgets deep, so its corner is mapped into the dialog's
        // coordinates before the two rectangles are compared.
        const QRect yes(dialog->yesButton()->mapTo(dialog, QPoint(0, 0)), dialog->yesButton()->size());
        QVERIFY(dialog->rect().contains(yes));
        // The window grows: the panel takes its preferred size again.
        window.resize(800, 600);
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->widget()->size() == QSize(520, 440); }, 2000));
        dialog->reject();
    }

    // Checks the parts a caller can rely on without opening the dialog: a default size, the title
    // as the first item of the view, and buttons that can be found by their object names.
    void buildsItsOwnMetaObjectButtonsAndLayout()
    {
        AppDialog dialog(QStringLiteral("标题"));
        const QMetaObject *meta = dialog.metaObject();
        QCOMPARE(meta->className(), "tmsl::AppDialog");
        // methodOffset() skips the inherited methods, so the difference is what the class itself
        // adds: open() as a slot and no further signal, slot or invokable method.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), 1);
        QCOMPARE(meta->method(meta->methodOffset()).methodSignature(), QByteArray("open()"));
        QCOMPARE(meta->method(meta->methodOffset()).methodType(), QMetaMethod::Slot);
        QCOMPARE(dialog.preferredSize(), QSize(640, 480));
        QCOMPARE(dialog.viewLayout()->itemAt(0)->widget(), dialog.titleLabel());

        QCOMPARE(dialog.yesButton()->objectName(), QStringLiteral("appDialogAccept"));
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("确定"));
        QVERIFY(dialog.yesButton()->isDefault());
        QPushButton *cancel = dialog.cancelButton();
        QCOMPARE(cancel->objectName(), QStringLiteral("appDialogCancel"));
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        // cancelButton() returns a plain QPushButton pointer, so the cast is needed to show that
        // the kit's own button is behind it.
        QVERIFY(dynamic_cast<LumoraQt::PushButton *>(cancel));
        QVERIFY(cancel->testAttribute(Qt::WA_LayoutUsesWidgetRect));
        QVERIFY(!cancel->testAttribute(Qt::WA_MacShowFocusRect));
        QCOMPARE(cancel->parentWidget(), dialog.buttonGroup());
        // The base's own Cancel button is gone; OK then Cancel share the bar.
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")));
        // Being one place after OK in the same layout fixes the order, and the stretch of 1 lets
        // Cancel take its share of the width.
        QCOMPARE(dialog.buttonLayout()->indexOf(cancel), dialog.buttonLayout()->indexOf(dialog.yesButton()) + 1);
        QCOMPARE(dialog.buttonLayout()->stretch(dialog.buttonLayout()->indexOf(cancel)), 1);
        // These margins are the 48 pixels that the size tests subtract from the window in each
        // direction.
        QCOMPARE(dialog.hBoxLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
        // Without a constraint the layout doesn't force a minimum size on the dialog from its
        // content. With the default one, a large content could push the dialog beyond its window.
        QCOMPARE(dialog.hBoxLayout()->sizeConstraint(), QLayout::SetNoConstraint);
    }

    void titlesAreShownAsPlainText()
    {
        AppDialog dialog(QStringLiteral("<b>模板</b> & 连接"));
        // QLabel's automatic format would take the <b> tags as markup and hide them. A title can
        // contain any characters, so they have to appear as written.
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(dialog.titleLabel()->wordWrap());
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("<b>模板</b> & 连接"));
    }

    void theValidatorGatesOk_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("clicksToAccept");
        QTest::newRow("no validator") << QList<bool>() << 1;
        // The first click is refused and the second accepted, so two clicks are needed.
        QTest::newRow("refuses, then agrees") << QList<bool>{false, true} << 2;
    }
    void theValidatorGatesOk()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, clicksToAccept);
        QWidget window;
        window.resize(700, 500);
        window.show();
        AppDialog dialog(QStringLiteral("新建"), &window);
        auto *edit = new LumoraQt::LineEdit(dialog.widget());
        dialog.viewLayout()->addWidget(edit);
        int asked = 0;
        // asked++ gives the number of earlier calls as the index, and qMin holds it at the last
        // answer, so further calls would repeat that answer instead of reading past the list. The
        // answers are copied into the function, while asked is shared with the test.
        if (!answers.isEmpty())
            dialog.setValidator([&asked, answers] { return answers.at(qMin(asked++, int(answers.size()) - 1)); });
        QSignalSpy yes(&dialog, &LumoraQt::MessageBoxBase::yesSignal);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        edit->setText(QStringLiteral("pump_pressure"));
        for (int click = 1; click < clicksToAccept; ++click) {
            QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
            // Closing is not immediate, so a wrongly accepted click would show just after a
            // moment. The dialog must still be open then, with the typed text untouched.
            QTest::qWait(150);
            QVERIFY(dialog.isVisible());
            QCOMPARE(finished.size(), 0);
            QCOMPARE(edit->text(), QStringLiteral("pump_pressure"));
        }
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 2000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        // A refused click must not emit yesSignal, so there is one signal even after two clicks.
        QCOMPARE(yes.size(), 1);
        // One question per click: two for the refusing row and none without a validator.
        QCOMPARE(asked, answers.size());
        // An empty function removes the validator, and validate() then agrees.
        dialog.setValidator({});
        QVERIFY(dialog.validate());
    }

    void thePanelKeepsItsPreferredSizeWithinTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("preferred");
        QTest::addColumn<QSize>("panel");
        // 700 - 48 is 652 and 500 - 48 is 452, both below the preferred size, so the window
        // decides.
        QTest::newRow("window smaller") << QSize(700, 500) << QSize(800, 600) << QSize(652, 452);
        QTest::newRow("window larger") << QSize(1000, 800) << QSize(800, 600) << QSize(800, 600);
        // Width and height are limited separately: 600 - 48 gives a width of 552, while the height
        // of 900 leaves room for the full 600.
        QTest::newRow("only narrower") << QSize(600, 900) << QSize(800, 600) << QSize(552, 600);
        // 30 - 48 and 20 - 48 are negative, so the panel stops at 1 × 1 instead of getting an
        // invalid size.
        QTest::newRow("tiny window") << QSize(30, 20) << QSize(800, 600) << QSize(1, 1);
    }
    void thePanelKeepsItsPreferredSizeWithinTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, preferred);
        QFETCH(QSize, panel);
        QWidget host;
        host.resize(window);
        host.show();
        AppDialog dialog(QStringLiteral("预览"), &host);
        dialog.setPreferredSize(preferred);
        dialog.open();
        QCOMPARE(dialog.size(), window);
        QCOMPARE(dialog.widget()->size(), panel);
        // The panel stays where the window puts it, even with more content than room.
        for (int line = 0; line < 20; ++line)
            dialog.viewLayout()->addWidget(new QLabel(QStringLiteral("行 %1").arg(line), dialog.widget()));
        // Adding widgets posts layout requests. They have to be handled before the comparison, or
        // the size would be checked before the layout had reacted.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.widget()->size(), panel);
        dialog.reject();
    }

    // Without a parent window the dialog is a window itself, and the limit comes from the
    // available area of the primary screen.
    void aDialogOfItsOwnIsSizedAroundItsPanelWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("preferred");
        QTest::newRow("small") << QSize(300, 200);
        QTest::newRow("larger than the screen") << QSize(5000, 4000);
    }
    void aDialogOfItsOwnIsSizedAroundItsPanelWithinTheScreen()
    {
        QFETCH(QSize, preferred);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        AppDialog dialog(QStringLiteral("帮助"));
        dialog.setPreferredSize(preferred);
        dialog.open();
        // boundedTo() takes the smaller value for width and height separately. A preferred 300 ×
        // 200 gives a dialog of 348 × 248 if the screen has that room, and 5000 × 4000 ends at the
        // available size.
        const QSize expected = (preferred + QSize(48, 48)).boundedTo(available);
        QCOMPARE(dialog.size(), expected);
        QCOMPARE(dialog.widget()->size(), expected - QSize(48, 48));
        // Tests type into dialogs: the offscreen platform activates nothing by itself.
        QCOMPARE(QApplication::activeWindow(), &dialog);
        dialog.reject();
    }

    void openStartsAgainWithResultZero()
    {
        QWidget window;
        window.resize(700, 500);
        window.show();
        AppDialog dialog(QStringLiteral("确认"), &window);
        // exec() blocks until the dialog closes, so the click has to be scheduled beforehand and
        // is delivered by the event loop that exec() runs.
        QTimer::singleShot(50, &dialog, [&dialog] { QTest::mouseClick(dialog.yesButton(), Qt::LeftButton); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog is reused after being accepted. open() has to reset the result, or a caller
        // would still read the old Accepted while the dialog is up.
        dialog.open();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        dialog.reject();
    }

    void clicksWhileClosingDoNothing_data()
    {
        QTest::addColumn<bool>("okFirst");
        QTest::newRow("Cancel, Cancel") << false;
        QTest::newRow("OK, Cancel") << true;
    }
    void clicksWhileClosingDoNothing()
    {
        QFETCH(bool, okFirst);
        QWidget window;
        window.resize(700, 500);
        window.show();
        AppDialog dialog(QStringLiteral("确认"), &window);
        QSignalSpy cancel(&dialog, &LumoraQt::MessageBoxBase::cancelSignal);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        QTest::mouseClick(okFirst ? dialog.yesButton() : dialog.cancelButton(), Qt::LeftButton);
        // The first click has started the closing, but finished has not been waited for yet. This
        // is the time in which a second click could arrive.
        QVERIFY(dialog.isFinishing());
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 2000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(okFirst ? QDialog::Accepted : QDialog::Rejected));
        // The second click on Cancel is ignored: after OK there is no cancelSignal and the result
        // stays Accepted, and after Cancel the signal is not repeated.
        QCOMPARE(cancel.size(), okFirst ? 0 : 1);
    }

    void activationMakesTheWindowActive()
    {
        // A null widget is accepted and does nothing, so callers needn't check first.
        requestWindowActivation(nullptr);
        QWidget first;
        QWidget second;
        first.show();
        second.show();
        auto *inner = new QWidget(&first);
        // A child widget can't be the active window itself, so the request goes to the window that
        // contains it.
        requestWindowActivation(inner);
        QCOMPARE(QApplication::activeWindow(), &first);
        requestWindowActivation(&second);
        QCOMPARE(QApplication::activeWindow(), &second);
    }

    void aToolTipFilterIsInstalledOnce()
    {
        lumoraToolTip(nullptr, QStringLiteral("x"));
        QWidget widget;
        widget.setToolTip(QStringLiteral("旧提示"));
        // An empty text leaves the existing tip alone instead of clearing it.
        lumoraToolTip(&widget, QString());
        QCOMPARE(widget.toolTip(), QStringLiteral("旧提示"));
        lumoraToolTip(&widget, QStringLiteral("新提示"));
        QCOMPARE(widget.toolTip(), QStringLiteral("新提示"));
        // The filter is a child object of the widget, so counting the direct children shows that
        // the repeated calls left a single one. Two filters would both react to the same hover.
        const auto filters = widget.findChildren<LumoraQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters.first()->toolTipDelay(), 300);
        QCOMPARE(filters.first()->position(), LumoraQt::ToolTipPosition::Top);
    }

    void dialogsOfAProxiedCanvasGoToTheViewsWindow()
    {
        QCOMPARE(visibleWindow(nullptr), static_cast<QWidget *>(nullptr));

        QWidget plain;
        auto *child = new QWidget(&plain);
        QCOMPARE(visibleWindow(child), &plain);

        QGraphicsScene scene;
        QWidget viewWindow;
        // The view is owned by viewWindow, which is declared after the scene and so is destroyed
        // before it.
        auto *view = new QGraphicsView(&scene, &viewWindow);
        Q_UNUSED(view);
        // Has no parent, because QGraphicsScene::addWidget() takes a top-level widget and embeds
        // it through a proxy that the scene owns.
        auto *canvas = new QWidget;
        auto *button = new QWidget(canvas);
        scene.addWidget(canvas);
        // For Qt the embedded canvas is still its own window, although it is never on screen by
        // itself. The search has to go on from the scene to the view showing it and take that
        // view's window.
        QCOMPARE(visibleWindow(button), &viewWindow);
        // A scene nobody shows: the canvas itself.
        QGraphicsScene hidden;
        auto *alone = new QWidget;
        hidden.addWidget(alone);
        QCOMPARE(visibleWindow(alone), alone);
    }
};

TMSL_TEST_MAIN(TestAppDialog)
#include "tst_app_dialog.moc"
