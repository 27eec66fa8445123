/*
 * Implements a text or number field and an option selector that can appear as a drop-down,
 * segments or radio buttons. The field either sends its content as a command or, with
 * "parameterName" set, stores it in the project data; numbers pass m_rules first, and m_editState
 * records whether the shown number is synced, edited or refused. The selector keeps its choice in
 * m_currentIndex, with -1 for none, whichever control is on show. Values arriving from bindings or
 * parameters are shown with the control's signals blocked, so they are not mistaken for operator
 * input and sent back.
 */
#include "widgets/controls/edit_widgets.h"

#include "core/catalog/widget_properties.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/input_ids.h"
#include "core/logic/value_format.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_area.h"
#include "kit/toggle/check_box.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "widgets/quiet_layout.h"
#include "widgets/ui_helpers.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>

namespace tmsl {

// ---- Line edit ----

LineEditWidget::LineEditWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent), m_rules(QJsonObject())
{
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = new LumoraQt::BodyLabel(this);
    m_title->setObjectName(QStringLiteral("hmiInputTitle"));
    // The title is the project's own text, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_edit = new LumoraQt::LineEdit(this);
    m_title->setBuddy(m_edit);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    layout->addWidget(m_edit, 1);

    // textChanged also fires for setText(), so code that shows a value either blocks the signal or
    // resets m_editState afterwards.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (!isNumeric())
            return;
        m_editState = EditState::Edited;
        updateInputFeedback();
    });
}

void LineEditWidget::apply()
{
    const QString title = text("title").trimmed();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_edit->setAccessibleName(title);
    m_edit->setPlaceholderText(text("placeholderText"));
    m_rules = LineInputRules(properties());
    // The rules come first: the new text is checked against them.
    m_edit->setText(text("text"));
    // The setText() above may have marked the field as Edited; the configured text is not an
    // operator's edit, so the state is put back.
    m_editState = EditState::Synced;
    m_edit->setInputMethodHints(isNumeric() ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
    // The legacy read-only flag survives only on input-only fields.
    m_edit->setReadOnly(flag("inputOnly") && flag("readOnly"));
    // An empty field whose rules have no error is not checked, so it starts with its hint and
    // without an error mark.
    if (!m_edit->text().isEmpty() || !m_rules.error.isEmpty())
        updateInputFeedback();
    else
        showInputFeedback(QString(), FeedbackLevel::Warning, Notify::No);
}

// Replaces the text whatever m_editState says, unlike syncNumericParameter(), which leaves an
// edited or refused number alone.
void LineEditWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    {
        const QSignalBlocker blocker(m_edit);
        m_edit->setText(isNumeric() ? dataPointCommandText(value) : displayString(value));
    }
    // The blocked setText() does not touch the state, so an earlier Edited or Refused has to be
    // cleared here.
    m_editState = EditState::Synced;
    updateInputFeedback();
}

// The message and the configured hint share one tip, message first, and the tip also serves as
// accessible description. A call with an empty message and the Warning level clears the error mark
// and leaves just the hint.
void LineEditWidget::showInputFeedback(const QString &message, FeedbackLevel level, Notify notify) const
{
    QStringList lines;
    if (!message.isEmpty())
        lines.append(message);
    const QString hint = text("inputHint").trimmed();
    if (!hint.isEmpty())
        lines.append(hint);
    const QString tip = lines.join(QLatin1Char('\n'));
    m_edit->setError(level == FeedbackLevel::Error);
    m_edit->setToolTip(tip);
    m_edit->setAccessibleDescription(tip);

    RuntimeContext *runtime = context();
    // A hint alone raises no notification; there must be a message, a runtime and a caller that
    // asks for it.
    if (notify == Notify::No || !runtime || message.isEmpty())
        return;
    QString title = text("title").trimmed();
    if (title.isEmpty())
        title = translated("输入框");
    runtime->notify(title, tip, level == FeedbackLevel::Error ? NotifyType::Error : NotifyType::Warning, 3500);
}

