#include "widgets/controls/slider_spin_label.h"

#include "core/catalog/widget_properties.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/value_format.h"
#include "core/text/display_string.h"
#include "kit/label/label.h"
#include "kit/slider/slider.h"
#include "kit/spin/spin_box.h"
#include "runtime/runtime_context.h"
#include "widgets/quiet_layout.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// How a control takes part in the shared send step: the value it last accepted, and how it shows
// a value without sending it.
struct AcceptedValue {
    std::function<double()> last;
    std::function<void(double)> accept;
    std::function<void(double)> show;
};

// The send step of the slider and the spin box. Mirroring and sending need a context; without one
// only the accepted value moves.
void sendStep(HmiWidget *widget, double value, const QString &valueText, bool sends, const AcceptedValue &accepted)
{
    RuntimeContext *runtime = widget->context();
    CommandResult command;
    if (sends && runtime) {
        QString error;
        const std::optional<QJsonObject> resolved =
            runtime->pointWriteProperties(widget->properties(), widget->typeName(), &error);
        if (resolved)
            command = CommandEncoder::encode(*resolved, valueText, nullptr, widget->frameTemplates());
        else
            command.error = error;

        if (widget->flag("confirmBeforeSend")) {
            // The control keeps the old value while the operator decides; a bound value that arrives
            // meanwhile wins over the confirmed one.
            const double previous = accepted.last();
            accepted.show(previous);
            const QPointer<HmiWidget> guard(widget);
            widget->requestSend(command, [guard, accepted, previous, value] {
                if (guard && accepted.last() == previous)
                    accepted.show(value);
            });
            return;
        }
    }
    accepted.accept(value);
    if (!runtime)
        return;
    runtime->writeModbusSlaves(widget, value, sends);
    if (sends)
        widget->requestSend(command);
}

// Half away from zero, kept inside the int range so that the cast is defined.
int roundedToInt(double value)
{
    const double rounded = std::round(value);
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

} // namespace

// ---- Slider ----

SliderWidget::SliderWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_slider = new LumoraQt::Slider(Qt::Horizontal, this);
    m_minimumLabel = new LumoraQt::CaptionLabel(this);
    m_maximumLabel = new LumoraQt::CaptionLabel(this);
    m_minimumLabel->hide();
    m_maximumLabel->hide();
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_minimumLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_maximumLabel, 0, Qt::AlignVCenter);
}

void SliderWidget::setValue(int value)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_slider->setValue(value);
    m_updating = wasUpdating;
    m_lastValue = m_slider->value();
}

void SliderWidget::sendValue(int value)
{
    const AcceptedValue accepted{
        [this] { return double(m_lastValue); },
        [this](double v) { m_lastValue = int(v); },
        [this](double v) { setValue(int(v)); },
    };
    sendStep(this, value, QString::number(value), widgetSendsCommands(typeName(), properties()), accepted);
}

void SliderWidget::apply()
{
    m_updating = true;
    m_slider->setRange(integer("minimum"), integer("maximum"));
    setValue(integer("value"));
    m_minimumLabel->setText(QString::number(m_slider->minimum()));
    m_maximumLabel->setText(QString::number(m_slider->maximum()));
    const bool showRange = flag("showRange");
    m_minimumLabel->setVisible(showRange);
    m_maximumLabel->setVisible(showRange);
    m_updating = false;
}

void SliderWidget::applyBoundValue(const QVariant &value, const BindingEntry &)
{
    if (m_dragging)
        return;
    if (const std::optional<qint32> number = bindingInteger(value))
        setValue(*number);
}

void SliderWidget::onAttached()
{
    m_slider->installEventFilter(this);
    m_slider->handle()->installEventFilter(this);
    keepConnection(connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating && !m_dragging)
            sendValue(value);
    }));
}

void SliderWidget::onDetached()
{
    m_slider->removeEventFilter(this);
    m_slider->handle()->removeEventFilter(this);
    m_dragging = false;
}

bool SliderWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider || watched == m_slider->handle()) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_dragging = true;
            m_dragStartValue = m_slider->value();
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging
                   && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
            if (m_slider->value() != m_dragStartValue)
                sendValue(m_slider->value());
        }
    }
    return HmiWidget::eventFilter(watched, event);
}

// ---- Spin box ----

SpinBoxWidget::SpinBoxWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setNumberMode(false);
}

