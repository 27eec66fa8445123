// The operator's typed and chosen inputs: the line edit (a text or number field that sends,
// supplies other widgets' commands or edits a project parameter) and the combo box (a drop-down,
// segmented control or radio group whose choice sends and follows received values).
#pragma once

#include "core/encoder/command_encoder.h"
#include "core/text/line_input.h"
#include "core/text/word.h"
#include "runtime/hmi_widget.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QButtonGroup;

namespace LumoraQt {
class BodyLabel;
class ComboBox;
class LineEdit;
class SegmentedWidget;
class SingleDirectionScrollArea;
} // namespace LumoraQt

namespace tmsl {

struct DataPointSample;
class ProjectData;

// The stored words of a combo box's "selectionStyle"; any other text is a drop-down.
namespace SelectionStyle {
inline constexpr Word DropDown = u"下拉框";
inline constexpr Word Segmented = u"分段";
inline constexpr Word RadioGroup = u"单选组";
} // namespace SelectionStyle

// "LineEdit": a titled single-line field checked against its input rules. Without "parameterName"
// Enter sends the value (numbers through the rules, texts trimmed) unless the field is input-only;
// with it the field shows and commits that project parameter and never sends. Values the widget
// puts on the field itself are set with its signals blocked, so they never count as edits.
class LineEditWidget : public HmiWidget {
public:
    // 0: the field shows the last synchronised or committed value; 1: a numeric field was edited
    // since; 2: the last numeric parameter commit was refused (a new edit is needed to retry).
    enum class EditState : qint32 { Synced = 0, Edited = 1, Refused = 2 };
    enum class FeedbackLevel : bool { Warning = false, Error = true };
    enum class Notify : bool { No = false, Yes = true };

    explicit LineEditWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Shows the value (command text for numeric fields, display text for text fields) as the
    // synchronised state.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;
    // The value other widgets' commands use: the parameter's value in parameter mode (none while a
    // numeric edit is pending or refused, or the point is not valid), else the field's text; numbers
    // only when the rules accept them (a clamped text is written back and notified), texts untrimmed.
    std::optional<QVariant> inputValue() const override;

    LumoraQt::BodyLabel *titleLabel() const { return m_title; }
    LumoraQt::LineEdit *lineEdit() const { return m_edit; }
    const LineInputRules &rules() const { return m_rules; }
    EditState editState() const { return m_editState; }
    // Any input type but text, the invalid setting included.
    bool isNumeric() const { return m_rules.type != 0; }

    // The message and the trimmed "inputHint", one per line, as error state, tool tip and
    // accessible description; notified for 3500 ms only when asked, attached and the message is
    // not empty.
    void showInputFeedback(const QString &message, FeedbackLevel level, Notify notify) const;
    // The live check of the current text, never notified.
    void updateInputFeedback();
    // The text to commit or send; none (with the error shown) when the rules refuse it. A clamped
    // text replaces the field's text and is always notified.
    std::optional<QString> readNumericInput(const QString &text, Notify notify) const;
    // Shows the parameter's sample; never overwrites a pending or refused edit.
    void syncNumericParameter(const DataPointSample &sample);
    // Writes the field into the parameter; a refused text marks the parameter invalid and waits
    // for a new edit.
    void commitNumericParameter(const QString &name);
    // Encodes and sends one value; nothing when the widget does not send, and an empty value only
    // where a Modbus or S7 write or a required template field takes it.
    void sendValue(const QString &value);

protected:
    void apply() override;
    void onAttached() override;

private:
    ProjectData *projectData() const;
    void syncParameter(const QString &name);
    void commitTextParameter(const QString &name);

    LumoraQt::BodyLabel *m_title = nullptr;
    LumoraQt::LineEdit *m_edit = nullptr;
    LineInputRules m_rules;
    EditState m_editState = EditState::Synced;
};

// "ComboBox": options from "options" or a project enumeration table, shown as a drop-down, a
// segmented control or a radio group. Choosing sends the option's command when "sendOnSelect" is
// on (with confirmation the old choice stays shown until the command went out); received values
// and binding states only change what is shown and never send.
class ComboBoxWidget : public HmiWidget {
public:
    using SelectionOption = CommandEncoder::SelectionOption;

    explicit ComboBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // Enumeration mode: the first option with the value's key, none when no option has it.
    // Options mode: the value as an option index, none when out of range; a value that is not an
    // integer changes nothing.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;
    // The chosen option's value, or its label when the value is empty; none without a choice.
    std::optional<QVariant> inputValue() const override;

    int currentIndex() const { return m_currentIndex; }
    const QString &selectionStyle() const { return m_style; }
    const QList<SelectionOption> &options() const { return m_options; }
    // The one child the layout holds: the drop-down, or the scroll area of the other styles.
    QWidget *selectionView() const { return m_view; }

    // Replaces the view by one for the style (the old one is deleted at once, so never call this
    // from a signal of the view itself).
    void rebuildSelection(const QString &style, const QList<SelectionOption> &options);
    // Shows a selection (-1 for none) without sending.
    void setCurrentIndex(int index);
    // The operator chose an option.
    void selectIndex(int index);
    // Scrolls the chosen segment or radio button into view.
    void ensureSelectionVisible();

protected:
    void apply() override;
    void bindingStatusChanged(BindingStatus status) override;

private:
    QWidget *selectedItem() const;

    QWidget *m_view = nullptr;
    LumoraQt::SingleDirectionScrollArea *m_scrollArea = nullptr;
    LumoraQt::ComboBox *m_dropDown = nullptr;
    LumoraQt::SegmentedWidget *m_segments = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QString m_style;
    QList<SelectionOption> m_options;
    int m_currentIndex = -1;
    int m_appliedIndexProperty = 0;
    bool m_applied = false;
};

} // namespace tmsl