// A check has three outcomes: a value without a message is fine, a value with a message was
// clamped, and no value means refusal. With an upper limit of 100, typing 150 announces that 100
// will be used on commit, and the field is marked as an error until then.
void LineEditWidget::updateInputFeedback()
{
    const LineInputValue result = m_rules.check(m_edit->text());
    QString feedback = result.message;
    // Accepted with a message: the value is in range only after clamping.
    if (result.value && !result.message.isEmpty())
        feedback = translated("提交时将调整为 %1").arg(*result.value);
    showInputFeedback(feedback, feedback.isEmpty() ? FeedbackLevel::Warning : FeedbackLevel::Error, Notify::No);
}

// Returns the text to use, or nothing when the rules refuse it. A refusal leaves the field's text
// for the operator to correct; a clamped value is written into the field, so what is shown equals
// what is used.
std::optional<QString> LineEditWidget::readNumericInput(const QString &text, Notify notify) const
{
    const LineInputValue result = m_rules.check(text);
    if (!result.value) {
        showInputFeedback(result.message, FeedbackLevel::Error, notify);
        return std::nullopt;
    }
    if (result.message.isEmpty())
        return result.value;
    // Clamped: the operator sees the value that goes out, and is told so whoever asked.
    if (m_edit->text() != *result.value) {
        {
            // Unblocked, this rewrite would set m_editState back to Edited and the editingFinished
            // that follows Enter would handle the input again.
            const QSignalBlocker blocker(m_edit);
            m_edit->setText(*result.value);
        }
        showInputFeedback(result.message, FeedbackLevel::Warning, Notify::Yes);
    }
    return result.value;
}

ProjectData *LineEditWidget::projectData() const
{
    RuntimeContext *runtime = context();
    return runtime ? runtime->projectData() : nullptr;
}

void LineEditWidget::syncNumericParameter(const DataPointSample &sample)
{
    // An edited or refused number outranks changes from elsewhere; it gives way once a commit, a
    // bound value or apply() makes the state Synced again.
    if (m_editState != EditState::Synced)
        return;
    if (sample.quality == DataQuality::Valid) {
        {
            const QSignalBlocker blocker(m_edit);
            m_edit->setText(dataPointCommandText(sample.value));
        }
        updateInputFeedback();
        return;
    }
    // The last text stays in the field while the sample is not valid; the tip gives the sample's
    // own problem or, without one, the name of its quality.
    const QString problem = sample.problem.isEmpty() ? dataQualityText(sample.quality) : sample.problem;
    showInputFeedback(problem, FeedbackLevel::Error, Notify::No);
}

void LineEditWidget::syncParameter(const QString &name)
{
    ProjectData *data = projectData();
    if (!data)
        return;
    const DataPointSample sample = data->sample(name);
    if (isNumeric()) {
        syncNumericParameter(sample);
        return;
    }
    const bool valid = sample.quality == DataQuality::Valid;
    // The error mark follows the sample even when the operator's text is kept.
    m_edit->setError(!valid);
    // What the operator is typing wins over a change from elsewhere.
    if (valid && !(m_edit->hasFocus() && m_edit->isModified())) {
        const QSignalBlocker blocker(m_edit);
        // setText() also clears the modified flag, so a text that came from the parameter is not
        // committed back by commitTextParameter().
        m_edit->setText(displayString(sample.value));
    }
}

