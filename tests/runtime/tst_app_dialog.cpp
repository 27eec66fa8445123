// The common dialog of a running project: the kit's message box drawn over the window it is
// parented on, opened without blocking, and the window that dialogs of a proxied canvas go to.
#include "runtime/app_dialog.h"
#include "tests/support/test_main.h"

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
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->geometry(), window.rect());
        QVERIFY(dialog->widget()->width() >= 460 && dialog->widget()->height() >= 275);
        QVERIFY(dialog->widget()->isAncestorOf(content));

        QTest::mouseClick(accept ? dialog->yesButton() : dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 2000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(accept ? QDialog::Accepted : QDialog::Rejected));
        QVERIFY(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 2000));
        QCOMPARE(finished.size(), 1);
    }

    void aSmallScreenKeepsTheButtonsInView()
    {
        // An operator panel of 480 × 272: the preferred 520 × 440 would push the buttons out.
        QWidget window;
        window.resize(480, 272);
        window.show();
        auto *dialog = new AppDialog(QStringLiteral("确认下发"), &window);
        dialog->setPreferredSize(QSize(520, 440));
        dialog->open();
        QVERIFY(dialog->isVisible());
        const QRect panel = dialog->widget()->geometry();
        QVERIFY2(dialog->rect().contains(panel), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(panel.x()).arg(panel.y())
                                                                .arg(panel.width()).arg(panel.height())));
        const QRect yes(dialog->yesButton()->mapTo(dialog, QPoint(0, 0)), dialog->yesButton()->size());
        QVERIFY(dialog->rect().contains(yes));
        // The window grows: the panel takes its preferred size again.
        window.resize(800, 600);
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->widget()->width() >= 520; }, 2000));
        QVERIFY(dialog->widget()->height() >= 440);
        dialog->reject();
    }

    void dialogsOfAProxiedCanvasGoToTheViewsWindow()
    {
        QCOMPARE(visibleWindow(nullptr), static_cast<QWidget *>(nullptr));

        QWidget plain;
        auto *child = new QWidget(&plain);
        QCOMPARE(visibleWindow(child), &plain);

        QGraphicsScene scene;
        QWidget viewWindow;
        auto *view = new QGraphicsView(&scene, &viewWindow);
        Q_UNUSED(view);
        auto *canvas = new QWidget;
        auto *button = new QWidget(canvas);
        scene.addWidget(canvas);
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
