/*
 * Opens previews that decode a sample and let the user hand a decoded field back through a
 * callback. The single-template and group openers only turn their input into PreviewFrame entries
 * and pass them to openHexPreview, which picks the starting template and ties chooser, sample and
 * save button together. The text preview goes straight to addScrollablePreview and addSaveAction.
 * The packet helpers are building blocks for a caller: rows and their bindings have to be in the
 * table before addPacketSaveAction looks at it. These dialogs delete themselves on close, so state
 * needed while they are open lives in their signal handlers.
 */
#include "widgets/frames/receive_preview_dialogs.h"

#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/receive_frame_preview.h"
#include "widgets/ui_helpers.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tmsl {

namespace {

// Samples shorter than this fit one line of the sample box.
constexpr int kOneLineSampleLength = 77;

// Leaves a single button, relabelled as Close. The dialogs are opened without blocking and nothing
// here deletes them, so WA_DeleteOnClose is what frees them.
void closeOnly(AppDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translated("关闭", kDialogButton));
}

// The save button of both kinds of preview, at the left end of the button bar.
LumoraQt::PushButton *saveButton(AppDialog *dialog)
{
    auto *button = new LumoraQt::PushButton(translated("将所选字段保存为数据点"), dialog->buttonGroup());
    button->setObjectName(QStringLiteral("saveReceivedField"));
    // With auto-default on, Enter pressed elsewhere in the dialog could trigger a save.
    button->setAutoDefault(false);
    dialog->buttonLayout()->insertWidget(0, button, 0, Qt::AlignVCenter);
    return button;
}

// The first variant whose header and command bytes the bytes fully carry; -1 when none does.
int fullyMatchingVariant(const QList<HexFrameVariant> &variants, const QByteArray &bytes)
{
    // Only Complete counts, so bytes cut off before the end of the command bytes pick nothing.
    // When two variants match, the lower index wins.
    for (int i = 0; i < variants.size(); ++i)
        if (matchHexFrame(bytes, variants.at(i).config) == HexFrameMatch::Complete)
            return i;
    return -1;
}

} // namespace

void openReceiveTextPreview(const QJsonObject &config, QWidget *parent, const QString &sampleText,
                            FieldSaveCallback onField)
{
    auto *dialog = new AppDialog(translated("文本与 JSON 解析预览"), parent);
    dialog->setObjectName(QStringLiteral("receiveTextPreview"));
    closeOnly(dialog);
    dialog->setPreferredSize(QSize(740, 610));
    ReceivePreview *preview = addScrollablePreview(dialog, false);
    preview->setSettings(config, std::nullopt, false, false);
    preview->setSample(sampleText);
    // Comes after the settings and the sample because addSaveAction reads the selection at once to
    // set the button's first state.
    addSaveAction(dialog, preview, std::move(onField));
    dialog->open();
}

void openReceiveFramePreview(const QJsonObject &config, QWidget *parent, const QByteArray &bytes,
                             FieldSaveCallback onField, const QString &templateName)
{
    // The id stays empty, so saved keys are handed on unchanged. The bytes travel as the frame's
    // own sample, which is why openHexPreview gets neither variants nor bytes.
    PreviewFrame frame;
    frame.name = templateName;
    frame.parserConfig = config;
    // Without bytes the sample stays unset instead of becoming an empty text, and loadFrameSample
    // is told that there is none.
    if (!bytes.isEmpty())
        frame.sample = toHexString(bytes);
    openHexPreview({frame}, parent, std::move(onField), {}, {});
}