// Runs on Enter and when editing ends. The state is settled before the project data is touched,
// since a store can call back into this widget.
void LineEditWidget::commitNumericParameter(const QString &name)
{
    ProjectData *data = projectData();
    // A refused number is not tried again until the operator changes it, which turns the state to
    // Edited.
    if (!data || m_editState == EditState::Refused)
        return;
    // Without an edit the shown value is committed again only while it stands for a valid sample.
    if (m_editState == EditState::Synced && data->sample(name).quality != DataQuality::Valid)
        return;
    const LineInputValue result = m_rules.check(m_edit->text());
    if (!result.value) {
        // Set before the parameter is invalidated, so a sync triggered by that leaves the refused
        // text in place.
        m_editState = EditState::Refused;
        data->invalidateParameter(name, result.message);
        showInputFeedback(result.message, FeedbackLevel::Error, Notify::Yes);
        return;
    }
    // Must come before the store: a sync during setParameter() returns early unless the state is
    // Synced.
    m_editState = EditState::Synced;
    // Storing the value may re-enter syncParameter through valuesChanged, which shows it.
    const QPointer<LineEditWidget> guard(this);
    // Listeners to the change may destroy this widget, so no member is touched after this call
    // until the guard has been tested.
    const bool stored = data->setParameter(name, *result.value, ProjectData::ParameterErrors::Report, m_rules);
    if (!guard)
        return;
    if (!stored) {
        // The text stays as typed, and going back to Refused shields it from later syncs.
        m_editState = EditState::Refused;
        const QString problem = data->sample(name).problem;
        showInputFeedback(problem.isEmpty() ? translated("工程参数的值与类型不匹配") : problem, FeedbackLevel::Error,
                          Notify::Yes);
        return;
    }
    // Called directly as well, so the field shows the stored value even if no valuesChanged came
    // for this parameter.
    syncNumericParameter(data->sample(name));
    if (result.message.isEmpty())
        return;
    // The field now shows the stored sample. If 150 was clamped to 100 and the field reads 100,
    // the rule's message fits; if the project data made something else of it, the operator is told
    // the actual value instead.
    if (m_edit->text() == *result.value)
        showInputFeedback(result.message, FeedbackLevel::Warning, Notify::Yes);
    else
        showInputFeedback(translated("工程参数实际值为 %1").arg(m_edit->text()), FeedbackLevel::Warning, Notify::Yes);
}

// The modified flag stands for operator input here, because m_editState does not follow text
// fields; leaving an untouched field stores nothing.
void LineEditWidget::commitTextParameter(const QString &name)
{
    ProjectData *data = projectData();
    if (!data || !m_edit->isModified())
        return;
    // A refused text stays for the operator to correct; the parameter shows the problem.
    if (!data->setParameter(name, m_edit->text(), ProjectData::ParameterErrors::Report))
        return;
    // Cleared before the sync, which otherwise skips a modified field that still has the focus, as
    // it does after Enter.
    m_edit->setModified(false);
    syncParameter(name);
}

void LineEditWidget::sendValue(const QString &value)
{
    RuntimeContext *runtime = context();
    if (!runtime || !widgetSendsCommands(typeName(), properties()))
        return;
    if (value.isEmpty()) {
        // Only writes that take an empty value on purpose get one; elsewhere it is a stray Enter.
        const CommandEncoder::CommandMode mode = CommandEncoder::commandMode(text("commandMode"));
        bool takesEmpty = mode == CommandEncoder::CommandMode::Modbus || mode == CommandEncoder::CommandMode::S7;
        const QString field = text("sendFrameField");
        if (!takesEmpty && !field.isEmpty()) {
            // A template that lists the target field as required gets the empty text too, since
            // the frame cannot do without that field.
            const std::optional<QJsonObject> settings = FrameTemplates::sendSettings(frameTemplates(), properties());
            takesEmpty = settings && FrameTemplates::requiredFields(*settings).contains(field);
        }
        if (!takesEmpty)
            return;
    }
    QString error;
    const std::optional<QJsonObject> writeProperties = runtime->pointWriteProperties(properties(), typeName(), &error);
    // A point that cannot be resolved becomes a result with an error and no command, so it takes
    // the same way through requestSend() as a failed encoding.
    const CommandResult command = writeProperties
                                      ? CommandEncoder::encode(*writeProperties, value, nullptr, frameTemplates())
                                      : CommandResult{std::nullopt, error};
    requestSend(command);
}

