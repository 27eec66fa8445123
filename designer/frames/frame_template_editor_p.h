#pragma once

// The send configuration dialog's class, shared by its source files: the shell with its target
// and setting rows, the payload choice and result, the template pane and the send preview.

#include "core/encoder/command_encoder.h"
#include "core/document/project.h"
#include "designer/properties/can_preview_source.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/command_preview_types.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace LumoraQt {
class BodyLabel;
class ComboBox;
class LineEdit;
class CaptionLabel;
class DropDownPushButton;
class PlainTextEdit;
class SegmentedWidget;
class TableWidget;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class CanvasItem;
class CommandInputsEditor;
class FrameCoveragePreview;
class FrameDiagram;
class FrameBytesView;
class FrameFieldInputsEditor;
class FrameSequenceEditor;
struct WidgetMeta;

// One segment of a byte or signal template: a CAN signal (signal mode only), the variable of an
// input (empty for a fixed segment) and the fixed text.
struct FrameField {
    QString signal;
    QString input;
    QString text;

    friend bool operator==(const FrameField &, const FrameField &) = default;
};

class FrameTemplateEditor : public AppDialog {
    Q_OBJECT
public:
    // Route keys of the payload switch; never stored.
    static inline const QString FieldPayload = QStringLiteral("fields");
    static inline const QString RawPayload = QStringLiteral("raw");

    FrameTemplateEditor(const CanvasItem &item, const Project &project, QList<CanPreviewSource> canSources,
                        CommandInputSamples samples, bool canCreateInputs, QWidget *parent);
    ~FrameTemplateEditor() override;

    // The properties to write back, and the stored properties with them laid over.
    QJsonObject changes() const;
    QJsonObject draft() const;
    bool usesMappedFields() const;
    bool writesModbusBit() const;
    // The new input widgets asked for by the editor that the result reads.
    PendingCommandInputs pendingInputs() const;

    // The raw/fields choice of a HEX or CAN send and the page it shows.
    void refreshFieldChoices();
    void refreshPreview();
    void refreshSamples();
    void inputChanged(const QString &previous, const QString &current);

    // The template pane.
    void setTemplate(const QString &text);
    QString templateText() const;
    void rebuildVariableMenu();
    QList<CommandEncoder::CommandInput> availableInputs() const;
    QString inputLabel(const CommandEncoder::CommandInput &input) const;
    void addByteControl(const QString &key, QWidget *control);
    // The segment table: a template cut into rows and the rows read back in order.
    static QList<FrameField> frameFields(const QString &text, bool signalMode);
    static QString frameFieldKey(int row);
    QList<FrameField> fields() const;
    int appendField(const FrameField &field);
    LumoraQt::TableWidget *segmentTable() const { return fieldTable; }
    // The byte view's spans for an example; public for the preview's tests.
    QList<FrameByteSpan> previewSpans(const BinaryFrameExample &example) const;

    CommandEncoder::InputListMode inputListMode() const { return mode; }
    // Null while a send opened on its frame sequence has not yet shown the single frame.
    CommandInputsEditor *inputs() const { return inputsEditor; }
    FrameFieldInputsEditor *fieldInputs() const { return fieldInputsEditor; }
    FrameSequenceEditor *sequence() const { return sequenceEditor; }
    QStackedWidget *pageStack() const { return pages; }
    const QStringList &signalList() const { return canSignals; }
    QLabel *errorText() const;

private:
    // The stored value of a property, else the item type's default, else null.
    QJsonValue itemValue(const QString &key) const;
    // The input list with the value and setting rows around it.
    QWidget *buildInputColumn(QWidget *parent);
    // Template modes: the input column and the template pane, side by side in the first page.
    void buildSingleFramePage();
    // Reads the inputs and the stored template into the built rows and refreshes the preview.
    void loadSingleFrame();
    // A send that opens on its frame sequence builds the single frame when it is first asked for.
    void ensureSingleFrame();
    void buildAddressSettings(QVBoxLayout *layout);
    void addSetting(QHBoxLayout *row, const QString &key, const QString &label);
    void buildEnvelopeRow(QWidget *parent);
    void setS7Setting(const QString &key, const QString &value);
    void addPayloadChoices();
    void buildBytePreview(QVBoxLayout *block, QHBoxLayout *header);
    // The selection following between the byte view, the template parts and the field rows.
    void connectBytePreview();
    // The byte view follows the segment table's current row.
    void followTableInBytes();
    QWidget *buildFrameOptions(QWidget *parent);
    void buildTemplatePane(QVBoxLayout *layout);
    void buildSequenceSwitch();
    // The validator run on OK: the first problem goes into the error label.
    bool checkOnAccept();
    QString firstProblem();
    // The stored properties with the rows' edits laid over, completed from a chosen data point.
    QJsonObject effectiveOverlay() const;
    // Segment table helpers.
    bool signalMode() const { return !canSignals.isEmpty(); }
    int sourceColumn() const { return signalMode() ? 1 : 0; }
    int valueColumn() const { return signalMode() ? 2 : 1; }
    // The segment table is the view showing.
    bool tableShown() const;
    void buildFieldTable(QWidget *owner);
    QWidget *buildFieldActions(QWidget *owner);
    void updateValueCell(int row);
    int rowOf(const QWidget *widget) const;
    void makeCurrent(const QWidget *widget, int column);
    void updateRowActions();
    void rebuildRows(const QList<FrameField> &rows);
    void moveRow(int from, int to);
    void switchTemplateView();
    QString composedTemplate(const QList<FrameField> &rows) const;

