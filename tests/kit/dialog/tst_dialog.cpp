/*
 * Checks the message dialog with its window frame, centring, message wrapping, validation, closing
 * and per-theme painting. Dialogs are opened without blocking, which lets the test click their
 * buttons and look at the state straight afterwards. Tests about position or clicks use a shown
 * host window, while those about text and painting mostly do without a parent. Painting tests take
 * the shadow effect off the panel before they render and sample single pixels.
 */
#include "kit/button/button.h"
#include "kit/dialog/dialog.h"
#include "kit/dialog/message_dialog.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace LumoraQt;

namespace {

// Refuses every attempt to accept, so a test can watch what the accept button does when validation
// fails.
class RefusingDialog : public Dialog {
public:
    using Dialog::Dialog;
    bool validate() const override { return false; }
};

// Sits away from the screen's corner, so a dialog left at the origin would not pass for a centred
// one. Declare it before the dialog, which is its child and has to be destroyed first.
struct DialogHost {
    QWidget window;
    explicit DialogHost(int width = 800)
    {
        window.setGeometry(120, 90, width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Measures with the kit's own textColumns(), so the result is in the same unit as the limit that
// the wrapping works with.
int dialogWidestLine(const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, Private::textColumns(line));
    return widest;
}

} // namespace

class TstDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void buildsAFramelessShadowedWindow()
    {
        DialogHost host;
        Dialog dialog(QStringLiteral("Title"), QStringLiteral("Message"), &host.window);
        QVERIFY(dialog.isWindow());
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.property("lqw").toString(), QStringLiteral("DialogPopup"));
        QCOMPARE(dialog.view()->property("lqw").toString(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.widget(), dialog.view());
        // Several accessors are second names for one object. Comparing the pointers makes sure a
        // change through one name is seen through the other.
        QCOMPARE(dialog.messageLabel(), dialog.contentLabel());
        QCOMPARE(dialog.textLayout(), dialog.viewLayout());
        QCOMPARE(dialog.acceptButton(), dialog.yesButton());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Title"));
        QCOMPARE(dialog.windowTitleLabel()->text(), QStringLiteral("Title"));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Title"));
        QCOMPARE(dialog.buttonGroup()->height(), 81);
        QVERIFY(dynamic_cast<PrimaryPushButton *>(dialog.yesButton()));
        QCOMPARE(dialog.cancelButton()->objectName(), QStringLiteral("cancelButton"));
        QCOMPARE(dialog.viewLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
        // Blur 30 offset (0, 8): the shadow sticks out 30 left and right, 22 above, 38 below.
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(31, 23, 31, 39));
        // The window starts fully transparent and becomes opaque only after it is opened, so tests
        // that need it visible on screen have to wait for the opacity.
        QCOMPARE(dialog.windowOpacity(), 0.0);
        dialog.setTitleBarVisible(false);
        QVERIFY(dialog.windowTitleLabel()->isHidden());
    }

    void panelCentreLandsOnTheParentWindowCentre()
    {
        DialogHost host;
        Dialog dialog(QStringLiteral("Title"), QStringLiteral("A question?"), &host.window);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The panel is centred, not the whole window. The shadow margins are 23 above and 39
        // below, so the window's own centre lies 8 px lower than the panel's.
        const QPoint panelCentre = dialog.pos() + dialog.view()->geometry().center();
        const QPoint windowCentre = host.window.frameGeometry().center();
        // One pixel of difference is allowed, because the centre of an even-sized rectangle falls
        // between two pixels.
        QVERIFY2((panelCentre - windowCentre).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                .arg(panelCentre.x())
                                .arg(panelCentre.y())
                                .arg(windowCentre.x())
                                .arg(windowCentre.y())));
        QTRY_COMPARE(dialog.windowOpacity(), 1.0);
    }

    void aShortMessageGivesTheMinimumPanel()
    {
        DialogHost host;
        Dialog dialog(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        dialog.open();
        const QMargins m = dialog.layout()->contentsMargins();
        // The minimum applies to the panel, and the shadow margins come on top: 240 + 31 + 31 =
        // 302 wide and 192 + 23 + 39 = 254 high.
        QVERIFY(dialog.width() >= 240 + m.left() + m.right());
        QVERIFY(dialog.height() >= 192 + m.top() + m.bottom());
        QVERIFY(dialog.view()->width() >= 240);
        QVERIFY(dialog.view()->height() >= 192);
    }

    void messageWrapsByTheParentWidth_data()
    {
        QTest::addColumn<int>("parentWidth");
        QTest::addColumn<int>("columns");
        // The rows fit one column per 9 px of parent width, rounded down and kept between 30 and
        // 140: 1259 / 9 = 139.9 gives 139, 200 / 9 = 22 is raised to 30, and 1300 / 9 = 144 is cut
        // to 140. Without a parent it is 100.
        QTest::newRow("450 → 50") << 450 << 50;
        QTest::newRow("200 → 30") << 200 << 30;
        QTest::newRow("1259 → 139") << 1259 << 139;
        QTest::newRow("1300 → 140") << 1300 << 140;
        QTest::newRow("no parent → 100") << 0 << 100;
    }

    void messageWrapsByTheParentWidth()
    {
        QFETCH(int, parentWidth);
        QFETCH(int, columns);
        // Never shown, since only its width matters. It stands before the dialog so that the
        // dialog, its child, is destroyed first.
        QWidget parent;
        parent.resize(parentWidth, 300);
        Dialog dialog(parentWidth ? &parent : nullptr);
        dialog.setTitle(QStringLiteral("T"));
        QCOMPARE(dialog.messageColumns(), columns);
        const QString message = QString(QStringLiteral("word ")).repeated(80);
        dialog.setMessage(message);
        const QString shown = dialog.contentLabel()->text();
        QVERIFY(dialogWidestLine(shown) <= columns);
        // The message has 80 * 5 = 400 characters, so 50 columns need at least 8 lines, or 7
        // breaks. The check keeps a dialog that broke too seldom from passing.
        QVERIFY(shown.count(QLatin1Char('\n')) >= 400 / columns - 1);
        // Not rewrapped when the parent changes later.
        parent.resize(parentWidth + 500, 300);
        QCOMPARE(dialog.contentLabel()->text(), shown);
    }

    void textsArePlain()
    {
        Dialog dialog(QStringLiteral("<i>t</i>"), QStringLiteral("<img src=x>\n<b>y</b>"), nullptr);
        QCOMPARE(dialog.contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.windowTitleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.contentLabel()->text(), QStringLiteral("<img src=x>\n<b>y</b>"));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("<i>t</i>"));
        // Two lines of text need about twice the font height, so this fails if the line break in
        // the plain text were swallowed.
        QVERIFY(dialog.contentLabel()->sizeHint().height() > 2 * dialog.contentLabel()->fontMetrics().height() - 4);
        dialog.setContentCopyable(true);
        QCOMPARE(dialog.contentLabel()->textInteractionFlags(), Qt::TextSelectableByMouse);
        dialog.setContentCopyable(false);
        QCOMPARE(dialog.contentLabel()->textInteractionFlags(), Qt::NoTextInteraction);
    }