// Wires the field for one of two modes, chosen by "parameterName": commands on Enter, or a project
// parameter that is both shown and stored.
void LineEditWidget::onAttached()
{
    const QString name = text("parameterName");
    if (name.isEmpty()) {
        keepConnection(connect(m_edit, &QLineEdit::returnPressed, this, [this] {
            if (!isNumeric()) {
                // Text goes out on Enter without its surrounding spaces, and an unchanged text is
                // sent again; leaving the field sends nothing.
                sendValue(m_edit->text().trimmed());
                return;
            }
            m_editState = EditState::Synced;
            if (const std::optional<QString> value = readNumericInput(m_edit->text(), Notify::Yes))
                sendValue(*value);
        }));
        // After Enter the state is already 0, so Enter sends once; focus loss only normalises.
        keepConnection(connect(m_edit, &QLineEdit::editingFinished, this, [this] {
            if (m_editState != EditState::Edited)
                return;
            m_editState = EditState::Synced;
            readNumericInput(m_edit->text(), Notify::Yes);
        }));
        return;
    }

    ProjectData *data = projectData();
    if (!data)
        return;
    // valuesChanged reports later changes, so the present value has to be fetched once.
    syncParameter(name);
    keepConnection(connect(data, &ProjectData::valuesChanged, this, [this, name](const Message &changes) {
        if (changes.contains(name))
            syncParameter(name);
    }));
    keepConnection(connect(m_edit, &QLineEdit::returnPressed, this, [this, name] {
        if (isNumeric())
            commitNumericParameter(name);
    }));
    // Enter emits returnPressed and then editingFinished. A number committed by the first is
    // Synced or Refused by now, so it is not committed twice; text is committed here alone, for
    // Enter and focus loss alike.
    keepConnection(connect(m_edit, &QLineEdit::editingFinished, this, [this, name] {
        if (m_editState == EditState::Edited)
            commitNumericParameter(name);
        else if (!isNumeric())
            commitTextParameter(name);
    }));
}

// With a parameter and a runtime, the value comes from the runtime instead of the field, and its
// absence gives no value.
std::optional<QVariant> LineEditWidget::inputValue() const
{
    const QString name = text("parameterName");
    QString candidate;
    if (RuntimeContext *runtime = context(); runtime && !name.isEmpty()) {
        const std::optional<std::pair<QVariant, QString>> point = runtime->inputValue(pointInputId(name));
        if (!point)
            return std::nullopt;
        if (!isNumeric())
            return point->first;
        // While a number is being edited or stands refused, the parameter no longer matches the
        // field, so no value is given.
        if (m_editState != EditState::Synced)
            return std::nullopt;
        candidate = dataPointCommandText(point->first);
    } else {
        // Also reached when a parameter is named but there is no runtime.
        candidate = m_edit->text();
    }
    if (!isNumeric())
        return QVariant(candidate);
    // Refusals stay quiet here, but a clamped value still rewrites the field and notifies if the
    // field shows something else.
    const std::optional<QString> accepted = readNumericInput(candidate, Notify::No);
    if (!accepted)
        return std::nullopt;
    return QVariant(*accepted);
}

// ---- Combo box ----

namespace {

// An empty or unknown style word falls back to the drop-down.
QString normalizedSelectionStyle(const QString &style)
{
    if (style == SelectionStyle::Segmented || style == SelectionStyle::RadioGroup)
        return style;
    return SelectionStyle::DropDown;
}

} // namespace

ComboBoxWidget::ComboBoxWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Puts an empty drop-down in place, so there is a view before the first apply().
    rebuildSelection(SelectionStyle::DropDown, {});
}

void ComboBoxWidget::apply()
{
    const QList<SelectionOption> options =
        CommandEncoder::selectionOptions(prop("options").toArray(), text("enumTable"), enumTables());
    const QString style = normalizedSelectionStyle(text("selectionStyle"));
    const int wanted = integer("currentIndex");
    const bool optionsUnchanged = options == m_options;
    // With three options a start index of 5 falls back to 0; with no options the choice is -1. A
    // running widget that has no choice keeps -1.
    const int fallback = options.isEmpty() ? -1 : 0;

    int index = 0;
    // A running widget re-applied with the same start option and options keeps the operator's choice.
    if (context() && m_applied && wanted == m_appliedIndexProperty && optionsUnchanged)
        index = m_currentIndex >= options.size() ? fallback : m_currentIndex;
    else
        index = wanted < 0 || wanted >= options.size() ? fallback : wanted;

    if (style != m_style || !optionsUnchanged)
        rebuildSelection(style, options);
    m_appliedIndexProperty = wanted;
    m_applied = true;
    // Needed even without a rebuild, and after one the new view knows nothing of the choice yet.
    setCurrentIndex(index);
}

