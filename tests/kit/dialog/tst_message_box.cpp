/*
 * Runs a message dialog through Qt Test: its default look, how OK and Cancel end it, how the
 * message text is wrapped, and how the panel is sized and painted. Tests that need a window first
 * show a host, then build the dialog as its child on the stack, so the dialog is destroyed before
 * its parent. Tests of closing start a nested event loop with exec() and schedule their clicks
 * beforehand. Results that depend on layout, focus or a fade are polled, while wrapping is checked
 * straight after the call that causes it.
 */
#include "kit/button/button.h"
#include "kit/dialog/message_box.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace LumoraQt;

namespace {

// Vetoes every accept, so a click on OK must leave the dialog open and send no signal.
class RefusingBox : public MessageBoxBase {
public:
    using MessageBoxBase::MessageBoxBase;
    bool validate() const override { return false; }
};

// A derived dialog with a Cancel button of its own.
class OwnCancelBox : public MessageBoxBase {
public:
    explicit OwnCancelBox(QWidget *parent) : MessageBoxBase(parent)
    {
        // The button bar is the parent and so owns the button. Registering it as the cancel button
        // does not place it; the layout call below does that.
        own = new PushButton(QStringLiteral("Close"), buttonGroup());
        replaceCancelButton(own);
        buttonLayout()->addWidget(own, 1, Qt::AlignVCenter);
    }
    PushButton *own = nullptr;
};

// A shown top-level window of a chosen width. Declare it before the dialog it parents: locals die
// in reverse order, and a parent destroyed first would delete a dialog that lives on the stack.
struct Host {
    QWidget window;
    explicit Host(int width)
    {
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Measures in text columns, not characters, so the result can be compared directly with
// messageColumns() even for wide characters.
int widestLine(const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, Private::textColumns(line));
    return widest;
}

} // namespace

// Qt Test calls the private slots by introspection. A slot ending in _data fills the table for the
// test of the same name, which then runs once per row.
class TstMessageBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so a theme set by one row is not meant to reach the
    // next.
    void init() { test::resetKit(); }

