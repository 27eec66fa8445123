/*
 * Shows which references a change affects and asks the user to go ahead. Both confirmations fill
 * their dialog through one helper that adds the intro and the table, then run it modally and
 * delete it themselves. Each holds its dialog through a weak pointer, since the wait runs an event
 * loop in which the parent, and the dialog with it, may be destroyed. The deletion dialog adds a
 * replacement choice and a second way to accept, so its result has three outcomes.
 */
#include "designer/points/reference_impact_dialog.h"

#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QTableWidgetItem>

#include <memory>

namespace tmsl {

namespace {

constexpr int referenceRowHeight = 34;
// Above this many rows the dialog stops growing and the table scrolls.
constexpr int referenceRowsShownWhole = 10;

// Strings as they are, numbers and booleans as they print; anything else is no text.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

// The intro and the reference table of a confirmation, and the dialog's size for that many rows.
void addReferences(AppDialog &dialog, const QString &intro, const QList<ReferenceRow> &rows, const QString &objectName)
{
    // Grows by 34 per row between a floor of 340 and a ceiling of 590: 2 rows would need 318 and
    // get 340, 3 rows get 352, and 10 or more get 590.
    const int height = rows.size() > referenceRowsShownWhole
                           ? 250 + referenceRowHeight * referenceRowsShownWhole
                           : qMax(340, 250 + referenceRowHeight * int(rows.size()));
    dialog.setPreferredSize(QSize(760, height));

    // Rows and intros carry project names: never read as markup.
    auto *label = new LumoraQt::BodyLabel(intro, dialog.widget());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    dialog.viewLayout()->addWidget(label);

    auto *table = new LumoraQt::TableWidget(dialog.widget());
    // Derived from the dialog's name, as in "pointDeletionImpactReferences", so code looking the
    // table up by name depends on this suffix.
    table->setObjectName(objectName + QStringLiteral("References"));
    configureTablePanel(table, referenceRowHeight);
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({translated("类别"), translated("字段或引用"), translated("变更或用途")});
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(64);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, 120);
    table->setColumnWidth(1, 240);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Has to come before the items are set, because a table widget places items only in rows that
    // exist. The table then owns them.
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const ReferenceRow &line = rows.at(row);
        table->setItem(row, 0, new QTableWidgetItem(line.category));
        table->setItem(row, 1, new QTableWidgetItem(line.reference));
        table->setItem(row, 2, new QTableWidgetItem(line.change));
    }
    // The stretch factor hands spare height to the table rather than to the intro.
    dialog.viewLayout()->addWidget(table, 1);
}

} // namespace

QString widgetLabel(const QJsonObject &widget)
{
    const QString id = jsonText(widget.value(QLatin1StringView("id")));
    const QJsonObject properties = widget.value(QLatin1StringView("properties")).toObject();
    const QJsonValue title = properties.value(QLatin1StringView("title"));
    // A title that is a string wins even when empty; the "text" property is consulted only when
    // the title is missing or of another type.
    const QString label =
        (title.isString() ? title.toString() : jsonText(properties.value(QLatin1StringView("text")))).trimmed();
    // Avoids a bare separator for an unnamed widget and a doubled "w1 · w1". With title "Tank" and
    // id "w1" the result is "Tank · w1".
    if (label.isEmpty() || label == id)
        return id;
    return QStringLiteral("%1 · %2").arg(label, id);
}

bool confirmReferences(QWidget *parent, const QString &title, const QString &intro, const QList<ReferenceRow> &rows,
                       const QString &acceptText, const QString &rejectText, const QString &objectName)
{
    // Held weakly: whoever owns the parent window may delete it while exec waits.
    QPointer<AppDialog> dialog = new AppDialog(title, parent);
    dialog->setObjectName(objectName);
    dialog->yesButton()->setText(acceptText);
    dialog->cancelButton()->setText(rejectText);
    addReferences(*dialog, intro, rows, objectName);
    const int result = dialog->exec();
    // The pointer is tested first: if the dialog was destroyed during the wait, that counts as a
    // refusal whatever exec returned.
    const bool accepted = dialog && result == QDialog::Accepted;
    // Does nothing when the dialog is already gone, as deleting a null pointer is allowed.
    delete dialog.data();
    return accepted;
}

// No value means cancelled or destroyed, an empty text means delete and keep the references, and
// any other text is the point that replaces the deleted ones. Callers must test for a value before
// looking at the text.
std::optional<QString> confirmPointDeletion(QWidget *parent, const QList<ReferenceRow> &rows,
                                            const QStringList &candidates)
{
    const QString objectName = QStringLiteral("pointDeletionImpact");
    QPointer<AppDialog> dialog = new AppDialog(translated("删除所选数据点"), parent);
    dialog->setObjectName(objectName);
    addReferences(*dialog, translated("以下引用将受影响。请选择替代数据点，或保留引用以便稍后修复。"), rows, objectName);

    auto *replacement = new LumoraQt::ComboBox(dialog->widget());
    replacement->setObjectName(QStringLiteral("replacementPoint"));
    replacement->addItems(candidates);
    replacement->setCurrentIndex(candidates.isEmpty() ? -1 : 0);
    dialog->viewLayout()->addWidget(replacement);

    dialog->yesButton()->setText(translated("替换为其他数据点并删除"));
    // Without candidates there is nothing to replace with, leaving only the keep button and
    // cancel.
    dialog->yesButton()->setEnabled(!candidates.isEmpty());

    // Shared with the button's slot, which may outlive this frame only inside the dialog.
    auto keepReferences = std::make_shared<bool>(false);
    auto *keep = new LumoraQt::PushButton(translated("仍要删除（保留待修复引用）"), dialog->buttonGroup());
    keep->setObjectName(QStringLiteral("deleteKeepReferences"));
    keep->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    // Placed directly after the accept button, by looking up that button's position instead of
    // assuming it.
    dialog->buttonLayout()->insertWidget(dialog->buttonLayout()->indexOf(dialog->yesButton()) + 1, keep, 1,
                                         Qt::AlignVCenter);
    // The dialog is also the connection's context, so the slot is disconnected when the dialog
    // goes and its plain pointer is not used afterwards.
    QObject::connect(keep, &QPushButton::clicked, dialog, [keepReferences, target = dialog.data()] {
        *keepReferences = true;
        // Ends the dialog with the same result as the replace button; the flag set just before is
        // what tells the two apart.
        target->accept();
    });

    const int result = dialog->exec();
    std::optional<QString> choice;
    // The combo box belongs to the dialog, so its text may be read only while the dialog still
    // exists, and before the deletion below.
    if (dialog && result == QDialog::Accepted)
        choice = *keepReferences ? QString() : replacement->currentText();
    delete dialog.data();
    return choice;
}

} // namespace tmsl
