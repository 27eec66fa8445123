// A card's inline signal text, a sample frame and a search typed into the CAN signal editor:
// whatever the text, the dialog lists only rows it can account for, decodes without crashing and
// offers nothing to pick or save while an error stands.
#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>

#include "fuzz_check.h"
#include "fuzz_widget_application.h"

#include <cstdint>

namespace {

// A sample may hold 4096 bytes of hex; a few kilobytes more keep one run short.
constexpr size_t signalDialogInputLimit = 24 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureWidgetApplication();
    if (size > signalDialogInputLimit)
        return 0;
    // Inline text, sample and search, separated by form feeds.
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\f'));
    const QString inlineText = parts.value(0);
    const tmsl::CanSignalSource source{QStringLiteral("can1"), QString(),
                                       QJsonObject{{QStringLiteral("canSignals"), inlineText}}, QString()};
    for (const bool editMode : {true, false}) {
        tmsl::CanSignalDialog dialog(nullptr, {source}, tmsl::DataRoute(), parts.value(3), editMode, nullptr);
        dialog.findChild<QLineEdit *>(QStringLiteral("canSignalSample"))->setText(parts.value(1));
        dialog.findChild<QLineEdit *>(QStringLiteral("canSignalSearch"))->setText(parts.value(2));

        const bool parses = tmsl::parseInlineSignals(inlineText).has_value();
        const bool builds = tmsl::CanSignalSet::build(nullptr, inlineText).has_value();
        const QStringList lines = inlineText.split(QLatin1Char('\n'));
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("canSignalRows"));
        check(table->rowCount() == dialog.rows().size());
        for (int row = 0; row < dialog.rows().size(); ++row) {
            const tmsl::CanSignalDialog::Row &entry = dialog.rows().at(row);
            // Without a DBC file every row is an inline line that names its signal.
            check(parses && entry.isInline() && entry.line < lines.size());
            check(lines.at(entry.line).contains(entry.def.name));
            check(table->item(row, 5) != nullptr && !table->item(row, 5)->text().isEmpty());
        }
        check(!dialog.selection() || builds);
        check(dialog.validate() == (editMode ? builds : dialog.selection().has_value()));
        check(dialog.edit().inlineSignals == inlineText);
    }
    return 0;
}