// Replaces the view but leaves m_currentIndex alone; apply() sets the index right afterwards. It
// may delete the current control, so it must not run inside one of that control's signals.
void ComboBoxWidget::rebuildSelection(const QString &style, const QList<SelectionOption> &options)
{
    // A drop-down that stays one takes the new items in place, ending as a new box would: the first
    // item current. A new box costs far more, since every kit widget builds its style on creation.
    // Emptying a filled box would show its placeholder, which a new box does not: that one is new.
    const bool dropDown = style != SelectionStyle::Segmented && style != SelectionStyle::RadioGroup;
    if (m_dropDown && dropDown && (!options.isEmpty() || m_dropDown->count() == 0)) {
        QList<LumoraQt::ComboItem> items;
        items.reserve(options.size());
        for (const SelectionOption &option : options)
            items.append(LumoraQt::ComboItem{option.label, QIcon(), QVariant(), true});
        m_style = style;
        m_options = options;
        LumoraQt::ComboBox *box = m_dropDown;
        // Selecting the first item here would otherwise reach selectIndex(), which can send a
        // command.
        const QSignalBlocker blocker(box);
        // An open menu still lists the old items.
        box->closeComboMenu();
        if (box->count() == 0) {
            box->insertComboItems(0, items);
        } else {
            box->items() = items;
            // Index 0 may carry a new label although the index itself stays the same, so the text
            // and size are renewed by hand.
            if (box->currentIndex() == 0) {
                box->setItemText(0, items.constFirst().text);
                box->adjustSize();
            } else {
                box->setCurrentIndex(0);
            }
        }
        return;
    }
    QWidget *oldView = m_view;
    // The other methods tell the style by which of these pointers is set, so all are cleared
    // before one is filled.
    m_view = nullptr;
    m_scrollArea = nullptr;
    m_dropDown = nullptr;
    m_segments = nullptr;
    m_buttonGroup = nullptr;
    // Copies first: the arguments may be the members themselves.
    const QList<SelectionOption> newOptions = options;
    m_style = style;
    m_options = newOptions;

    if (style == SelectionStyle::Segmented || style == SelectionStyle::RadioGroup) {
        m_scrollArea = new LumoraQt::SingleDirectionScrollArea(Qt::Horizontal, this);
        m_scrollArea->setObjectName(QStringLiteral("hmiOptionScroll"));
        m_scrollArea->enableTransparentBackground(true);
        m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_scrollArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    if (style == SelectionStyle::Segmented) {
        m_segments = new LumoraQt::SegmentedWidget;
        m_segments->setObjectName(QStringLiteral("hmiOptionSegments"));
        // The route key is the option's position as text, "2" for the third; setCurrentIndex() and
        // selectedItem() look segments up by the same key.
        for (qsizetype i = 0; i < newOptions.size(); ++i)
            m_segments->addItem(QString::number(i), newOptions.at(i).label);
        m_segments->ensurePolished();
        m_segments->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_scrollArea->setWidget(m_segments);
        // Connected after the items are added, as in the other two styles, so filling the control
        // cannot count as a choice.
        connect(m_segments, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &routeKey) {
            bool ok = false;
            const int index = routeKey.toInt(&ok);
            selectIndex(ok ? index : 0);
        });
    } else if (style == SelectionStyle::RadioGroup) {
        auto *content = new QWidget;
        content->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(content);
        row->setSizeConstraint(QLayout::SetMinimumSize);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // The group is a child of the content widget and goes when the scroll area deletes it.
        m_buttonGroup = new QButtonGroup(content);
        m_buttonGroup->setObjectName(QStringLiteral("hmiOptionGroup"));
        m_buttonGroup->setExclusive(true);
        for (qsizetype i = 0; i < newOptions.size(); ++i) {
            auto *button = new LumoraQt::RadioButton(newOptions.at(i).label, content);
            button->setObjectName(QStringLiteral("hmiOption%1").arg(i));
            button->ensurePolished();
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The button's id is its option index, which idToggled passes straight on.
            m_buttonGroup->addButton(button, int(i));
            row->addWidget(button);
        }
        row->addStretch(1);
        m_scrollArea->setWidget(content);
        // The signal comes for the button that loses the check as well as for the one that gains
        // it; the latter alone is a choice.
        connect(m_buttonGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
            if (checked)
                selectIndex(id);
        });
    } else {
        m_dropDown = new LumoraQt::ComboBox(this);
        m_dropDown->setObjectName(QStringLiteral("hmiOptionCombo"));
        for (const SelectionOption &option : newOptions)
            m_dropDown->addItem(option.label);
        connect(m_dropDown, &LumoraQt::ComboBox::currentIndexChanged, this, &ComboBoxWidget::selectIndex);
    }

    if (m_scrollArea) {
        m_view = m_scrollArea;
        // The content's width settles only after layout; scroll to the choice once it has.
        connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            QMetaObject::invokeMethod(this, &ComboBoxWidget::ensureSelectionVisible, Qt::QueuedConnection);
        });
    } else {
        m_view = m_dropDown;
    }

    if (oldView) {
        // replaceWidget() hands the old layout item to the caller, and deleting the item does not
        // delete its widget.
        delete layout()->replaceWidget(oldView, m_view, Qt::FindChildrenRecursively);
        delete oldView;
    } else {
        layout()->addWidget(m_view);
    }
    showNewChild(m_view);
}

