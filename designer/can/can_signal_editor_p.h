#pragma once

// The CAN signal form, shared by the CAN editors of this folder (and their tests) only.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace LumoraQt

namespace tmsl {

class BitMapView;
class CanSignalSet;

// Position, layout and scaling of one CAN signal in a frame, with a live bit map and a trial
// decode of a typed sample. Inline signal mode (a definition given) also edits the signal's name,
// unit and limits; binding mode the match prefix.
class CanSignalForm : public QWidget {
public:
    struct Values {
        QJsonObject binding;
        CanId identifier;
        CanSignalDef signal;
    };

    CanSignalForm(const QJsonObject &binding, QWidget *parent, const CanSignalSet *signals, bool fd,
                  const CanSignalDef *definition = nullptr);

    std::optional<QJsonObject> readBinding(QString *error) const;
    // Shows the first problem in the error label and gives nothing until the input is valid.
    std::optional<Values> values();
    // Finite numbers only.
    static bool readNumber(const QLineEdit *edit, double &value);
    void refreshBits();
    void fail(const QString &message);

private:
    QString valueTypeWord() const;
    void adjustToValueType();

    const CanSignalSet *m_signals = nullptr;
    bool m_fd = false;
    LumoraQt::LineEdit *m_idEdit = nullptr;
    LumoraQt::LineEdit *m_prefixEdit = nullptr;
    LumoraQt::SpinBox *m_startBox = nullptr;
    LumoraQt::SpinBox *m_lengthBox = nullptr;
    LumoraQt::ComboBox *m_byteOrderBox = nullptr;
    LumoraQt::ComboBox *m_valueTypeBox = nullptr;
    LumoraQt::LineEdit *m_factorEdit = nullptr;
    LumoraQt::LineEdit *m_offsetEdit = nullptr;
    LumoraQt::LineEdit *m_nameEdit = nullptr;
    LumoraQt::LineEdit *m_unitEdit = nullptr;
    LumoraQt::LineEdit *m_minimumEdit = nullptr;
    LumoraQt::LineEdit *m_maximumEdit = nullptr;
    LumoraQt::ComboBox *m_byteCountBox = nullptr;
    LumoraQt::BodyLabel *m_byteCountLabel = nullptr;
    LumoraQt::LineEdit *m_sampleEdit = nullptr;
    LumoraQt::CaptionLabel *m_sampleStatus = nullptr;
    LumoraQt::CaptionLabel *m_errorLabel = nullptr;
    BitMapView *m_bitMap = nullptr;
};

} // namespace tmsl
