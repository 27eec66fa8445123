#pragma once

// The CAN signal form and the CAN signal dialog, shared by the CAN editors of this folder (and
// their tests) only.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"
#include "core/can/can_signal_set.h"
#include "designer/can/can_signal_editor.h"
#include "runtime/app_dialog.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLineEdit;
class QTableWidgetItem;

namespace LumoraQt {
class BodyLabel;
class CaptionLabel;
class ComboBox;
class LineEdit;
class PushButton;
class SearchLineEdit;
class SpinBox;
class TableWidget;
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

// The signals a CAN card knows (its DBC file and its inline lines): edited in edit mode, picked
// one at a time, as a message, or in a batch up to a limit. Works on copies; the caller applies
// the result.
class CanSignalDialog : public AppDialog {
public:
    struct Row {
        CanSignalDef def;
        // "Message.Signal" for a DBC signal, the inline key for an inline one.
        QString key;
        // The inline line (every line counted from 0); -1 for a DBC signal.
        int line = -1;
        bool isInline() const { return line >= 0; }
    };

    // limit > 0: batch mode. selected preselects a signal key or name, and in message mode a
    // message name or identifier text. A non-empty title replaces the mode's own.
    CanSignalDialog(const Project *project, QList<CanSignalSource> sources, const DataRoute &route,
                    const QString &selected, bool editMode, QWidget *parent, int limit = 0, bool messageMode = false,
                    const QString &title = QString());
    ~CanSignalDialog() override;

    // The pick of the single-signal and message modes; none while an error stands.
    std::optional<CanSignalSelection> selection() const;
    // Batch mode: the signals ticked so far, in the order ticked.
    const QList<CanSignalSelection> &batch() const { return m_batch; }
    CanSignalEdit edit() const;
    // Edit mode's saving check; refused without asking while the inline text has an error.
    void reviewBeforeSave(CanSignalReview review);

    const QList<Row> &rows() const { return m_rows; }
    QString inlineText() const { return m_inlineText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CanSignalSource currentSource() const;
    CanId currentId() const;
    bool hasCurrentMessage() const;
    void loadCard(const QString &selected);
    void setInlineText(const QString &text, std::optional<CanId> preferred, const QString &selected);
    void applySearchFilter(std::optional<CanId> preferred, const QString &selected);
    void showMessage(const QString &selected);
    void updateSelection(bool scrollToSignal);
    int selectedIndex(const QString &key) const;
    void selectForBatch(QTableWidgetItem *item);
    bool okAllowed() const;
    void sampleChanged();
    void updateSample();
    void editText();
    void editSignal(int row);
    void removeSignal();
    void bitClicked(int bit);
    void rowDoubleClicked(int row);

    const Project *m_project = nullptr;
    QList<CanSignalSource> m_sources;
    bool m_editMode = false;
    bool m_messageMode = false;
    int m_limit = 0;
    CanDatabasePtr m_database;
    std::optional<CanSignalSet> m_signals;
    QList<InlineSignal> m_inlineSignals;
    QList<CanId> m_messageIds;
    QStringList m_messageLabels;
    QList<CanId> m_visibleIds;
    QList<Row> m_rows;
    QList<CanSignalSelection> m_batch;
    QString m_inlineText;
    QHash<QString, QString> m_keyMap;
    QString m_inlineError;
    QString m_dbcError;

    QString m_sampleText;
    Can::FrameSample m_sample;
    QByteArray m_mapBytes;
    bool m_sampleApplies = false;
    int m_mapByteCount = 0;

    LumoraQt::ComboBox *m_connectionBox = nullptr;
    LumoraQt::ComboBox *m_messageBox = nullptr;
    LumoraQt::SearchLineEdit *m_searchEdit = nullptr;
    LumoraQt::LineEdit *m_sampleEdit = nullptr;
    LumoraQt::CaptionLabel *m_hintLabel = nullptr;
    LumoraQt::CaptionLabel *m_sampleStatus = nullptr;
    LumoraQt::CaptionLabel *m_detailsLabel = nullptr;
    QBoxLayout *m_split = nullptr;
    BitMapView *m_bitMap = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::PushButton *m_addButton = nullptr;
    LumoraQt::PushButton *m_editButton = nullptr;
    LumoraQt::PushButton *m_removeButton = nullptr;
};

} // namespace tmsl