// Shows a choice without sending it: m_currentIndex is written directly and the signals that lead
// to selectIndex() are blocked.
void ComboBoxWidget::setCurrentIndex(int index)
{
    m_currentIndex = index;
    if (m_dropDown) {
        const QSignalBlocker blocker(m_dropDown);
        m_dropDown->setCurrentIndex(index);
    } else if (m_segments) {
        if (index < 0) {
            // The segmented control cannot show "none": a fresh one has no current segment.
            if (!m_segments->currentItem().isEmpty())
                rebuildSelection(m_style, m_options);
        } else {
            const QSignalBlocker blocker(m_segments);
            m_segments->setCurrentItem(QString::number(index));
        }
    } else if (m_buttonGroup) {
        // Without this block, checking a button would emit idToggled and run selectIndex().
        const QSignalBlocker groupBlocker(m_buttonGroup);
        // Exclusive groups refuse to uncheck their last button, so -1 needs exclusivity off.
        m_buttonGroup->setExclusive(false);
        for (QAbstractButton *button : m_buttonGroup->buttons()) {
            const QSignalBlocker buttonBlocker(button);
            button->setChecked(m_buttonGroup->id(button) == index);
        }
        m_buttonGroup->setExclusive(true);
    }
    ensureSelectionVisible();
}

QWidget *ComboBoxWidget::selectedItem() const
{
    if (m_segments)
        return m_segments->item(QString::number(m_currentIndex));
    if (m_buttonGroup)
        return m_buttonGroup->button(m_currentIndex);
    return nullptr;
}

void ComboBoxWidget::ensureSelectionVisible()
{
    if (!m_scrollArea || m_currentIndex < 0)
        return;
    QWidget *item = selectedItem();
    if (!item)
        return;
    // The 8 pixels of margin on each side make up the 16 in the next test: in a viewport of 200,
    // an item of 190 needs 206 and is shown from its left edge.
    m_scrollArea->ensureWidgetVisible(item, 8, 0);
    // An item wider than the viewport shows from its left edge, where its text starts.
    if (item->width() + 16 > m_scrollArea->viewport()->width()) {
        const QWidget *content = m_scrollArea->widget();
        // The position is taken relative to the scrolled content, where it equals the scroll value
        // that puts the item at the left edge.
        const int x = content ? item->mapTo(content, QPoint(0, 0)).x() : item->x();
        m_scrollArea->horizontalScrollBar()->setValue(x);
    }
}