void openReceiveGroupPreview(const QJsonObject &groupConfig, QWidget *parent, FieldSaveCallback onField,
                             const QByteArray &bytes)
{
    QList<PreviewFrame> frames;
    const QJsonArray templates = groupConfig.value(QStringLiteral("templates")).toArray();
    for (const QJsonValue &value : templates) {
        // An entry that is not an object becomes an empty one and is still appended. Dropping it
        // would shift the later frames against their variants, which are paired by index.
        const QJsonObject member = value.toObject();
        PreviewFrame frame;
        frame.id = member.value(QStringLiteral("id")).toString();
        frame.name = member.value(QStringLiteral("name")).toString();
        frame.parserConfig = member.value(QStringLiteral("parserConfig")).toObject();
        const QString sample = member.value(QStringLiteral("sample")).toString();
        if (!sample.isEmpty())
            frame.sample = sample;
        frames.append(frame);
    }
    if (frames.isEmpty())
        return;
    // When the group does not build, the list is empty, no bytes can match and the first template
    // is shown.
    const QList<HexFrameVariant> variants = hexFrameVariants(groupConfig).value_or(QList<HexFrameVariant>());
    openHexPreview(std::move(frames), parent, std::move(onField), variants, bytes);
}

void openHexPreview(QList<PreviewFrame> frames, QWidget *parent, FieldSaveCallback onField,
                    const QList<HexFrameVariant> &variants, const QByteArray &bytes)
{
    const int count = int(frames.size());
    int current = 0;
    if (!bytes.isEmpty()) {
        // With three frames and bytes that fit variant 2, the dialog starts on frame 2. If nothing
        // fits, it stays on frame 0, and the bytes still replace that frame's stored sample, so
        // the user sees what was received.
        const int matched = fullyMatchingVariant(variants, bytes);
        if (matched >= 0 && matched < count)
            current = matched;
        if (current < count)
            frames[current].sample = toHexString(bytes);
    }
    const QString name = count > 0 ? frames.at(current).name : QString();
    // The name goes into the title only for a single template; with several, the chooser shows it
    // and the title would go stale on a switch.
    const QString title = count <= 1 && !name.isEmpty() ? translated("接收帧预览 · %1").arg(name)
                                                        : translated("接收帧预览");
    auto *dialog = new AppDialog(title, parent);
    dialog->setObjectName(QStringLiteral("receiveFramePreview"));
    closeOnly(dialog);
    dialog->setPreferredSize(QSize(980, count >= 2 ? 700 : 640));
    dialog->viewLayout()->setSpacing(8);

    LumoraQt::ComboBox *chooser = nullptr;
    if (count >= 2) {
        auto *row = new QHBoxLayout;
        auto *label = new LumoraQt::BodyLabel(translated("接收模板"), dialog->widget());
        chooser = new LumoraQt::ComboBox(dialog->widget());
        chooser->setObjectName(QStringLiteral("receivePreviewTemplate"));
        chooser->setAccessibleName(label->text());
        // The id is stored as item data, where the save wrapper below reads it back.
        for (const PreviewFrame &frame : std::as_const(frames))
            chooser->addItem(frame.name, QIcon(), frame.id);
        // Set before the handlers below are connected, so the first choice does not load the
        // sample twice.
        chooser->setCurrentIndex(current);
        label->setBuddy(chooser);
        row->addWidget(label, 0);
        row->addWidget(chooser, 1);
        dialog->viewLayout()->addLayout(row);
    }

    ReceivePreview *preview = addScrollablePreview(dialog, true);
    // Taken now because onField is moved into the wrapper next and can no longer be tested after
    // that.
    const bool saves = bool(onField);
    if (saves) {
        // Fields of a grouped template are recorded under the template's encoded id.
        FieldSaveCallback wrapper = [chooser, onField = std::move(onField)](const QString &key, bool jsonPath) {
            // Read at the time of the save, not of the setup, so the key belongs to the template
            // chosen at that moment.
            const QString id = chooser ? chooser->currentData().toString() : QString();
            onField(id.isEmpty() ? key : hexTemplateFieldKey(id, key), jsonPath);
        };
        addSaveAction(dialog, preview, std::move(wrapper));
    }
    if (count > 0)
        preview->loadFrameSample(frames.at(current).parserConfig, frames.at(current).sample);
    // Needs the loaded sample, since it works on the decoded fields. The save button is already
    // connected to selectionChanged and follows.
    if (saves)
        preview->selectOnlyDecodedField();

    if (chooser) {
        // Edited samples live only as long as the dialog; the three handlers share them.
        auto shared = std::make_shared<QList<PreviewFrame>>(std::move(frames));
        // From here on frames is moved from and the shared list is the one to use. The handlers
        // keep it alive, and their connections end with the dialog's widgets.
        QObject::connect(chooser, &LumoraQt::ComboBox::currentIndexChanged, preview, [shared, preview, saves](int index) {
            // A combo box reports index -1 when nothing is chosen.
            if (index < 0 || index >= shared->size())
                return;
            preview->loadFrameSample(shared->at(index).parserConfig, shared->at(index).sample);
            if (saves)
                preview->selectOnlyDecodedField();
        });
        // Writes the edit back to the current entry, so switching to another template and back
        // brings the edited text up again.
        QObject::connect(preview, &ReceivePreview::sampleEdited, chooser, [shared, preview, chooser] {
            const int index = chooser->currentIndex();
            if (index >= 0 && index < shared->size())
                (*shared)[index].sample = preview->savedSample();
        });
        // A paste may belong to another template. If template 0 is shown and the pasted bytes
        // fully match variant 2, frame 0 gets back the text it had before the paste, frame 2 takes
        // the pasted text and the chooser moves to 2. Text that is not valid hex, or that fits no
        // variant or the current one, leaves the choice alone.
        QObject::connect(preview, &ReceivePreview::samplePasted, chooser,
                         [shared, preview, chooser, variants, saves](const QString &previous) {
                             const QString pasted = preview->savedSample();
                             const std::optional<QByteArray> parsed = parseHex(pasted);
                             if (!parsed)
                                 return;
                             const int matched = fullyMatchingVariant(variants, *parsed);
                             const int index = chooser->currentIndex();
                             if (matched < 0 || matched >= shared->size() || matched == index)
                                 return;
                             // Puts the earlier text back, because the paste was meant for the
                             // other template. A null previous text stands for no sample at all,
                             // which differs from an empty one.
                             if (index >= 0 && index < shared->size())
                                 (*shared)[index].sample =
                                     previous.isNull() ? std::nullopt : std::optional<QString>(previous);
                             (*shared)[matched].sample = pasted;
                             // Without the block, the currentIndexChanged handler would load the
                             // sample anew. The pasted text is already in the box, so only the
                             // settings are swapped. The earlier block state is restored, not
                             // simply cleared.
                             const bool blocked = chooser->blockSignals(true);
                             chooser->setCurrentIndex(matched);
                             chooser->blockSignals(blocked);
                             preview->setSettings(shared->at(matched).parserConfig, std::nullopt, false, false);
                             if (saves)
                                 preview->selectOnlyDecodedField();
                         });
    }
    // Returns at once; the handlers above do the rest while the event loop runs.
    dialog->open();
}

