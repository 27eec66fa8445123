// The bit binding dialog answered by the modal driver: the channel it is given, the channel check
// under the form, cancel and accept, and pictures of the dialog in both themes.
#include "tests/designer/can/can_form_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

using namespace tmsl;
using namespace tmsl::test;

// Each test starts a modal driver first and then calls editCanBitBinding, which returns only after
// the driver's callback has answered the dialog. What the callback sees is copied into locals and
// checked after the call, in the slot itself, where a failed check ends the test. The call gives
// the edited binding as JSON, or nothing when cancelled.
class CanBitBindingDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unknownChannelOffersTheChooser()
    {
        bool shown = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("canBitBindingDialog"));
            shown = canChooserShown(dialog);
            cancelDialog(dialog);
        });
        // The default source has no properties, so nothing tells the dialog how long message 123
        // is and the user has to choose the map's length.
        const std::optional<QJsonObject> result =
            editCanBitBinding(nullptr, objectFromJson(R"({"canId":"123"})"), CanSignalSource{}, nullptr);
        QVERIFY(driver.answered());
        QVERIFY(shown);
        QVERIFY(!result);
    }

    void faultyInlineSignalsLeaveTheDbcInCharge()
    {
        QTemporaryDir dir;
        QVERIFY(writeFormDbc(dir.filePath(QStringLiteral("form.dbc"))));
        // The canSignals text is not a signal definition, yet the DBC must still supply the
        // length: canId 400 is 0x400, message 1024 in the file, with 64 bytes. A known length also
        // hides the chooser.
        const CanSignalSource source{QStringLiteral("c"), QStringLiteral("CAN0"),
                                     QJsonObject{{QStringLiteral("dbcFile"), dir.filePath(QStringLiteral("form.dbc"))},
                                                 {QStringLiteral("canSignals"), QStringLiteral("no signal here")},
                                                 {QStringLiteral("canFd"), true}},
                                     QStringLiteral("CAN0")};
        // Both locals start at values the checks below reject, so a callback that did not run
        // cannot pass.
        bool shown = true;
        int bytes = 0;
        ModalDialogDriver driver([&](QDialog *dialog) {
            shown = canChooserShown(dialog);
            bytes = canMapBytes(dialog);
            cancelDialog(dialog);
        });
        QVERIFY(!editCanBitBinding(nullptr, objectFromJson(R"({"canId":"400"})"), source, nullptr));
        QVERIFY(driver.answered());
        QVERIFY(!shown);
        QCOMPARE(bytes, 64);
    }

    void channelProblemKeepsTheDialogOpenUntilFixed()
    {
        // Without CAN FD the channel carries 8 bytes, bits 0 to 63. The binding's start bit 64
        // lies just past them, while start bit 8 with length 8 ends at bit 15 and fits.
        const CanSignalSource source{QStringLiteral("c"), QStringLiteral("CAN1"),
                                     QJsonObject{{QStringLiteral("canFd"), false}}, QStringLiteral("CAN1 · Motor")};
        QString problem;
        bool stayedOpen = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // The first accept is refused, so the dialog is still there to be read and corrected.
            // The second accept, after the new start bit, is the one that closes it.
            acceptDialog(dialog);
            auto *label = canPart<LumoraQt::CaptionLabel>(dialog, "canBitBindingProblem");
            problem = label->isHidden() ? QString() : label->text();
            stayedOpen = dialog->isVisible();
            canPart<LumoraQt::SpinBox>(dialog, "canSignalStartBit")->setValue(8);
            acceptDialog(dialog);
        });
        const std::optional<QJsonObject> result =
            editCanBitBinding(nullptr, objectFromJson(R"({"canId":"123","canStartBit":64,"canFactor":2})"), source, nullptr);
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(problem, QStringLiteral("CAN1 · Motor 的信号位域超出 8 字节的报文范围"));
        QVERIFY(stayedOpen);
        QVERIFY(result);
        // The whole object is compared, so an extra key would fail as well. Keys absent from the
        // input come back with their defaults, such as length 8 and Intel order, while the given
        // factor 2 is kept.
        const QJsonObject expected = objectFromJson(R"({"canId":"123","canStartBit":8,"canBitLength":8,"canByteOrder":"Intel",
            "canSigned":false,"canValueType":"","canFactor":2,"canOffset":0,"canPrefix":""})");
        QCOMPARE(*result, expected);
    }

    void picturesOfBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }

    void picturesOfBothThemes()
    {
        QFETCH(int, theme);
        auto *themes = LumoraQt::ThemeManager::instance();
        // The theme belongs to the whole process, so the old one is kept here and put back before
        // the first QVERIFY, whose failure would leave the function early.
        const LumoraQt::Theme before = themes->theme();
        themes->setTheme(LumoraQt::Theme(theme));
        QWidget window;
        // Qt treats the window as shown and lays it out, but nothing appears on the screen.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(900, 720);
        window.show();
        QImage picture;
        ModalDialogDriver driver([&](QDialog *dialog) {
            canEdit(dialog, "canSignalSample")->setText(QStringLiteral("18FF50E5#0120FF"));
            // The opening fade ends before the picture is taken.
            QElapsedTimer clock;
            clock.start();
            // The graphics effect is taken as the sign that the fade is still running. The clock
            // limits the wait to about a second, so an effect that stays cannot hang the test.
            while (dialog->graphicsEffect() && clock.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::processEvents();
            picture = window.grab().toImage();
            cancelDialog(dialog);
        });
        const CanSignalSource source{QStringLiteral("c"), QStringLiteral("CAN1"),
                                     QJsonObject{{QStringLiteral("canFd"), true}}, QStringLiteral("CAN1")};
        // The sample bytes 01 20 FF read in Intel order as 0xFF2001, so the twelve bits from bit
        // 12 hold 0xFF2. The first byte equals the binding's prefix 01.
        editCanBitBinding(nullptr, objectFromJson(R"({"canId":"18FF50E5","canStartBit":12,"canBitLength":12,"canPrefix":"01"})"),
                          source, &window);
        themes->setTheme(before);
        QVERIFY(driver.answered());
        QVERIFY(!picture.isNull());
        // The theme is part of the file name, so the second data row does not overwrite the
        // picture of the first.
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("can_bit_binding-%1.png")
                                               .arg(theme == int(LumoraQt::Theme::Dark) ? QStringLiteral("dark")
                                                                                         : QStringLiteral("light")));
        QVERIFY(picture.save(file));
    }
};

TMSL_TEST_MAIN(CanBitBindingDialogTest)
#include "tst_can_bit_binding_dialog.moc"