    void baseBuildsTheButtonBar()
    {
        Host host(800);
        MessageBoxBase box(&host.window);
        QCOMPARE(box.view(), box.widget());
        QCOMPARE(box.acceptButton(), box.yesButton());
        QCOMPARE(box.buttonGroup()->objectName(), QStringLiteral("buttonGroup"));
        QCOMPARE(box.buttonGroup()->height(), 81);
        QVERIFY(dynamic_cast<PrimaryPushButton *>(box.yesButton()));
        // The two defaults differ in class: OK is the kit's primary button, while Cancel is not a
        // kit PushButton at all.
        QVERIFY(!dynamic_cast<PushButton *>(box.cancelButton()));
        QCOMPARE(box.yesButton()->text(), QStringLiteral("OK"));
        QCOMPARE(box.cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box.cancelButton()->objectName(), QStringLiteral("cancelButton"));
        QCOMPARE(box.viewLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
        QCOMPARE(box.viewLayout()->spacing(), 12);
        QCOMPARE(box.buttonLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
        QCOMPARE(box.vBoxLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
        // The alpha values are out of 255: 76 is about 30 percent black for the mask, 50 about 20
        // percent for the shadow.
        QCOMPARE(box.maskColor(), QColor(0, 0, 0, 76));
        QCOMPARE(box.shadowColor(), QColor(0, 0, 0, 50));
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("MessageBoxPopup"));
        QCOMPARE(box.widget()->property("lqw").toString(), QStringLiteral("MessageBox"));
        box.open();
        // Focus arrives only once the window system has activated the window, hence the polling.
        QTRY_VERIFY(box.yesButton()->hasFocus());
    }

    void bothButtonsShareTheBarEqually()
    {
        Host host(800);
        MessageBox box(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        box.open();
        QTRY_VERIFY(box.buttonGroup()->width() >= 280);
        // An odd width cannot be halved evenly, so one pixel of difference is allowed.
        QTRY_VERIFY(qAbs(box.yesButton()->width() - box.cancelButton()->width()) <= 1);
    }

    void buttonTextsAreTranslatedInTheBaseContext()
    {
        // Installed before the dialog is built, because the button texts are read right after
        // construction.
        LumoraTranslator *translator = installLumoraTranslator(qApp, QLocale(QStringLiteral("zh_CN")));
        QVERIFY(translator);
        MessageBoxBase box;
        QCOMPARE(box.yesButton()->text(), QStringLiteral("确定"));
        QCOMPARE(box.cancelButton()->text(), QStringLiteral("取消"));
        // A translator applies to the whole application, so it has to come off before later tests
        // compare English texts.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }

    void refusedValidationKeepsTheDialogOpen()
    {
        Host host(800);
        RefusingBox box(&host.window);
        QSignalSpy yes(&box, &MessageBoxBase::yesSignal);
        QSignalSpy finished(&box, &QDialog::finished);
        box.open();
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        // Leaves time for a delayed close to show itself; checking at once could miss one.
        QTest::qWait(200);
        QVERIFY(box.isVisible());
        QVERIFY(!box.isFinishing());
        QCOMPARE(yes.count(), 0);
        QCOMPARE(finished.count(), 0);
    }

    void aDoubleOkClickAcceptsOnce()
    {
        Host host(800);
        MessageBoxBase box(&host.window);
        QSignalSpy yes(&box, &MessageBoxBase::yesSignal);
        QSignalSpy accepted(&box, &QDialog::accepted);
        bool finishingAtSignal = false;
        // Samples the state during the emission. This pins the order: the dialog is already
        // finishing when yesSignal reaches its receivers.
        connect(&box, &MessageBoxBase::yesSignal, this, [&] { finishingAtSignal = box.isFinishing(); });
        // exec() blocks until the dialog ends, so the clicks must be queued first and run inside
        // its event loop. The second click lands while the dialog is finishing and must not count.
        QTimer::singleShot(50, &box, [&box] {
            QTest::mouseClick(box.yesButton(), Qt::LeftButton);
            QTest::mouseClick(box.yesButton(), Qt::LeftButton);
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        QCOMPARE(yes.count(), 1);
        QCOMPARE(accepted.count(), 1);
        QVERIFY(finishingAtSignal);
    }

    void cancelSignalsOnlyForTheCancelButton_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("cancelSignals");
        QTest::newRow("cancel button") << QStringLiteral("cancel") << 1;
        QTest::newRow("escape") << QStringLiteral("escape") << 0;
        QTest::newRow("mask") << QStringLiteral("mask") << 0;
    }
    void cancelSignalsOnlyForTheCancelButton()
    {
        QFETCH(QString, way);
        QFETCH(int, cancelSignals);
        Host host(800);
        MessageBoxBase box(&host.window);
        // Needed by the "mask" row; the other two rows do not depend on it.
        box.setClosableOnMaskClicked(true);
        QSignalSpy cancel(&box, &MessageBoxBase::cancelSignal);
        bool finishingAtSignal = false;
        connect(&box, &MessageBoxBase::cancelSignal, this, [&] { finishingAtSignal = box.isFinishing(); });
        QTimer::singleShot(50, &box, [&] {
            if (way == QLatin1String("cancel")) {
                QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
                QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
            } else if (way == QLatin1String("escape")) {
                // The key goes to the focusable button and travels up to the dialog if the button
                // leaves it unhandled.
                QTest::keyClick(box.yesButton(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(box.windowMask(), Qt::LeftButton, {}, QPoint(3, 3));
            }
        });
        // All three ways end as Rejected, so cancelSignal is what tells the Cancel button from
        // Escape and the mask.
        QCOMPARE(box.exec(), int(QDialog::Rejected));
        QCOMPARE(cancel.count(), cancelSignals);
        // Without a signal the lambda never runs and the flag stays false, so it is checked only
        // for the button row.
        if (cancelSignals)
            QVERIFY(finishingAtSignal);
    }

    void aReplacedCancelButtonTakesOverCancel()
    {
        Host host(800);
        OwnCancelBox box(&host.window);
        QCOMPARE(box.cancelButton(), box.own);
        // The default button must be gone from the child tree at once, and the replacement does
        // not take over its object name.
        QVERIFY(!box.findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QSignalSpy cancel(&box, &MessageBoxBase::cancelSignal);
        QTimer::singleShot(50, &box, [&box] {
            QTest::mouseClick(box.own, Qt::LeftButton);
            // The fade-out runs: a second click is ignored.
            QTest::mouseClick(box.own, Qt::LeftButton);
        });
        QCOMPARE(box.exec(), int(QDialog::Rejected));
        QCOMPARE(cancel.count(), 1);
        box.hideCancelButton();
        QVERIFY(box.own->isHidden());
    }

    void hidingBothButtonsAddsOneStretch()
    {
        MessageBoxBase box;
        box.hideCancelButton();
        // isHidden() reports an explicit hide. isVisible() would be false here anyway, since the
        // dialog is never shown.
        QVERIFY(box.cancelButton()->isHidden());
        // Hidden widgets keep their layout items, so the count is two buttons plus one stretch at
        // the front. Hiding OK as well must not add a second stretch.
        QCOMPARE(box.buttonLayout()->count(), 3);
        QVERIFY(box.buttonLayout()->itemAt(0)->spacerItem());
        QCOMPARE(box.buttonLayout()->stretch(0), 1);
        box.hideYesButton();
        QVERIFY(box.yesButton()->isHidden());
        QCOMPARE(box.buttonLayout()->count(), 3);
    }

    // The measure is the window width divided by 9, rounded down and held between 30 and 100. So
    // 899 gives 99, 1000 gives 111 and is cut to 100, and 200 gives 22 and is raised to 30.
    void wrapColumnsFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << 100;
        QTest::newRow("900") << 900 << 100;
        QTest::newRow("899") << 899 << 99;
        QTest::newRow("450") << 450 << 50;
        QTest::newRow("200") << 200 << 30;
    }
    void wrapColumnsFollowTheWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, columns);
        Host host(windowWidth);
        const QString message = QStringLiteral("word ").repeated(100).trimmed();
        MessageBox box(QStringLiteral("T"), message, &host.window);
        QCOMPARE(box.messageColumns(), columns);
        const QString shown = box.contentLabel()->text();
        QVERIFY(shown.contains(QLatin1Char('\n')));
        QVERIFY(widestLine(shown) <= columns);
        // Guards against wrapping too early. A line of k four-letter words takes 5k - 1 columns,
        // so at 50 columns ten words fill 49, well above the limit of 44.
        QVERIFY(widestLine(shown) > columns - 6);
        // Wrapping changes only the label; the dialog still returns the text as it was given.
        QCOMPARE(box.message(), message);
    }

    void windowResizeAndShowRewrap()
    {
        Host host(1000);
        const QString message = QStringLiteral("word ").repeated(100).trimmed();
        MessageBox box(QStringLiteral("T"), message, &host.window);
        QVERIFY(widestLine(box.contentLabel()->text()) > 90);
        host.window.resize(450, 600);
        // The dialog is not open yet, and no event loop runs between the resize and this check, so
        // the new wrap must already be in place.
        QVERIFY(widestLine(box.contentLabel()->text()) <= 50);
        box.open();
        QTRY_COMPARE(box.widget()->size(), box.widget()->minimumSizeHint());
        QVERIFY(widestLine(box.contentLabel()->text()) <= 50);
        QVERIFY(box.widget()->width() < 450);
        // Growing the window again widens the measure again.
        host.window.resize(1000, 600);
        QVERIFY(widestLine(box.contentLabel()->text()) > 90);
    }

    void aTitleWiderThanTheWindowWidensTheMeasure()
    {
        Host host(300);
        const QString title = QStringLiteral("A rather long title that is wider than the window");
        MessageBox box(title, QStringLiteral("x"), &host.window);
        const int titleWidth = box.titleLabel()->sizeHint().width();
        // Font metrics decide the title width, so this first confirms that the title really is
        // wider than the 300-pixel window.
        QVERIFY2(titleWidth > 300, qPrintable(QString::number(titleWidth)));
        // The title replaces the window as the basis: a title of 360 pixels gives 40 columns,
        // where the window alone would give 33.
        QCOMPARE(box.messageColumns(), qMax(30, titleWidth / 9));
        QCOMPARE(box.windowTitle(), title);
    }

    void wideCharactersCountTwoColumns()
    {
        Host host(450);
        MessageBox box(QStringLiteral("T"), QString(60, QChar(0x6cf5)), &host.window);
        const QStringList lines = box.contentLabel()->text().split(QLatin1Char('\n'));
        // At 450 pixels the measure is 50 columns, and each character takes two, so 25 fit on a
        // line. The 60 characters, with no space to break at, split into 25, 25 and 10.
        QCOMPARE(lines, QStringList({QString(25, QChar(0x6cf5)), QString(25, QChar(0x6cf5)), QString(10, QChar(0x6cf5))}));
    }

    void ownLineBreaksAndMarkupStayAsTyped()
    {
        Host host(800);
        const QString message = QStringLiteral("<img src=x>\n<b>y</b>");
        MessageBox box(QStringLiteral("<i>t</i>"), message, &host.window);
        QCOMPARE(box.contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(box.titleLabel()->textFormat(), Qt::PlainText);
        // Both lines are far shorter than the 88 columns of an 800-pixel window, so the only line
        // break is the typed one.
        QCOMPARE(box.contentLabel()->text(), message);
        QCOMPARE(box.titleLabel()->text(), QStringLiteral("<i>t</i>"));
        QCOMPARE(box.messageLabel(), box.contentLabel());
    }

    void anEmptyMessageLeavesThePanelAsWideAsTitleOrBar_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short title") << QStringLiteral("T");
        QTest::newRow("long title") << QStringLiteral("A title longer than the bar of the message box");
    }
    void anEmptyMessageLeavesThePanelAsWideAsTitleOrBar()
    {
        QFETCH(QString, title);
        Host host(800);
        MessageBox box(title, QString(), &host.window);
        QVERIFY(box.contentLabel()->text().isEmpty());
        // The 48 is the 24-pixel margin on the left plus the one on the right.
        const int titleWidth = box.titleLabel()->minimumSizeHint().width() + 48;
        const int frame = box.widget()->width() - box.widget()->contentsRect().width();
        // The bar sets a floor of 280. A title of 200 pixels needs 248 and leaves the panel at
        // 280, while one of 300 widens it to 348, plus the frame in both cases.
        QCOMPARE(box.widget()->width(), qMax(280, titleWidth) + frame);
    }

    void contentCopyableSetsTheInteraction()
    {
        MessageBox box(QStringLiteral("T"), QStringLiteral("m"), nullptr);
        QCOMPARE(box.contentLabel()->contextMenuPolicy(), Qt::CustomContextMenu);
        // The label must not wrap by itself, because the dialog puts the line breaks into the
        // text.
        QVERIFY(!box.contentLabel()->wordWrap());
        QCOMPARE(box.contentLabel()->objectName(), QStringLiteral("contentLabel"));
        QCOMPARE(box.titleLabel()->objectName(), QStringLiteral("titleLabel"));
        box.setContentCopyable(true);
        QCOMPARE(box.contentLabel()->textInteractionFlags(), Qt::TextSelectableByMouse);
        box.setContentCopyable(false);
        QCOMPARE(box.contentLabel()->textInteractionFlags(), Qt::NoTextInteraction);
        // A box of its own without a parent wraps at 100 columns.
        QCOMPARE(box.messageColumns(), 100);
    }

    void sheetPaintsTheButtonBar_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("light") << int(Theme::Light) << QColor(243, 243, 243);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(32, 32, 32);
    }
    void sheetPaintsTheButtonBar()
    {
        QFETCH(int, theme);
        QFETCH(QColor, bar);
        // Set before the dialog is built, so it is created under the theme being tested.
        ThemeManager::instance()->setTheme(Theme(theme));
        Host host(800);
        MessageBox box(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        box.open();
        QTRY_COMPARE(box.widget()->size(), box.widget()->minimumSizeHint());
        // Waits until no graphics effect is left on the dialog, as one still running could alter
        // the sampled colour.
        QTRY_VERIFY(box.graphicsEffect() == nullptr);
        // Five pixels down lies inside the bar's 24-pixel top margin, so the sample hits the
        // background and not a button.
        const QColor seen = test::pixelAt(box.buttonGroup(), QPoint(box.buttonGroup()->width() / 2, 5));
        QVERIFY2(test::sameColor(seen, bar), qPrintable(test::colorText(seen)));
    }
};

// The test class is declared with Q_OBJECT in a source file, so its moc output has to be included
// here, after the class definition.
TMSL_TEST_MAIN(TstMessageBox)
#include "tst_message_box.moc"
