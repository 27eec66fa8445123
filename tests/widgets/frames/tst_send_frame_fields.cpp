// The dialog that fills a send template's fields by hand, driven from inside its own event loop.
#include "widgets/frames/send_frame_fields.h"

#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"
#include "tests/widgets/frames/frames_fixture.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// AA 55, the command byte 10 at 2, addr at 3, value (uint16) at 4–5, a sum checksum at 6.
QJsonObject deviceConfig()
{
    return QJsonObject{{"header", "AA 55"},
                       {"footer", ""},
                       {"idleTimeout", 10},
                       {"checksum", "和校验"},
                       {"matchBytes", "10"},
                       {"matchOffset", 2},
                       {"fields", QJsonArray{frameField("addr", 1, 1, "uint8"), frameField("value", 2, 2, "uint16")}},
                       {"sendRequiredFields", QJsonArray{"addr"}}};
}

QJsonObject templatesWith(const QJsonObject &config)
{
    return QJsonObject{{"t", QJsonObject{{"name", "设备"}, {"parser", "hex"}, {"parserConfig", config}}}};
}

const QJsonObject kWidget{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}};

// Runs the dialog over a window and calls act on it once it is shown; act closes it.
std::optional<QJsonObject> runDialog(const QJsonObject &config, const QJsonObject &values, SendFrameAction action,
                                     std::function<void(AppDialog *)> act, QWidget *window = nullptr)
{
    std::unique_ptr<QWidget> own;
    if (!window) {
        own = std::make_unique<QWidget>();
        window = own.get();
        window->resize(1000, 800);
        window->show();
    }
    QPointer<QWidget> guard = window;
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [guard, act, weak = std::weak_ptr(attempt)](int left) {
        AppDialog *dialog = guard ? guard->findChild<AppDialog *>("manualSendFieldsDialog") : nullptr;
        if (dialog && dialog->isVisible()) {
            act(dialog);
            return;
        }
        if (const auto next = weak.lock(); next && left > 0)
            QTimer::singleShot(10, [next, left] { (*next)(left - 1); });
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(300); });
    return editSendFrameFields(kWidget, templatesWith(config), values, window, action);
}

LumoraQt::LineEdit *editFor(AppDialog *dialog, const QString &name)
{
    for (auto *edit : dialog->findChildren<LumoraQt::LineEdit *>()) {
        if (edit->accessibleName() == name || edit->accessibleName() == name + QStringLiteral("（必填）"))
            return edit;
    }
    return nullptr;
}

} // namespace

class TstSendFrameFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noTemplateOrFieldShowsNothing()
    {
        QWidget window;
        bool shown = false;
        QTimer::singleShot(0, [&] { shown = window.findChild<AppDialog *>() != nullptr; });
        const QJsonObject widget{{"commandMode", "HEX"}, {"sendFrameTemplateId", "missing"}};
        QVERIFY(!editSendFrameFields(widget, templatesWith(deviceConfig()), {}, &window, SendFrameAction::SendOnce));
        QJsonObject bare = deviceConfig();
        bare.insert("fields", QJsonArray());
        QVERIFY(!editSendFrameFields(kWidget, templatesWith(bare), {}, &window, SendFrameAction::View));
        QTest::qWait(20);
        QVERIFY(!shown);
        QVERIFY(!window.findChild<AppDialog *>());
    }

    void buttonsFollowTheAction_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<bool>("cancelShown");
        QTest::newRow("view") << 0 << "关闭" << false;
        QTest::newRow("send once") << 1 << "发送" << true;
        QTest::newRow("start periodic") << 2 << "开始周期发送" << true;
        QTest::newRow("apply") << 3 << "应用" << true;
        QTest::newRow("unknown") << 9 << "确定" << true;
    }
    void buttonsFollowTheAction()
    {
        QFETCH(int, action);
        QFETCH(QString, okText);
        QFETCH(bool, cancelShown);
        QString text;
        bool cancel = false;
        QString title;
        runDialog(deviceConfig(), {}, SendFrameAction(action), [&](AppDialog *dialog) {
            text = dialog->yesButton()->text();
            cancel = dialog->cancelButton()->isVisible();
            title = dialog->titleLabel()->text();
            dialog->reject();
        });
        QCOMPARE(text, okText);
        QCOMPARE(cancel, cancelShown);
        QCOMPARE(title, QStringLiteral("按模板字段填写 · 设备"));
    }

    void preferredHeightGrowsWithFieldsUpToFive_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("height");
        QTest::newRow("two") << 2 << 474;
        QTest::newRow("eight") << 8 << 588;
    }
    void preferredHeightGrowsWithFieldsUpToFive()
    {
        QFETCH(int, fields);
        QFETCH(int, height);
        QJsonArray list;
        for (int i = 0; i < fields; ++i)
            list.append(frameField(QStringLiteral("f%1").arg(i), i, 1, "uint8"));
        const QJsonObject config{{"header", "AA"}, {"footer", ""}, {"idleTimeout", 10}, {"fields", list}};
        QSize size;
        runDialog(config, {}, SendFrameAction::View, [&](AppDialog *dialog) {
            size = dialog->preferredSize();
            dialog->reject();
        });
        QCOMPARE(size, QSize(820, height));
    }

    void rowsShowStoredTextsDefaultsAndRequiredLabels()
    {
        QJsonObject config = deviceConfig();
        config.insert("sendDefaults", QJsonObject{{"addr", "7"}, {"value", "9"}});
        QJsonArray fields = config.value("fields").toArray();
        fields.append(frameField("<b>raw</b>", 4, 1, "HEX"));
        config.insert("fields", fields);
        QString addr, value, raw, rawPlaceholder, valuePlaceholder;
        QStringList labels;
        runDialog(config, QJsonObject{{"addr", 5}, {"value", "300"}}, SendFrameAction::View, [&](AppDialog *dialog) {
            addr = editFor(dialog, "addr")->text();
            value = editFor(dialog, "value")->text();
            raw = editFor(dialog, "<b>raw</b>")->text();
            rawPlaceholder = editFor(dialog, "<b>raw</b>")->placeholderText();
            valuePlaceholder = editFor(dialog, "value")->placeholderText();
            auto *form = dialog->findChild<QFormLayout *>();
            for (int row = 0; row < form->rowCount(); ++row) {
                auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                QCOMPARE(label->textFormat(), Qt::PlainText);
                labels.append(label->text());
            }
            dialog->reject();
        });
        // A stored number is not a text: the default shows instead.
        QCOMPARE(addr, QStringLiteral("7"));
        QCOMPARE(value, QStringLiteral("300"));
        QCOMPARE(raw, QString());
        QCOMPARE(rawPlaceholder, QStringLiteral("HEX"));
        QCOMPARE(valuePlaceholder, QStringLiteral("uint16"));
        QCOMPARE(labels, (QStringList{"addr（必填）", "value", "<b>raw</b>"}));
    }

    void emptyFieldsRefuseSendingButNotViewing()
    {
        QJsonObject config = deviceConfig();
        config.remove("sendRequiredFields");
        bool stillOpen = false;
        QString message;
        bool previewShown = true;
        const auto refused = runDialog(config, {}, SendFrameAction::SendOnce, [&](AppDialog *dialog) {
            dialog->yesButton()->click();
            stillOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            auto *caption = dialog->findChild<LumoraQt::CaptionLabel *>();
            message = caption->text();
            previewShown = !dialog->findChild<FrameDiagram *>()->parentWidget()->isHidden();
            dialog->reject();
        });
        QVERIFY(stillOpen);
        QCOMPARE(message, QStringLiteral("请为至少一个模板字段设置发送值"));
        QVERIFY(!previewShown);
        QVERIFY(!refused);

        const auto viewed = runDialog(config, {}, SendFrameAction::View,
                                      [](AppDialog *dialog) { dialog->yesButton()->click(); });
        QVERIFY(viewed);
        QVERIFY(viewed->isEmpty());
    }

    void missingRequiredFieldNamesIt()
    {
        QString message;
        runDialog(deviceConfig(), QJsonObject{{"value", "1"}}, SendFrameAction::SendOnce, [&](AppDialog *dialog) {
            dialog->yesButton()->click();
            message = dialog->findChild<LumoraQt::CaptionLabel *>()->text();
            dialog->reject();
        });
        QCOMPARE(message, QStringLiteral("必填字段 addr 缺少发送值"));
    }

    void resultHoldsOnlyFilledFields()
    {
        const auto result = runDialog(deviceConfig(), QJsonObject{{"addr", "1"}, {"value", "2"}}, SendFrameAction::SendOnce,
                                      [](AppDialog *dialog) {
                                          editFor(dialog, "value")->clear();
                                          dialog->yesButton()->click();
                                      });
        QVERIFY(result);
        QCOMPARE(*result, (QJsonObject{{"addr", "1"}}));
    }

    void previewFollowsTypingAndClicks()
    {
        QByteArray frame;
        QList<FrameByteSpan> spans;
        QString selectedAfterTyping;
        bool headerClickKeptFocus = false;
        bool fieldClickFocused = false;
        runDialog(deviceConfig(), QJsonObject{{"addr", "1"}}, SendFrameAction::SendOnce, [&](AppDialog *dialog) {
            requestWindowActivation(dialog);
            FrameBytesView *view = dialog->findChild<FrameBytesView *>();
            LumoraQt::LineEdit *addr = editFor(dialog, "addr");
            LumoraQt::LineEdit *value = editFor(dialog, "value");
            value->setText("258");
            selectedAfterTyping = view->selectedPart();
            frame = view->bytes();
            spans = view->spans();
            addr->setFocus();
            QApplication::processEvents();
            test::pressLeft(view->viewport(), {30, 40}); // header byte 0
            QApplication::processEvents();
            headerClickKeptFocus = addr->hasFocus();
            test::pressLeft(view->viewport(), QPoint(4 * 60 + 30 - view->horizontalScrollBar()->value(), 40));
            QApplication::processEvents();
            fieldClickFocused = value->hasFocus();
            dialog->reject();
        });
        QCOMPARE(selectedAfterTyping, QStringLiteral("value"));
        QCOMPARE(frame.toHex().toUpper(), QByteArray("AA551001010213"));
        // Envelope first, then the fields by position, then the command byte.
        QCOMPARE(spans.size(), 7);
        QCOMPARE(spans[4], (FrameByteSpan{"addr", "addr", 3, 1, FrameByteKind::Field, 0}));
        QCOMPARE(spans[5], (FrameByteSpan{"value", "value", 4, 2, FrameByteKind::Field, 1}));
        QCOMPARE(spans[6], (FrameByteSpan{"identifier", "命令字", 2, 1, FrameByteKind::Identifier, 0}));
        QCOMPARE((std::pair{spans[2].offset, spans[2].length}), (std::pair<qint64, qint64>{6, 1}));
        QVERIFY(headerClickKeptFocus);
        QVERIFY(fieldClickFocused);
    }

    void windowDestroyedWhileOpenGivesNoValue()
    {
        auto *window = new QWidget;
        window->resize(900, 700);
        window->show();
        const auto result = runDialog(deviceConfig(), QJsonObject{{"addr", "1"}}, SendFrameAction::SendOnce,
                                      [window](AppDialog *) { window->deleteLater(); }, window);
        QVERIFY(!result);
    }
};

TMSL_TEST_MAIN(TstSendFrameFields)
#include "tst_send_frame_fields.moc"
