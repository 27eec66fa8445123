/*
 * Shows MessageDialog over a real window and checks its text wrapping, its geometry, the signals
 * of its two buttons and its painted colours. Tests that open the dialog first build a
 * MessageDialogHost, because the dialog covers that window and needs it exposed. QtTest calls
 * init() before each test function and each data row, so every row starts from a reset kit.
 * Closing is gradual: a button press sends its signal first and the dialog hides later, so checks
 * on the end state poll for it.
 */
#include "kit/dialog/message_dialog.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

struct MessageDialogHost {
    QWidget window;
    explicit MessageDialogHost(int width = 800)
    {
        window.setGeometry(120, 90, width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Measures in the kit's own text columns, not in characters, so the result can be held against the
// wrap limit. Lines are split at the newlines the wrapping put in.
int messageDialogWidestLine(const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, Private::textColumns(line));
    return widest;
}

} // namespace

class TstMessageDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void longMessagesWrapAt71Columns()
    {
        MessageDialogHost host(1200);
        // 200 characters without a space force breaks inside a word. At 71 columns they give lines
        // of 71, 71 and 58, hence at least two newlines.
        const QString message = QString(QStringLiteral("abcdefghij")).repeated(20);
        MessageDialog dialog(QStringLiteral("Title"), message, &host.window);
        QCOMPARE(dialog.property("lqw").toString(), QStringLiteral("MessageDialog"));
        QCOMPARE(dialog.widget()->property("lqw").toString(), QStringLiteral("MessageDialog"));
        QCOMPARE(dialog.windowMask()->objectName(), QStringLiteral("windowMask"));
        QCOMPARE(dialog.contentLabel()->textFormat(), Qt::PlainText);
        const QString shown = dialog.contentLabel()->text();
        QVERIFY(shown.count(QLatin1Char('\n')) >= 2);
        QVERIFY(messageDialogWidestLine(shown) <= 71);
        // Taking the newlines out must give back the message exactly: wrapping may add breaks but
        // not drop or replace a character.
        QCOMPARE(QString(shown).remove(QLatin1Char('\n')), message);
        dialog.open();
        const int w = dialog.widget()->width();
        const int h = dialog.widget()->height();
        QVERIFY(w <= 540);
        QCOMPARE(dialog.titleLabel()->pos(), QPoint(24, 24));
        QCOMPARE(dialog.contentLabel()->pos(), QPoint(24, 56));
        QCOMPARE(h, dialog.contentLabel()->y() + dialog.contentLabel()->height() + 92);
        // 54 is the two side margins of 24 plus a gap of 6. For w = 540 each button is 243 wide,
        // the left one spans 24 to 267 and the right one starts at 273.
        QCOMPARE(dialog.yesButton()->size(), QSize((w - 54) / 2, 32));
        QCOMPARE(dialog.cancelButton()->size(), QSize((w - 54) / 2, 32));
        QCOMPARE(dialog.yesButton()->pos(), QPoint(24, h - 56));
        QCOMPARE(dialog.cancelButton()->pos(), QPoint(w - (w - 54) / 2 - 24, h - 56));
        QCOMPARE(dialog.yesButton()->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    }

    void plainTextStaysPlain()
    {
        MessageDialog dialog(QStringLiteral("<b>t</b>"), QStringLiteral("<img src=x>\n<b>y</b>"), nullptr);
        QCOMPARE(dialog.contentLabel()->text(), QStringLiteral("<img src=x>\n<b>y</b>"));
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("<b>t</b>"));
    }

    void signalsComeBeforeTheFadeAndOnce_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void signalsComeBeforeTheFadeAndOnce()
    {
        QFETCH(bool, ok);
        MessageDialogHost host;
        MessageDialog dialog(QStringLiteral("T"), QStringLiteral("m"), &host.window);
        QSignalSpy yes(&dialog, &MessageDialog::yesSignal);
        QSignalSpy cancel(&dialog, &MessageDialog::cancelSignal);
        // Starts as true so that the check further down also fails when neither signal ever ran
        // the probe.
        bool finishingAtSignal = true;
        const auto probe = [&] { finishingAtSignal = dialog.isFinishing(); };
        connect(&dialog, &MessageDialog::yesSignal, this, probe);
        connect(&dialog, &MessageDialog::cancelSignal, this, probe);
        dialog.open();
        QPushButton *button = ok ? dialog.yesButton() : dialog.cancelButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(dialog.isFinishing());
        // Both clicks land while the dialog is already finishing. They must neither repeat the
        // signal, nor send the other one, nor change the result.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(ok ? dialog.cancelButton() : dialog.yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(!finishingAtSignal);
        QCOMPARE(yes.count(), ok ? 1 : 0);
        QCOMPARE(cancel.count(), ok ? 0 : 1);
        QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void sheetPaintsTheButtonsPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("button");
        QTest::addColumn<QColor>("panel");
        QTest::newRow("light") << false << QColor(204, 204, 204) << QColor(255, 255, 255);
        QTest::newRow("dark") << true << QColor(51, 51, 51) << QColor(23, 23, 23);
    }

    void sheetPaintsTheButtonsPerTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, button);
        QFETCH(QColor, panel);
        // The light row sets nothing and relies on the theme that init() leaves.
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        MessageDialogHost host;
        MessageDialog dialog(QStringLiteral("T"), QStringLiteral("A message"), &host.window);
        dialog.open();
        // Waits until the opening effect is gone, since colours sampled under it could be blended.
        QTRY_VERIFY(!dialog.graphicsEffect());
        const QImage image = test::renderWidget(dialog.widget());
        const QColor fill = image.pixelColor(dialog.yesButton()->geometry().topLeft() + QPoint(3, 3));
        // (10, 10) lies in the 24 px margin before the title, so only the panel is sampled.
        const QColor body = image.pixelColor(10, 10);
        QVERIFY2(test::sameColor(fill, button), qPrintable(test::colorText(fill)));
        QVERIFY2(test::sameColor(body, panel), qPrintable(test::colorText(body)));
        QCOMPARE(dialog.titleLabel()->font().pixelSize(), 18);
        QCOMPARE(dialog.contentLabel()->font().pixelSize(), 14);
    }
};

TMSL_TEST_MAIN(TstMessageDialog)
#include "tst_message_dialog.moc"
