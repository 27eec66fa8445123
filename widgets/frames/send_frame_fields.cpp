/*
 * Runs a modal dialog with one line edit per writable template field and re-encodes the frame on
 * each change. The state sits in a SendFieldsForm on the stack of editSendFrameFields, and the
 * signal handlers refer to it, so the dialog must be gone before that function returns.
 * SendFieldsForm::refresh is the centre: it collects the texts, asks the encoder for the frame and
 * shows either the byte preview or the error. Its result also decides whether OK may close the
 * dialog, and the texts it collected last are what the caller receives.
 */
#include "widgets/frames/send_frame_fields.h"

#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// What the handlers share while the dialog runs. The widgets belong to the dialog through their Qt
// parents, so the pointers must not be used once it is destroyed; the plain values, such as the
// collected texts, remain usable.
struct SendFieldsForm {
    QJsonObject properties;
    QJsonObject templates;
    std::optional<HexFrameConfig> format;
    QMap<QString, LumoraQt::LineEdit *> edits;
    QJsonObject values;
    QWidget *preview = nullptr;
    FrameDiagram *diagram = nullptr;
    FrameCoveragePreview *coverage = nullptr;
    LumoraQt::CaptionLabel *message = nullptr;

    bool refresh();
};

// Returns whether the texts make a valid frame. The values are updated even if they do not, which
// is how a view-only dialog can close with them.
bool SendFieldsForm::refresh()
{
    // Rebuilt from nothing, so a field the user has cleared drops out. The encoder then sees it as
    // not given, not as an empty text.
    values = QJsonObject();
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        if (!it.value()->text().isEmpty())
            values.insert(it.key(), it.value()->text());
    }
    CommandEncoder::BinaryFrameLayout layout;
    const CommandResult result = CommandEncoder::frameFromFieldValues(properties, values, templates, &layout);
    // On failure the preview is hidden as a whole, since the diagram still holds the last good
    // frame. The message line serves both cases: the encoder's notice for a good frame, its error
    // for a bad one.
    preview->setVisible(result.command.has_value());
    message->setText(result.command ? result.command->sendNotice : result.error);
    message->setVisible(!message->text().isEmpty());
    if (!result.command)
        return false;

    const QByteArray &frame = result.command->payload;
    QList<FrameByteSpan> spans = frameEnvelopeSpans(layout.frameLayout, frame.size());
    for (int i = 0; i < layout.fieldSpans.size(); ++i) {
        const CommandEncoder::BinaryFrameLayout::FieldSpan &field = layout.fieldSpans.at(i);
        // The field name doubles as the key of the part. That is what lets typing select the part
        // by name and a click on the part find its edit.
        spans.append({field.fieldName, field.fieldName, field.offset, field.size, FrameByteKind::Field, i});
    }
    // The command bytes are marked only if the template has a readable format that defines some.
    if (format && !format->matchBytes.isEmpty()) {
        spans.append({QStringLiteral("identifier"), translated("命令字"), format->matchOffset, format->matchBytes.size(),
                      FrameByteKind::Identifier, 0});
    }
    diagram->bytesView()->setFrame(frame, spans, layout.frameLayout, -1);
    coverage->setFrame(frame, layout.frameLayout, QByteArray());
    return true;
}

QString okText(SendFrameAction action)
{
    switch (action) {
    case SendFrameAction::View:
        return translated("关闭", kDialogButton);
    case SendFrameAction::SendOnce:
        return translated("发送", kDialogButton);
    case SendFrameAction::StartPeriodic:
        return translated("开始周期发送");
    case SendFrameAction::ApplyPeriodic:
        return translated("应用", kDialogButton);
    }
    // Reached only by a value outside the enumerators; the caller then keeps the dialog's own OK
    // text.
    return QString();
}

} // namespace