ReceivePreview *addScrollablePreview(AppDialog *dialog, bool hex)
{
    auto *area = new LumoraQt::ScrollArea(dialog->widget());
    // The preview follows the width of the viewport. This matters because the horizontal scroll
    // bar is off, and anything wider could not be reached.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->enableTransparentBackground(true);
    auto *preview = new ReceivePreview(hex, area);
    // The scroll area takes ownership, so the returned pointer is valid only as long as the
    // dialog.
    area->setWidget(preview);
    dialog->viewLayout()->addWidget(area, 1);
    return preview;
}

void addSaveAction(AppDialog *dialog, ReceivePreview *preview, FieldSaveCallback onField)
{
    if (!onField)
        return;
    LumoraQt::PushButton *button = saveButton(dialog);
    // A selection made before this call sends no further signal, so the first state has to be read
    // here.
    button->setEnabled(preview->selectedField().has_value());
    QObject::connect(preview, &ReceivePreview::selectionChanged, button,
                     [button, preview] { button->setEnabled(preview->selectedField().has_value()); });
    // Asks for the selection again on the click instead of keeping a copy, so the callback gets
    // the field selected now. It stays in the handler and can run again for the next field.
    QObject::connect(button, &QPushButton::clicked, preview, [preview, onField = std::move(onField)] {
        if (const auto field = preview->selectedField())
            onField(field->first, field->second);
    });
}