// The operator's choices from all three controls arrive here. An index of -1 clears the choice and
// sends nothing.
void ComboBoxWidget::selectIndex(int index)
{
    if (index < 0) {
        m_currentIndex = -1;
        return;
    }
    // A control may report the option that is already current; that is not sent again.
    if (index >= m_options.size() || index == m_currentIndex)
        return;
    RuntimeContext *runtime = context();
    // Without a command to send, the choice is just kept, where inputValue() can read it.
    if (!runtime || !widgetSendsCommands(typeName(), properties())) {
        m_currentIndex = index;
        ensureSelectionVisible();
        return;
    }

    QString error;
    const std::optional<QJsonObject> writeProperties = runtime->pointWriteProperties(properties(), typeName(), &error);
    const CommandResult command =
        writeProperties ? CommandEncoder::selectionFromProperties(*writeProperties, m_options.at(index), frameTemplates())
                        : CommandResult{std::nullopt, error};

    // Without confirmation the choice stands at once, whatever becomes of the send.
    if (!flag("confirmBeforeSend")) {
        m_currentIndex = index;
        ensureSelectionVisible();
        requestSend(command);
        return;
    }
    // The old choice stays shown until the command went out; done runs only after a send.
    const int previous = m_currentIndex;
    if (m_segments && previous < 0) {
        // Clearing rebuilds the segments, which must not happen inside their own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A bound value may have set a choice before this queued call runs; that one is
                // kept.
                if (m_currentIndex < 0)
                    setCurrentIndex(-1);
            },
            Qt::QueuedConnection);
    } else {
        // If option 1 was shown and the operator picked 2, the control goes back to 1 here and
        // moves to 2 in the callback below.
        setCurrentIndex(previous);
    }
    // The callback may run after the widget is gone, so it holds a guarded pointer instead of
    // this.
    const QPointer<ComboBoxWidget> guard(this);
    requestSend(command, [guard, index, previous] {
        // A bound value that changed the choice meanwhile wins.
        if (guard && guard->m_currentIndex == previous)
            guard->setCurrentIndex(index);
    });
}

void ComboBoxWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // With an enumeration table the value is compared with the options' values, and the first
    // match wins; no match shows no choice instead of the old one.
    if (!text("enumTable").isEmpty()) {
        // Enumeration values are numbers: a value without one matches nothing.
        const QString key = valueTextKey(value);
        int match = -1;
        if (!key.isEmpty()) {
            for (qsizetype i = 0; i < m_options.size(); ++i) {
                if (valueTextKey(QVariant(m_options.at(i).value)) == key) {
                    match = int(i);
                    break;
                }
            }
        }
        setCurrentIndex(match);
        return;
    }
    // Without a table the value is the option's position: of three options, 2 selects the third
    // and 3 selects none. A value that gives no integer leaves the choice as it is.
    const std::optional<qint32> index = bindingInteger(value);
    if (!index)
        return;
    setCurrentIndex(*index >= 0 && *index < m_options.size() ? *index : -1);
}

// An enumeration choice stands for the device's state, so it is cleared while no current value is
// there; a choice by position stays.
void ComboBoxWidget::bindingStatusChanged(BindingStatus status)
{
    if ((status == BindingStatus::Waiting || status == BindingStatus::Expired) && !text("enumTable").isEmpty())
        setCurrentIndex(-1);
}

std::optional<QVariant> ComboBoxWidget::inputValue() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_options.size())
        return std::nullopt;
    const SelectionOption &option = m_options.at(m_currentIndex);
    // An option without a value is represented by its label.
    return QVariant(option.value.isEmpty() ? option.label : option.value);
}

} // namespace tmsl