std::optional<QJsonObject> editSendFrameFields(const QJsonObject &properties, const QJsonObject &templates,
                                               const QJsonObject &values, QWidget *parent, SendFrameAction action)
{
    const QString id = properties.value(FrameTemplates::SendId).toString();
    const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(templates, id);
    const QList<HexField> fields = FrameTemplates::sendFields(templates, properties);
    if (!entry || fields.isEmpty())
        return std::nullopt;

    SendFieldsForm form;
    form.properties = properties;
    form.templates = templates;
    // May be empty if the configuration does not build; the dialog still works, only without
    // marking the command bytes.
    form.format = hexFrameConfig(entry->parserConfig);
    const QJsonObject defaults = entry->parserConfig.value(FrameTemplates::SendDefaults).toObject();
    const QStringList required = FrameTemplates::requiredFields(entry->parserConfig);

    // The caller (a card in a running project) may go during the dialog's loop and take the
    // window, and the dialog with it.
    QPointer<AppDialog> dialog = new AppDialog(translated("按模板字段填写 · %1").arg(entry->name), parent);
    dialog->setObjectName(QStringLiteral("manualSendFieldsDialog"));
    // Grows by 38 pixels a field up to five: three fields give 398 + 114 = 512, five or more give
    // 588, and further rows are reached by scrolling.
    dialog->setPreferredSize(QSize(820, 398 + 38 * int(std::min<qsizetype>(fields.size(), 5))));
    const QString ok = okText(action);
    if (!ok.isEmpty())
        dialog->yesButton()->setText(ok);
    if (action == SendFrameAction::View)
        dialog->hideCancelButton();

    auto *scroll = new LumoraQt::ScrollArea(dialog->widget());
    scroll->setWidgetResizable(true);
    scroll->enableTransparentBackground(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 8, 0);
    // Keeps the content from being squeezed below its minimum, so the scroll area scrolls instead
    // of crushing the rows.
    contentLayout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *rows = new QFormLayout;
    contentLayout->addLayout(rows);
    form.preview = new QWidget(content);
    auto *previewLayout = new QVBoxLayout(form.preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *switchRow = new QHBoxLayout;
    previewLayout->addLayout(switchRow);
    form.diagram = new FrameDiagram(form.preview, switchRow);
    // Follows the diagram's constructor, which is given this row, so that what it has put there
    // stays on the left.
    switchRow->addStretch(1);
    previewLayout->addWidget(form.diagram);
    form.coverage = new FrameCoveragePreview(form.preview);
    previewLayout->addWidget(form.coverage);
    contentLayout->addWidget(form.preview);
    form.message = new LumoraQt::CaptionLabel(content);
    // Encoder texts name template fields, which are the user's words, never markup.
    form.message->setTextFormat(Qt::PlainText);
    form.message->setWordWrap(true);
    contentLayout->addWidget(form.message);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    dialog->viewLayout()->addWidget(scroll, 1);

    FrameBytesView *bytesView = form.diagram->bytesView();
    for (const HexField &field : fields) {
        auto *edit = new LumoraQt::LineEdit(content);
        const QJsonValue stored = values.value(field.name);
        const QJsonValue fallback = defaults.value(field.name);
        // A stored string wins even when it is empty: with "" stored and a default of "5", the
        // edit starts empty. A stored value that is not a string is passed over in favour of the
        // default.
        edit->setText(stored.isString() ? stored.toString() : fallback.isString() ? fallback.toString() : QString());
        edit->setPlaceholderText(field.type);
        const QString labelText =
            required.contains(field.name) ? translated("%1（必填）").arg(field.name) : field.name;
        auto *label = new LumoraQt::BodyLabel(content);
        label->setTextFormat(Qt::PlainText);
        label->setText(labelText);
        label->setBuddy(edit);
        edit->setAccessibleName(labelText);
        rows->addRow(label, edit);
        form.edits.insert(field.name, edit);
        const QString name = field.name;
        // Connected after the prefill, so setting the first text does not encode a half-built
        // form. The refresh comes first because it gives the view the new spans from which the
        // part is then selected.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [&form, bytesView, name] {
            form.refresh();
            bytesView->selectPart(name);
        });
    }
    // Header, checksum and similar parts have no edit under their key; the lookup gives null and
    // the click does nothing.
    QObject::connect(bytesView, &FrameBytesView::partClicked, bytesView, [&form](const QString &key) {
        if (LumoraQt::LineEdit *edit = form.edits.value(key))
            edit->setFocus(Qt::OtherFocusReason);
    });
    // Encodes once more on OK, and a failure keeps the dialog open with the error showing. View
    // skips the check.
    dialog->setValidator([&form, action] { return action == SendFrameAction::View || form.refresh(); });

    // The first preview, made once the edits for the fields exist.
    form.refresh();
    const int result = dialog->exec();
    // The nested event loop may have destroyed the dialog along with its parent; the QPointer is
    // then null and there is nothing to delete or return.
    if (!dialog)
        return std::nullopt;
    std::optional<QJsonObject> accepted;
    if (result == QDialog::Accepted)
        accepted = form.values;
    // Deleted here, while the form its handlers refer to still exists.
    delete dialog.data();
    return accepted;
}

} // namespace tmsl