AppDialog *packetDialog(const QString &title, const QString &sampleText, const DataSource &source, QWidget *parent)
{
    auto *dialog = new AppDialog(title, parent);
    closeOnly(dialog);
    dialog->setPreferredSize(QSize(960, 560));

    // Link ids and endpoints come from the project and the peer: never read as markup.
    QString sourceText = source.linkId;
    // For example "link1 · 10 bytes" style joining is avoided when there is no endpoint: the link
    // id then stands alone, without a trailing separator.
    if (!source.endpoint.isEmpty())
        sourceText += QStringLiteral(" · ") + source.endpoint;
    auto *caption = new LumoraQt::CaptionLabel(dialog->widget());
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setText(sourceText);

    auto *sample = new LumoraQt::PlainTextEdit(dialog->widget());
    sample->setAccessibleName(translated("样例报文"));
    sample->setReadOnly(true);
    sample->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sample->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    sample->setPlainText(sampleText);
    // A text of 76 characters gets 40 pixels, one of 77 gets 64. The height is fixed, so longer
    // text scrolls inside the box and leaves the room to the caller's content.
    sample->setFixedHeight(sampleText.size() < kOneLineSampleLength ? 40 : 64);

    dialog->viewLayout()->addWidget(caption, 0);
    dialog->viewLayout()->addWidget(sample, 0);
    return dialog;
}

LumoraQt::TableWidget *packetTable(const QList<QString> &headers, QWidget *parent)
{
    auto *table = new LumoraQt::TableWidget(parent);
    configureTablePanel(table, 30);
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(52);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The user can drag the columns, while the last one takes up the remaining width.
    header->setStretchLastSection(true);
    enableHorizontalWheelScroll(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

void packetRow(LumoraQt::TableWidget *table, const QList<QString> &cells)
{
    // The count before the insert is the index of the new last row.
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        item->setToolTip(cells.at(column));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The table owns the item from here on. A binding for the save button goes on the item in
        // column 0, which the caller sets after this call.
        table->setItem(row, column, item);
    }
}

void addPacketSaveAction(AppDialog *dialog, QTableWidget *table, PacketSaveCallback onPacket)
{
    if (!onPacket)
        return;
    // An invalid QVariant stands for no row (currentRow() is -1), no item in column 0 and no
    // binding alike, so callers need only one test.
    const auto bindingOf = [table](int row) {
        const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
        return item ? item->data(Qt::UserRole) : QVariant();
    };
    bool anyBinding = false;
    // Looks at the table once, at the time of the call; rows added later cannot bring the button
    // up.
    for (int row = 0; row < table->rowCount() && !anyBinding; ++row)
        anyBinding = bindingOf(row).isValid();
    if (!anyBinding)
        return;
    LumoraQt::PushButton *button = saveButton(dialog);
    button->setEnabled(bindingOf(table->currentRow()).isValid());
    QObject::connect(table, &QTableWidget::currentCellChanged, button,
                     [button, bindingOf](int row) { button->setEnabled(bindingOf(row).isValid()); });
    // Shared because the click handler and the accepted handlers it creates must see the same
    // callback, and one of them empties it.
    auto callback = std::make_shared<PacketSaveCallback>(std::move(onPacket));
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, table, bindingOf, callback] {
        const int row = table->currentRow();
        const QVariant binding = bindingOf(row);
        if (!binding.isValid() || !*callback)
            return;
        // Binding and label are copied before the dialog closes, so the later call does not touch
        // the table.
        const QJsonObject object = binding.toJsonObject();
        const QString label = table->item(row, 0)->text();
        // The receiver acts on a closed dialog: hand over only once it was accepted.
        QObject::connect(
            dialog, &QDialog::accepted, dialog,
            [callback, object, label] {
                // Emptied before it is called. If two clicks each left a handler behind, the
                // second one finds nothing to call, which keeps the callback to one run.
                const PacketSaveCallback call = std::exchange(*callback, PacketSaveCallback());
                if (call)
                    call(object, label);
            },
            Qt::SingleShotConnection);
        // Has to follow the connect above, since accepting is what emits the signal.
        dialog->accept();
    });
}

} // namespace tmsl