    void refusedValidationKeepsItOpen()
    {
        DialogHost host;
        RefusingDialog dialog(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        QSignalSpy yes(&dialog, &Dialog::yesSignal);
        dialog.open();
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(yes.count(), 0);
        // 0 is the result before any answer and also the value of Rejected, so the proof that the
        // dialog was not closed is its visibility above.
        QCOMPARE(dialog.result(), 0);
    }

    void buttonsCloseAtOnce_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void buttonsCloseAtOnce()
    {
        QFETCH(bool, ok);
        DialogHost host;
        Dialog dialog(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        // One recorder listens to all three signals, because their order relative to each other
        // matters and separate spies would not show it.
        test::SignalRecorder recorder;
        recorder.record(&dialog, &QDialog::finished);
        recorder.record(&dialog, &Dialog::yesSignal);
        recorder.record(&dialog, &Dialog::cancelSignal);
        dialog.open();
        QTest::mouseClick(ok ? dialog.yesButton() : dialog.cancelButton(), Qt::LeftButton);
        // No fade-out: hidden and finished before the click returns, the signal after it.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Comparing the whole list also rules out that the other button's signal was sent or that
        // one came twice.
        QCOMPARE(recorder.names(), QStringList({QStringLiteral("finished"), ok ? QStringLiteral("yesSignal")
                                                                             : QStringLiteral("cancelSignal")}));
    }

    void hidingButtonsLeavesOneStretch()
    {
        Dialog dialog;
        const int before = dialog.buttonLayout()->count();
        dialog.hideCancelButton();
        dialog.hideYesButton();
        // A hidden widget keeps its item in the layout, so the count grows by the stretch alone.
        // Hiding the second button must not add another one.
        QCOMPARE(dialog.buttonLayout()->count(), before + 1);
        QVERIFY(dialog.buttonLayout()->itemAt(0)->spacerItem());
    }

    void hairlineFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void hairlineFollowsTheTheme()
    {
        QFETCH(bool, dark);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        Dialog dialog(QStringLiteral("T"), QStringLiteral("m"), nullptr);
        dialog.adjustDialogSize();
        // The shadow would tint the pixels around the panel and hide whether the line itself was
        // drawn. Passing null removes and deletes the effect.
        dialog.view()->setGraphicsEffect(nullptr);
        dialog.show();
        const QImage image = test::renderPainted(&dialog);
        const QRect panel = dialog.view()->geometry();
        // Half a pixel outside the panel's left edge, halfway down.
        const QColor line = image.pixelColor(panel.x() - 1, panel.center().y());
        // Comes before the colour check, since the red of a fully transparent pixel says nothing.
        // The line is light in the dark theme and dark in the light one.
        QVERIFY2(line.alpha() > 0, qPrintable(test::colorText(line)));
        QCOMPARE(line.red() > 128, dark);
    }

    void sheetPaintsThePanelPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QColor>("strip");
        QTest::newRow("light") << false << QColor(255, 255, 255) << QColor(243, 243, 243);
        QTest::newRow("dark") << true << QColor(43, 43, 43) << QColor(32, 32, 32);
    }

    void sheetPaintsThePanelPerTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, panel);
        QFETCH(QColor, strip);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        Dialog dialog(QStringLiteral("Title"), QStringLiteral("m"), nullptr);
        dialog.show();
        // The shadow effect would draw the panel into the dialog, not into its own picture.
        dialog.view()->setGraphicsEffect(nullptr);
        const QImage image = test::renderWidget(dialog.view());
        const int middle = dialog.view()->width() / 2;
        // Samples 8 px below the title bar for the panel's background and 4 px from the top for
        // the bar itself, two areas with different colours in both themes.
        const QColor body = image.pixelColor(middle, dialog.windowTitleLabel()->height() + 8);
        const QColor title = image.pixelColor(middle, 4);
        QVERIFY2(test::sameColor(body, panel), qPrintable(test::colorText(body)));
        QVERIFY2(test::sameColor(title, strip), qPrintable(test::colorText(title)));
        QCOMPARE(dialog.titleLabel()->font().pixelSize(), 20);
        QCOMPARE(dialog.windowTitleLabel()->font().pixelSize(), 12);
        QCOMPARE(dialog.contentLabel()->font().pixelSize(), 14);
    }
};

TMSL_TEST_MAIN(TstDialog)
#include "tst_dialog.moc"