    // Fixed at construction.
    QJsonObject properties;
    const WidgetMeta *itemMeta = nullptr;
    Project project;
    QList<CanPreviewSource> canSources;
    QStringList canSignals;
    CommandEncoder::InputListMode mode = CommandEncoder::InputListMode::None;
    bool byteTemplate = false;
    CommandInputSamples samples;
    // What the input list starts from, kept for a single frame built after opening.
    CommandInputSamples givenSamples;
    bool mayCreateInputs = false;

    CommandInputsEditor *inputsEditor = nullptr;
    FrameFieldInputsEditor *fieldInputsEditor = nullptr;
    FrameSequenceEditor *sequenceEditor = nullptr;
    bool sequenceMode = false;
    QWidget *payloadRow = nullptr;
    QWidget *targetRows = nullptr;
    QStackedWidget *pages = nullptr;
    QSplitter *singleFramePage = nullptr;
    LumoraQt::SegmentedWidget *payloadSwitch = nullptr;
    LumoraQt::BodyLabel *payloadLabel = nullptr;
    LumoraQt::CaptionLabel *templateHint = nullptr;
    bool payloadSwitched = false;
    QWidget *valueRow = nullptr;
    QWidget *bitActionRow = nullptr;
    QWidget *registerOrderRow = nullptr;

    // Template pane.
    QWidget *envelopeRow = nullptr;
    // Holds the header and tail row, hidden, until the pane it belongs to is built.
    QWidget *envelopeHolder = nullptr;
    QWidget *byteOrderRow = nullptr;
    LumoraQt::DropDownPushButton *variableButton = nullptr;
    QStackedWidget *templateStack = nullptr;
    LumoraQt::SegmentedWidget *templateTabs = nullptr;
    LumoraQt::PlainTextEdit *templateEdit = nullptr;
    QWidget *fieldActions = nullptr;
    LumoraQt::TableWidget *fieldTable = nullptr;
    // The editors of each table row, in row order; rows are only appended or rebuilt whole.
    struct SegmentEditors {
        LumoraQt::ComboBox *signal = nullptr;
        LumoraQt::ComboBox *source = nullptr;
        LumoraQt::LineEdit *text = nullptr;
    };
    QList<SegmentEditors> segmentEditors;
    LumoraQt::TransparentToolButton *upButton = nullptr;
    LumoraQt::TransparentToolButton *downButton = nullptr;
    LumoraQt::TransparentToolButton *deleteButton = nullptr;
    QAbstractButton *viewToggle = nullptr;
    QMetaObject::Connection tableFocus;

    QString defaultTemplate;
    // The text editor keeps line breaks as paragraphs; a template loaded with CR LF gets them back.
    bool templateCrLf = false;
    bool hasInputs = false;
    QSet<QString> knownVariables;
    QMap<QString, QWidget *> byteControls;

    // Preview.
    LumoraQt::PlainTextEdit *previewEdit = nullptr;
    LumoraQt::CaptionLabel *targetLabel = nullptr;
    FrameBytesView *byteView = nullptr;
    FrameDiagram *diagram = nullptr;
    QWidget *diagramRow = nullptr;
    FrameCoveragePreview *coverage = nullptr;
    LumoraQt::CaptionLabel *sizeLabel = nullptr;
    LumoraQt::TransparentToolButton *copyHexButton = nullptr;

    QJsonObject editedProperties;
    // The project stays as it was while the dialog is open, so where a command goes follows from
    // the draft alone; a refresh on a keystroke reuses the answer for an unchanged draft.
    struct TargetLookup {
        QJsonObject current;
        std::optional<QJsonObject> resolved;
        QString resolveError;
        CommandTargetPreview target;
        QString pointText;
    };
    std::optional<TargetLookup> lastTarget;

    // Rows the visibility rules re-apply.
    QWidget *writePointRow = nullptr;
    QWidget *endpointRow = nullptr;
    QWidget *sequenceSwitch = nullptr;
    QWidget *reuseInputsButton = nullptr;
    // The application-wide focus signal; cut before the children go, since deleting a focused
    // child moves the focus while the preview widgets are half destroyed.
    QMetaObject::Connection focusFollow;
    LumoraQt::BodyLabel *errorLabel = nullptr;
};

} // namespace tmsl
