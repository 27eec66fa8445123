#pragma once
// The editable chooser of the name a binding reads: a received field, a JSON path, a CAN signal or
// a data point. The menus may show a friendlier label per name; the box always holds the name.
#include "kit/combo/editable_combo_box.h"
#include <QHash>
#include <QString>
#include <QStringList>

class QCompleter;
class QStandardItemModel;

namespace tmsl {

class BindingKeyEdit : public LumoraQt::EditableComboBox {
    Q_OBJECT
public:
    explicit BindingKeyEdit(QWidget *parent = nullptr);

    // Sets the placeholder and offers names (labels by name, where given, in the menus and for
    // matching). The same names and labels again touch nothing else; otherwise the typed text stays
    // and no change is reported.
    void setNames(const QStringList &names, const QString &placeholder, const QHash<QString, QString> &labels = {});
    QStringList names() const { return m_names; }
    QHash<QString, QString> labels() const { return m_labels; }
    QStandardItemModel *completionModel() const { return m_model; }

    // Relabels menu entries as they are added; never consumes an event.
    bool eventFilter(QObject *watched, QEvent *event) override;
    LumoraQt::CompleterMenu *createCompleterMenu() override;
    LumoraQt::ComboBoxMenu *createComboMenu() override;

private:
    QStandardItemModel *m_model = nullptr;
    QStringList m_names;
    QHash<QString, QString> m_labels;
};

} // namespace tmsl
