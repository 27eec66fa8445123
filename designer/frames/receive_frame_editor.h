#pragma once

// The receive frame format editor and the form in it that decides how a binding takes its value
// from each decoded record.

#include "core/protocol/parser.h"
#include "runtime/app_dialog.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QFormLayout;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace LumoraQt {
class CaptionLabel;
class ComboBox;
class LineEdit;
class PushButton;
class ScrollArea;
class SegmentedWidget;
class TransparentPushButton;
} // namespace LumoraQt

namespace tmsl {

// One binding carried into the editor; the editor hands back only the keys the user changed.
struct ReceiveValueSettings {
    // The binding object as stored in the project; the form never changes it.
    QJsonObject binding;
    // The catalogue type of the widget that owns the binding: decides the modes and rows offered.
    QString widgetType;
    // The binding belongs to a project data point (the preview then reports a failed conversion
    // without the raw value).
    bool dataPoint = false;
};

// The value form as a widget of its own, for the editor's side pane. templateFields relabels the
// first mode for a shared HEX template. The functions below take the widget this returns; given
// any other widget they answer empty and do nothing.
QWidget *createReceiveValueForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent);
// All nine binding keys as the form shows them, whatever the mode.
QJsonObject receiveValueFormValues(const QWidget *form);
// The keys whose value differs from what the form showed when it was built.
QJsonObject receiveValueFormChanges(const QWidget *form);
// Every user change refreshes the rows and then runs the callback.
void onReceiveValueFormChanged(QWidget *form, std::function<void()> callback);
// Offers the names of the fields the current format publishes.
void setReceiveValueFormFieldNames(QWidget *form, const QStringList &names);
// Takes a field picked in the sample preview (a JSON path when jsonPath is set).
void useReceiveValueFormField(QWidget *form, const QString &field, bool jsonPath);
// Keeps the form on a field that got a new name.
void followReceiveValueFormRename(QWidget *form, const QString &from, const QString &to);

class ReceivePreview;

// What a caller hands the receive frame format editor besides the format. A default value edits a
// connection's own format without extra checks.
struct FrameEditorOptions {
    // Non-empty: the editor edits this shared frame template (name row, template wording, name and
    // send-rule checks).
    QString templateName;
    // The project's other template names; the entered name must differ from each (case-sensitive).
    QStringList otherNames;
    // The stored sample, shown first in the preview of the format's own mode.
    QString sample;
    // The parse mode cannot be changed.
    bool lockMode = false;
    // Extra check run last on OK; a non-empty text refuses the format.
    std::function<QString(const LinkParser::Format &)> validate;
    // Last step of acceptance, after every check passed, with the field origins and the editor as
    // parent; false keeps the editor open. When set the editor tracks where each field came from.
    std::function<bool(const LinkParser::Format &, const QList<qint64> &, QWidget *)> confirm;
};

// What the editor returns on acceptance.
struct ReceiveFrameEdit {
    // "line" or "hex" with the configuration of that mode's page.
    LinkParser::Format format;
    // The binding keys changed on the value tab; empty without value settings.
    QJsonObject valueChanges;
    // The template name row, trimmed; empty outside template mode.
    QString templateName;
    // The sample to store with the format; empty for a generated HEX sample.
    QString sample;
};

// The visual receive frame format editor: framing rows of the text and HEX modes beside a live
// preview of a sample, a field list for HEX frames and, with value settings, the value form on a
// tab of its own. Built without running, so it can be inspected.
class ReceiveFrameFormatDialog : public AppDialog {
    Q_OBJECT
public:
    ReceiveFrameFormatDialog(const LinkParser::Format &format, const QString &subtitle,
                             const std::optional<ReceiveValueSettings> &valueSettings,
                             const FrameEditorOptions &options, QWidget *parent = nullptr);
    ~ReceiveFrameFormatDialog() override;

