#pragma once

// The dialog that adds or edits one named field of a HEX receive format and, for a shared frame
// template, the field's send rules (required, default value).

#include "runtime/app_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QFormLayout;

namespace LumoraQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace LumoraQt

namespace tmsl {

// The entry a new field starts with, [name, offset, 1, "uint8"]: "field%1" with the lowest free
// number, at the first byte after the length field and after every existing field, or at the
// picked sample byte (counted from the frame's first byte, -1 for none) when it lies past the
// header. A configuration that does not parse ignores its length field and the picked byte.
QJsonArray proposedReceiveField(const QJsonObject &hexConfig, int pickedByte);

class ReceiveFieldDialog : public AppDialog {
    Q_OBJECT
public:
    // index < 0 adds entry as a new field; templateMode adds the send rule rows.
    ReceiveFieldDialog(const QJsonObject &hexConfig, const QJsonArray &entry, int index, bool templateMode,
                       QWidget *parent = nullptr);

    // The whole configuration with the field applied, as the controls show it now.
    QJsonObject result() const;
    // The validator: refuses a duplicate or empty name and, in template mode, broken send rules,
    // with the reason in the error line.
    bool check();

    LumoraQt::LineEdit *nameEdit() const { return m_name; }
    LumoraQt::ComboBox *typeBox() const { return m_type; }
    LumoraQt::SpinBox *offsetSpin() const { return m_offset; }
    LumoraQt::SpinBox *lengthSpin() const { return m_length; }
    LumoraQt::ComboBox *byteOrderBox() const { return m_byteOrder; }
    LumoraQt::CheckBox *requiredBox() const { return m_required; }
    LumoraQt::LineEdit *defaultEdit() const { return m_default; }
    LumoraQt::CaptionLabel *errorLabel() const { return m_error; }

private:
    void followType();

    QJsonObject m_config;
    QString m_oldName;
    int m_index = -1;
    bool m_templateMode = false;
    QFormLayout *m_form = nullptr;
    LumoraQt::LineEdit *m_name = nullptr;
    LumoraQt::ComboBox *m_type = nullptr;
    LumoraQt::SpinBox *m_offset = nullptr;
    LumoraQt::SpinBox *m_length = nullptr;
    LumoraQt::ComboBox *m_byteOrder = nullptr;
    LumoraQt::CheckBox *m_required = nullptr;
    LumoraQt::LineEdit *m_default = nullptr;
    LumoraQt::CaptionLabel *m_error = nullptr;
};

// Runs the dialog: the whole configuration with the field applied, or nothing when cancelled.
std::optional<QJsonObject> editField(const QJsonObject &hexConfig, const QJsonArray &entry, int index,
                                     bool templateMode, QWidget *parent);

} // namespace tmsl
