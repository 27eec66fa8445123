// The rows of the S7 objects of a widget: an S7 write command ("s7Command") and a chart curve's S7
// acquisition ("curveS7"). Each row edits one member and commits the whole object.
#include "designer/properties/property_editor.h"

#include "core/s7/s7_address.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_rows.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tmsl {

namespace {

// Sets only what the S7 rows share; help, options and limits are left to the caller. The label
// stays in its source language here, because addS7Rows passes it through translated() when it adds
// the row.
PropDef s7RowDefinition(const char *member, const char *label, PropKind kind, const QJsonValue &defaultValue)
{
    PropDef def;
    def.key = QString::fromLatin1(member);
    def.label = QString::fromUtf8(label);
    def.kind = kind;
    def.defaultValue = defaultValue;
    return def;
}

// The list order is the row order in the form. Address and data type come first in both forms; a
// curve then gets a period and a write command gets its three values, so true yields three rows
// and false yields five. The defaults are what a row shows when the stored object lacks its
// member.
QList<PropDef> s7RowDefinitions(bool curve)
{
    QList<PropDef> defs;
    PropDef address = s7RowDefinition("address", "S7 地址", PropKind::String, QStringLiteral("DB1.DBD4"));
    address.help = QStringLiteral("s7.addressing");
    defs << address;
    PropDef type = s7RowDefinition("dataType", "S7 数据类型", PropKind::Choice, QStringLiteral("REAL"));
    type.options = S7::dataTypes();
    defs << type;
    if (curve) {
        PropDef period = s7RowDefinition("period", "采集周期(ms)", PropKind::Integer, 0);
        // QSpinBox shows its special value text only at the minimum, so the minimum has to stay 0
        // for the "默认周期" text set in addS7Rows to stand for 0.
        period.minimum = 0;
        period.maximum = 60000;
        defs << period;
    } else {
        defs << s7RowDefinition("value", "写入值", PropKind::String, QStringLiteral("1"))
             << s7RowDefinition("onValue", "开启写入值", PropKind::String, QStringLiteral("1"))
             << s7RowDefinition("offValue", "关闭写入值", PropKind::String, QStringLiteral("0"));
    }
    return defs;
}

} // namespace

// Builds one row per member under the key "key.member", such as "curveS7.address", which is the
// name updateCurveRows shows and hides it by. Any key other than "curveS7" gets the write rows.
void PropertyEditor::addS7Rows(QFormLayout *layout, const PropDef &def)
{
    const QString key = def.key;
    const QJsonValue storedValue = itemValue(def);
    // A stored value of another type counts as an empty object, so each row starts from its own
    // default.
    const QJsonObject stored = storedValue.isObject() ? storedValue.toObject() : QJsonObject();
    const QJsonObject defaults = def.defaultValue.toObject();
    const bool curve = key == QLatin1String("curveS7");

    QWidget *addressRow = nullptr;
    LumoraQt::LineEdit *addressEdit = nullptr;
    LumoraQt::TransparentToolButton *builderButton = nullptr;
    LumoraQt::ComboBox *typeBox = nullptr;
    for (const PropDef &rowDef : s7RowDefinitions(curve)) {
        const QString member = rowDef.key;
        // Only a missing member falls back: with {"address": "DB1.DBD8"} stored, the type row
        // shows REAL. A member stored as null or empty text is handed to the editor as it is.
        const QJsonValue shown = stored.contains(member) ? stored.value(member) : rowDef.defaultValue;
        // Each commit reads the stored object afresh, so rows never write back another row's old value.
        const auto commitMember = [this, key, member, defaults](const QJsonValue &value) {
            // An editor may signal while the form is being rebuilt or after its item is gone;
            // neither may reach a commit.
            if (rebuilding || !item)
                return;
            QJsonObject object = item->propertyValue(storageKey(key)).toObject();
            // The first edit starts from the property's defaults, so the other members are stored
            // along with the edited one. A non-empty object is not topped up and gains just this
            // member.
            if (object.isEmpty())
                object = defaults;
            object.insert(member, value);
            commitProperty(key, object, member);
        };
        QWidget *editor = createEditor(rowDef, shown, commitMember);
        if (member == QLatin1String("period")) {
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                spin->setSpecialValueText(translated("默认周期"));
        }
        if (member == QLatin1String("address")) {
            // With any other kind of editor the three pointers stay null, and the check after the
            // loop leaves the builder out.
            if (auto *edit = qobject_cast<LumoraQt::LineEdit *>(editor)) {
                auto *row = new QWidget(content);
                auto *box = new QHBoxLayout(row);
                box->setContentsMargins(0, 0, 0, 0);
                box->setSpacing(4);
                edit->setParent(row);
                box->addWidget(edit, 1);
                auto *button = new LumoraQt::TransparentToolButton(
                    LumoraQt::icon(LumoraQt::LumoraIcon::Edit, LumoraQt::Theme::Auto), row);
                // The key in the name tells the two builders apart, as in
                // "s7AddressBuilderButton_curveS7".
                button->setObjectName(QStringLiteral("s7AddressBuilderButton_%1").arg(key));
                keepSquareBeside(button, edit);
                lumoraToolTip(button, translated("可视化构建 S7 地址"));
                box->addWidget(button, 0);
                addressRow = row;
                addressEdit = edit;
                builderButton = button;
                // From here the container is the row's field, so hiding the row takes the button
                // along. The line edit itself is reached through addressEdit.
                editor = row;
            }
        }
        if (member == QLatin1String("dataType")) {
            typeBox = qobject_cast<LumoraQt::ComboBox *>(editor);
            // A type the list does not offer (the runtime also reads "real") stays as stored.
            const QString current = shown.toString();
            if (typeBox && shown.isString() && !current.isEmpty() && !rowDef.options.contains(current)) {
                // Adding and selecting the entry would otherwise signal like a choice made by the
                // user. The caption is decorated, while the plain stored type is passed beside it.
                const QSignalBlocker blocker(typeBox);
                typeBox->addItem(translated("%1（当前模式不可用）").arg(current), QIcon(), current);
                typeBox->setCurrentIndex(typeBox->count() - 1);
            }
        }
        addRow(layout, key + QLatin1Char('.') + member, translated(rowDef.label), editor, rowDef.help);
    }
    // The builder reads and fills both the address and the type, so it is connected only when both
    // editors exist.
    if (!addressRow || !addressEdit || !typeBox)
        return;
    // The form can be rebuilt while the builder is open, which deletes these editors; the guarded
    // pointers then turn null instead of dangling.
    const QPointer<LumoraQt::LineEdit> guardedEdit = addressEdit;
    const QPointer<LumoraQt::ComboBox> guardedType = typeBox;
    const bool forWriting = key == QLatin1String("s7Command");
    connect(builderButton, &QAbstractButton::clicked, this, [this, guardedEdit, guardedType, forWriting] {
        if (!guardedEdit || !guardedType)
            return;
        // Remembered so that the result can be matched against the item shown when the builder
        // finishes.
        const QPointer<CanvasItem> shownItem = item;
        const InteractionScope scope(this);
        openS7AddressBuilder(window(), guardedEdit->text(), selectedValue(guardedType), forWriting,
                             [this, shownItem, guardedEdit, guardedType](const QString &address, const QString &type) {
                                 // A form rebuilt for another item while the builder was open keeps its result.
                                 if (!shownItem || shownItem != item || !guardedEdit || !guardedType)
                                     return;
                                 // The result goes into the two editors; this callback writes
                                 // nothing to the item itself.
                                 guardedEdit->setText(address);
                                 selectValue(guardedType, type);
                             });
    });
}

} // namespace tmsl