    // The result as the controls show it now.
    ReceiveFrameEdit edit() const;
    // The OK check: shows the first problem under the panes, then asks confirm when set.
    bool check();
    // Brings previews, field names and actions in line with the configuration; locate scrolls the
    // preview to the binding's value.
    void refresh(bool locate);
    // Adds (index < 0) or edits a HEX field through the field dialog, modally.
    void editFieldAt(int index);
    void deleteSelectedField();
    // The byte picked in the HEX sample becomes the command byte and its offset.
    void useSelectedByte();
    // The field picked in the preview becomes the binding's field or JSON path.
    void useSelectedField();
    void generateSample();

    // The preview shown now.
    ReceivePreview *currentPreview() const;
    // "line" or "hex".
    QString mode() const;
    bool valueTabShown() const;
    QJsonObject textConfig() const { return m_configs[0]; }
    QJsonObject hexConfig() const { return m_configs[1]; }
    QList<qint64> fieldOrigins() const { return m_fieldOrigins; }
    QString trackedSample() const { return m_trackedSample; }

    ReceivePreview *textPreview() const { return m_textPreview; }
    ReceivePreview *hexPreview() const { return m_hexPreview; }
    LumoraQt::ComboBox *modeBox() const { return m_modeBox; }
    LumoraQt::LineEdit *nameEdit() const { return m_nameEdit; }
    LumoraQt::SegmentedWidget *tabs() const { return m_tabs; }
    QSplitter *splitter() const { return m_splitter; }
    LumoraQt::CaptionLabel *errorLabel() const { return m_error; }
    LumoraQt::CaptionLabel *hintLabel() const { return m_hint; }
    // The value form (createReceiveValueForm's kind); null without value settings.
    QWidget *valueForm() const { return m_valueForm; }
    // The framing page of "line" or "hex" and the row editor under a key on it; null when none.
    QWidget *framingPage(const QString &pageMode) const;
    QWidget *framingRow(const QString &pageMode, const QString &key) const;

private:
    struct FramingPage {
        QString mode;
        QWidget *widget = nullptr;
        QFormLayout *form = nullptr;
        QHash<QString, QWidget *> rows;
    };

    void buildFramingPage(int page, QVBoxLayout *content);
    void updateFramingPage(int page);
    void updateActions();
    void trackSample();
    int modeIndex() const;

    FrameEditorOptions m_options;
    bool m_templateMode = false;
    std::optional<ReceiveValueSettings> m_valueSettings;
    // The text configuration and the HEX configuration, both kept across mode switches.
    std::array<QJsonObject, 2> m_configs;
    std::array<FramingPage, 2> m_pages;
    QString m_trackedSample;
    QList<qint64> m_fieldOrigins;

    LumoraQt::LineEdit *m_nameEdit = nullptr;
    LumoraQt::ComboBox *m_modeBox = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_previewStack = nullptr;
    ReceivePreview *m_textPreview = nullptr;
    ReceivePreview *m_hexPreview = nullptr;
    LumoraQt::PushButton *m_addButton = nullptr;
    LumoraQt::PushButton *m_editButton = nullptr;
    LumoraQt::PushButton *m_deleteButton = nullptr;
    LumoraQt::PushButton *m_useFieldButton = nullptr;
    LumoraQt::TransparentPushButton *m_generateButton = nullptr;
    LumoraQt::PushButton *m_useByteButton = nullptr;
    LumoraQt::SegmentedWidget *m_tabs = nullptr;
    QStackedWidget *m_sideStack = nullptr;
    LumoraQt::ScrollArea *m_valueArea = nullptr;
    LumoraQt::ScrollArea *m_formatArea = nullptr;
    QWidget *m_valueForm = nullptr;
    LumoraQt::CaptionLabel *m_hint = nullptr;
    LumoraQt::CaptionLabel *m_error = nullptr;
};

// Runs the editor modally over a copy of the format: the edit on acceptance, nothing when
// cancelled. A parser other than "line" or "hex" opens (and comes back) as "line".
std::optional<ReceiveFrameEdit> editReceiveFrameFormat(LinkParser::Format format, const QString &subtitle,
                                                       const std::optional<ReceiveValueSettings> &valueSettings,
                                                       QWidget *parent, const FrameEditorOptions &options = {});

} // namespace tmsl