void SpinBoxWidget::setNumberMode(bool decimal)
{
    if (m_editor && isDecimal() == decimal)
        return;
    QAbstractSpinBox *previous = m_editor;
    if (decimal) {
        m_decimalEditor = new LumoraQt::DoubleSpinBox(this);
        m_integerEditor = nullptr;
        connect(m_decimalEditor, &QDoubleSpinBox::valueChanged, this, &SpinBoxWidget::valueEdited);
        m_editor = m_decimalEditor;
    } else {
        m_integerEditor = new LumoraQt::SpinBox(this);
        m_decimalEditor = nullptr;
        connect(m_integerEditor, &QSpinBox::valueChanged, this, [this](int value) { valueEdited(value); });
        m_editor = m_integerEditor;
    }
    m_editor->setObjectName(QStringLiteral("hmiNumericInput"));
    // A typed number counts once editing finishes, not per keystroke.
    m_editor->setKeyboardTracking(false);
    m_editing = false;
    // The spin box keeps its line edit to itself; it is its only QLineEdit child.
    if (auto *line = m_editor->findChild<QLineEdit *>()) {
        connect(line, &QLineEdit::textEdited, this, [this] { m_editing = true; });
        connect(line, &QLineEdit::editingFinished, this, [this] { m_editing = false; });
    }
    if (previous) {
        delete layout()->replaceWidget(previous, m_editor);
        delete previous;
    } else {
        layout()->addWidget(m_editor);
    }
    showNewChild(m_editor);
}

void SpinBoxWidget::apply()
{
    // 1. Re-applying during a run keeps the live value unless "value" itself changed.
    double value = real("value");
    if (context() && m_appliedOnce && value == m_lastValueProperty)
        value = m_currentValue;
    // 2. and 3.
    setNumberMode(text("numberMode") == QStringLiteral("小数"));
    const QSignalBlocker blocker(m_editor);
    // 4.
    QString suffix = text("suffix");
    if (!suffix.isEmpty())
        suffix.prepend(QLatin1Char(' '));
    if (m_decimalEditor) {
        // 5. A step below one unit of the last shown place would not move the value.
        m_decimalEditor->setDecimals(std::clamp(integer("decimals"), 0, 6));
        m_decimalEditor->setRange(real("minimum"), real("maximum"));
        const double scale = std::pow(10.0, m_decimalEditor->decimals());
        m_decimalEditor->setSingleStep(std::max(1.0, std::round(real("singleStep") * scale)) / scale);
        m_decimalEditor->setSuffix(suffix);
    } else {
        // 6.
        m_integerEditor->setRange(integer("minimum"), integer("maximum"));
        m_integerEditor->setSingleStep(std::max(1, roundedToInt(real("singleStep"))));
        m_integerEditor->setSuffix(suffix);
    }
    // 7.
    m_appliedOnce = true;
    m_lastValueProperty = real("value");
    setValue(value);
}

void SpinBoxWidget::setValue(double value)
{
    if (!std::isfinite(value))
        return;
    const QSignalBlocker blocker(m_editor);
    if (m_decimalEditor) {
        m_decimalEditor->setValue(value);
        m_currentValue = m_decimalEditor->value();
    } else {
        m_integerEditor->setValue(roundedToInt(value));
        m_currentValue = m_integerEditor->value();
    }
}

void SpinBoxWidget::applyBoundValue(const QVariant &value, const BindingEntry &)
{
    if (m_editing)
        return;
    if (m_decimalEditor) {
        if (const std::optional<double> number = bindingFloat(value))
            setValue(*number);
    } else if (const std::optional<qint32> number = bindingInteger(value)) {
        setValue(*number);
    }
}

void SpinBoxWidget::valueEdited(double value)
{
    m_editing = false;
    if (value == m_currentValue)
        return;
    const bool sends = context() && widgetSendsCommands(typeName(), properties());
    const QString valueText = m_decimalEditor ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                              : QString::number(roundedToInt(value));
    const AcceptedValue accepted{
        [this] { return m_currentValue; },
        [this](double v) { m_currentValue = v; },
        [this](double v) { setValue(v); },
    };
    sendStep(this, value, valueText, sends, accepted);
}

// ---- Label ----

LabelWidget::LabelWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_label = new LumoraQt::BodyLabel(this);
    // Project texts and device values are shown as they are, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label);
}

void LabelWidget::apply()
{
    m_label->setText(text("text"));
    QFont font = m_label->font();
    const int pointSize = integer("fontSize");
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setWeight(flag("bold") ? QFont::Bold : QFont::Normal);
    m_label->setFont(font);
    const QString alignment = text("alignment");
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == QStringLiteral("Center"))
        horizontal = Qt::AlignHCenter;
    else if (alignment == QStringLiteral("Right"))
        horizontal = Qt::AlignRight;
    m_label->setAlignment(horizontal | Qt::AlignVCenter);
}

void LabelWidget::applyBoundValue(const QVariant &value, const BindingEntry &)
{
    m_label->setText(displayString(value));
}

} // namespace tmsl
