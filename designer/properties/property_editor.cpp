#include "designer/properties/property_editor.h"

#include "core/catalog/chart_curves.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/editor_curves.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/queued_rebuild.h"
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "widgets/field_help.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tmsl {

const QStringList PropertyEditor::replyFields = {
    QStringLiteral("waitForReply"),     QStringLiteral("replyTimeoutMs"),   QStringLiteral("replyCanId"),
    QStringLiteral("replySuccess"),     QStringLiteral("replyFailure"),     QStringLiteral("replySuccessText"),
    QStringLiteral("replyFailureText"),
};

// ---- Problem label ----

void ProblemLabel::fitHeight()
{
    if (text().isEmpty())
        return;
    const QMargins margins = contentsMargins();
    const int width = qMax(1, this->width() - margins.left() - margins.right() - 2 * margin());
    Fit fit{text(), font(), width, int(alignment()), margins, margin()};
    // The fixed height stays as fitted unless something else set it since.
    if (fit == m_fit && minimumHeight() == m_fittedHeight && maximumHeight() == m_fittedHeight)
        return;
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), fit.alignment | Qt::TextWordWrap, fit.text);
    m_fittedHeight = bounds.height() + margins.top() + margins.bottom() + 2 * margin();
    setFixedHeight(m_fittedHeight);
    m_fit = std::move(fit);
}

void ProblemLabel::resizeEvent(QResizeEvent *event)
{
    LumoraQt::CaptionLabel::resizeEvent(event);
    fitHeight();
}

ProblemLabel *newProblemLabel(QWidget *parent)
{
    auto *label = new ProblemLabel(parent);
    label->setWordWrap(true);
    label->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    return label;
}

// ---- Interaction scope ----

PropertyEditor::InteractionScope::InteractionScope(PropertyEditor *editor) : m_editor(editor)
{
    if (m_editor)
        ++m_editor->interactionDepth;
}

PropertyEditor::InteractionScope::~InteractionScope()
{
    if (!m_editor)
        return;
    --m_editor->interactionDepth;
    if (m_editor->interactionDepth <= 0 && !m_editor->retiredWidgets.isEmpty())
        m_editor->scheduleRetireFlush();
}

// ---- Life cycle ----

PropertyEditor::PropertyEditor(QWidget *parent) : LumoraQt::ScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The forms come and go inside one holder that the area keeps: taking a form out of the area
    // would restyle every one of its widgets (about a third of a rebuild) just before they die.
    formHolder = new QWidget;
    formHolder->setAttribute(Qt::WA_TranslucentBackground);
    holderLayout = new QVBoxLayout(formHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    setWidget(formHolder);
    enableTransparentBackground(true);
    rebuild();
}

PropertyEditor::~PropertyEditor()
{
    // Signals sent while the form dies must not reach a half-destroyed editor.
    rebuilding = true;
    for (const QPointer<QWidget> &widget : std::as_const(retiredWidgets))
        delete widget.data();
    retiredWidgets.clear();
    // Deleted where it is, with the holder.
    if (QWidget *holder = widget()) {
        holder->hide();
        delete holder;
    }
    content = nullptr;
}

void PropertyEditor::setProject(Project *newProject)
{
    project = newProject;
    if (!item)
        rebuild();
}

void PropertyEditor::replaceProject(Project *newProject)
{
    releaseItem();
    project = newProject;
    discardingForm = true;
    rebuild();
    discardingForm = false;
}

void PropertyEditor::showItem(CanvasItem *canvasItem)
{
    if (canvasItem && item && item.data() == canvasItem)
        return;
    if (item && item.data() != canvasItem)
        disconnect(item.data(), nullptr, this, nullptr);
    item = canvasItem;
    if (canvasItem) {
        // An item deleted by a load is followed by the new project's form, which then stays.
        connect(canvasItem, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!showsCurrentProjectForm()) {
                        const QueuedRebuildScope queued(*this);
                        rebuild();
                    }
                },
                Qt::QueuedConnection);
        });
        connect(canvasItem, &CanvasItem::editorPageChanged, this, &PropertyEditor::queueRebuild);
    }
    rebuild();
}

void PropertyEditor::releaseItem()
{
    releasedForm.reset();
    if (!item)
        return;
    disconnect(item.data(), nullptr, this, nullptr);
    item = nullptr;
    projectFormSource.reset();
}

bool PropertyEditor::showsCurrentProjectForm() const
{
    if (item || !project || !content || !projectFormSource)
        return false;
    // Fields still shared with the source compare by their shared data, without a walk.
    const Project &source = *projectFormSource;
    return source.appName == project->appName && source.icon == project->icon
        && source.canvasWidth == project->canvasWidth && source.canvasHeight == project->canvasHeight
        && source.gridSize == project->gridSize && source.serial == project->serial
        && source.bitProfiles == project->bitProfiles && source.logic == project->logic
        && source.frameTemplates == project->frameTemplates && source.enumTables == project->enumTables
        && source.filePath == project->filePath && source.seenEndpoints == project->seenEndpoints
        && source.textSamples == project->textSamples && projectFormProfile == bitProfile;
}

void PropertyEditor::showProjectForm()
{
    if (item || !project || !content || !projectFormSource) {
        showItem(nullptr);
        return;
    }
    // Of the two libraries the form shows only the templates, and only in the rows that the
    // visibility pass fills; everything else must be as the form was built.
    projectFormSource->frameTemplates = project->frameTemplates;
    projectFormSource->enumTables = project->enumTables;
    if (!showsCurrentProjectForm()) {
        showItem(nullptr);
        return;
    }
    rebuilding = true;
    updateVisibility();
    rebuilding = false;
}

void PropertyEditor::queueRebuild()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QueuedRebuildScope queued(*this);
            rebuild();
        },
        Qt::QueuedConnection);
}

void PropertyEditor::rebuild()
{
    rebuilding = true;
    clearContent();
    if (!item) {
        buildProjectForm();
    } else if (bindingOnly) {
        buildBindingForm(addSection(translated("接收与绑定")));
    } else {
        buildItemForm();
    }
    contentLayout->addStretch(1);
    updateVisibility();
    deferHiddenRowsPolish();
    rebuilding = false;
    if (!item && project) {
        projectFormSource = *project;
        projectFormSource->widgets = QJsonArray();
        projectFormProfile = bitProfile;
    } else {
        projectFormSource.reset();
    }
    const QList<QLineEdit *> lineEdits = content->findChildren<QLineEdit *>();
    for (QLineEdit *lineEdit : lineEdits)
        lineEdit->setCursorPosition(0);
}

void PropertyEditor::deferHiddenRowsPolish()
{
    // Qt polishes every new widget on the next turn of the event loop, with the style sheets of
    // all its parts, though most rows of a form stay hidden; one that is shown later is polished
    // as it is shown. The rows' cards were polished while empty, so their polish reaches no row.
    const auto explicitlyHidden = [](const QWidget *widget) {
        return widget && widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden();
    };
    for (const QPair<QWidget *, QWidget *> &row : std::as_const(rows)) {
        for (QWidget *part : {row.first, row.second}) {
            if (!explicitlyHidden(part) || part->testAttribute(Qt::WA_WState_Polished))
                continue;
            QCoreApplication::removePostedEvents(part, QEvent::PolishRequest);
            const QList<QWidget *> inner = part->findChildren<QWidget *>();
            for (QWidget *widget : inner)
                QCoreApplication::removePostedEvents(widget, QEvent::PolishRequest);
        }
    }
}

void PropertyEditor::refreshForm()
{
    QWidget *focus = QApplication::focusWidget();
    QString focusKey;
    if (focus) {
        for (auto it = bindingFields.cbegin(); it != bindingFields.cend() && focusKey.isEmpty(); ++it) {
            if (it.value() && (it.value() == focus || it.value()->isAncestorOf(focus)))
                focusKey = it.key();
        }
    }
    auto *focusLine = qobject_cast<QLineEdit *>(focus);
    const int cursor = focusLine ? focusLine->cursorPosition() : -1;
    const int scroll = verticalScrollBar()->value();
    rebuild();
    if (!focusKey.isEmpty()) {
        focusBindingField(focusKey);
        if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget()); line && cursor >= 0)
            line->setCursorPosition(cursor);
    }
    restoreScroll(scroll);
}

void PropertyEditor::restoreScroll(int scroll)
{
    settleContent();
    verticalScrollBar()->setValue(scroll);
}

void PropertyEditor::settleContent()
{
    // Rows added to the shown panel appear only on a queued show and the scroll range follows with
    // the next layout pass; do both now so the old position is not clamped to an empty range.
    const QList<QWidget *> descendants = content->findChildren<QWidget *>();
    for (QWidget *widget : descendants) {
        if (!widget->isWindow() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    }
    // Rows hidden in place change the cards' sizes only when their own layouts run, deepest
    // first, which would otherwise wait for the event loop.
    for (auto it = descendants.crbegin(); it != descendants.crend(); ++it) {
        if (QLayout *layout = (*it)->layout())
            layout->activate();
    }
    contentLayout->activate();
    holderLayout->activate();
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layoutRequest);
}

std::optional<int> PropertyEditor::rowOffset(const QString &rowKey) const
{
    const QWidget *field = rows.value(rowKey).second;
    if (!field || !content || !content->isAncestorOf(field) || !field->isVisibleTo(content))
        return std::nullopt;
    return field->mapTo(content, QPoint(0, 0)).y();
}

void PropertyEditor::keepRowInPlace(const QString &rowKey, int viewportTop, int scroll)
{
    if (!content)
        return;
    settleContent();
    const std::optional<int> offset = rowOffset(rowKey);
    const int target = offset ? *offset - viewportTop : scroll;
    QScrollBar *bar = verticalScrollBar();
    if (target > bar->maximum()) {
        content->setMinimumHeight(content->height() + target - bar->maximum());
        settleContent();
    }
    bar->setValue(std::max(target, bar->minimum()));
}

namespace {

bool retireBlockedByDialog()
{
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

} // namespace

void PropertyEditor::clearContent()
{
    modbusMapCache.reset();
    modbusMapPath.clear();
    bindingPassInputs.reset();
    expressionCommitInputs.reset();
    releasedForm.reset();
    valueSetters.clear();
    rows.clear();
    keyedRows.clear();
    keyedRowsSource.clear();
    conditionRows.reset();
    lineInputRead.reset();
    configurePreferences.clear();
    helpButtons.clear();
    bindingFields.clear();
    xBox = yBox = widthBox = heightBox = nullptr;
    sectionCard = nullptr;
    if (content) {
        if (discardingForm && interactionDepth < 1 && !retireBlockedByDialog())
            delete content;
        else
            retireContent(content);
        content = nullptr;
    }
    content = new QWidget(formHolder);
    content->setAttribute(Qt::WA_TranslucentBackground);
    // As the area marks the widget it shows, for the sheet's transparent rules.
    content->setAttribute(Qt::WA_StyledBackground);
    content->setProperty("transparent", true);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(4, 8, 8, 8);
    contentLayout->setSpacing(8);
    holderLayout->addWidget(content);
    // First among the holder's children, so that a search of the panel meets the shown form before
    // a retired one that waits for its deletion.
    content->lower();
    // Shown now, as the area shows the widget it is given; a layout would show it a turn later.
    content->show();
}

// ---- Retirement ----

void PropertyEditor::retireContent(QWidget *widget)
{
    if (!widget)
        return;
    // Out of sight but left in the holder: a new parent would restyle all of it. The focus leaves
    // it first, as it left a form taken out; hidden with the focus, it would hand that on to the
    // next field, where typing would replace the value.
    if (QWidget *focus = widget->focusWidget())
        focus->clearFocus();
    holderLayout->removeWidget(widget);
    widget->hide();
    if (interactionDepth < 1 && !retireBlockedByDialog()) {
        widget->deleteLater();
        return;
    }
    retiredWidgets.append(widget);
    if (interactionDepth == 0)
        scheduleRetireFlush();
}

void PropertyEditor::scheduleRetireFlush()
{
    if (retireFlushPending || retiredWidgets.isEmpty())
        return;
    retireFlushPending = true;
    const int delay = interactionDepth == 0 && !retireBlockedByDialog() ? 0 : 16;
    QTimer::singleShot(delay, this, &PropertyEditor::flushRetiredContent);
}

void PropertyEditor::flushRetiredContent()
{
    retireFlushPending = false;
    if (interactionDepth >= 1)
        return;
    if (retireBlockedByDialog()) {
        scheduleRetireFlush();
        return;
    }
    const QList<QPointer<QWidget>> parked = std::exchange(retiredWidgets, {});
    for (const QPointer<QWidget> &widget : parked) {
        if (widget)
            widget->deleteLater();
    }
}

// ---- Rows ----

QFormLayout *PropertyEditor::addSection(const QString &title)
{
    auto *card = new LumoraQt::SimpleCardWidget(content);
    // Polished while empty: a card's first polish polishes every widget in it, also the rows that
    // the visibility pass hides, where a row polished only once shown may never need it.
    card->ensurePolished();
    auto *layout = new QFormLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(6);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A field that cannot sit beside its label in the panel's width goes under it.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout->addRow(new LumoraQt::StrongBodyLabel(title, card));
    contentLayout->addWidget(card, 0);
    sectionCard = card;
    return layout;
}

namespace {

// QFormLayout gives a label only its one-line height when the field beside it is lower than
// the label's wrapped text (a switch); the label asks for the height its width needs.
class WrappedLabelHeight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *label = static_cast<QLabel *>(watched);
            const int height = label->heightForWidth(label->width());
            if (height > 0 && label->minimumHeight() != height)
                label->setMinimumHeight(height);
        }
        return false;
    }
};

// The widget a row label leads to: the focus proxy, else the field, else its first tab stop.
QWidget *propertyRowFocusTarget(QWidget *field)
{
    QWidget *target = field->focusProxy() ? field->focusProxy() : field;
    if (target->focusPolicy() != Qt::NoFocus)
        return target;
    const QList<QWidget *> children = target->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->focusPolicy() & Qt::TabFocus)
            return child;
    }
    return target;
}

} // namespace

void PropertyEditor::addRow(QFormLayout *layout, const QString &key, const QString &label, QWidget *field,
                            const QString &helpKey)
{
    // Each part is made where it stays: a widget moved into a styled card is restyled again.
    QWidget *rowParent = layout->parentWidget() ? layout->parentWidget() : content;
    const std::optional<FieldHelpTopic> topic = fieldHelpTopic(helpKey);
    QWidget *container = topic ? new QWidget(rowParent) : nullptr;
    auto *labelWidget = new LumoraQt::BodyLabel(label, container ? container : rowParent);
    labelWidget->setWordWrap(true);
    labelWidget->installEventFilter(new WrappedLabelHeight(labelWidget));
    QWidget *rowLabel = labelWidget;
    if (!label.isEmpty() && field) {
        QWidget *target = propertyRowFocusTarget(field);
        labelWidget->setBuddy(target);
        target->setAccessibleName(label);
    }
    if (topic) {
        auto *box = new QHBoxLayout(container);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        box->addWidget(labelWidget, 1);
        LumoraQt::TransparentToolButton *help = createFieldHelpButton(*topic, container);
        help->setObjectName(QStringLiteral("propertyHelp_%1").arg(key));
        box->addWidget(help, 0, Qt::AlignVCenter);
        helpButtons.insert(key, help);
        rowLabel = container;
    }
    layout->addRow(rowLabel, field);
    if (!key.isEmpty())
        rows.insert(key, {rowLabel, field});
    if (key.endsWith(QLatin1String("Endpoint"))) {
        addRow(layout, key + QLatin1String("Problem"), QString(), newProblemLabel(rowParent));
        auto *configure = new LumoraQt::TransparentPushButton(translated("配置 Modbus 连接…"), rowParent);
        configure->setObjectName(QStringLiteral("configureModbusConnection"));
        configure->hide();
        connect(configure, &QAbstractButton::clicked, this, [this, configure] {
            editModbusConnection(configure->property("preferredConnection").toString());
        });
        addRow(layout, key + QLatin1String("Configure"), QString(), configure);
    }
}

void setRowPartVisible(QWidget *part, bool visible)
{
    // The test QWidget::setVisible makes first, without the call: most rows keep their state on
    // every pass.
    if (!part || (part->testAttribute(Qt::WA_WState_ExplicitShowHide) && part->isHidden() != visible))
        return;
    part->setVisible(visible);
}

void PropertyEditor::setRowVisible(const QString &key, bool visible)
{
    const auto it = rows.constFind(key);
    if (it == rows.cend())
        return;
    if (pendingRowVisibility) {
        pendingRowVisibility->push_back({it->first, it->second, visible});
        return;
    }
    setRowPartVisible(it->first, visible);
    setRowPartVisible(it->second, visible);
}

const QList<PropertyEditor::KeyedRow> &PropertyEditor::rowsOfKeys(const QSet<QString> &keys)
{
    if (!keyedRowsSource.isSharedWith(rows)) {
        keyedRows.clear();
        conditionRows.reset();
        keyedRowsSource = rows;
    }
    const auto found = keyedRows.constFind(&keys);
    if (found != keyedRows.cend())
        return *found;
    QList<KeyedRow> present;
    for (const QString &key : keys) {
        const auto row = rows.constFind(key);
        if (row != rows.cend())
            present.append({&key, row->first, row->second});
    }
    return *keyedRows.insert(&keys, present);
}

const PropertyEditor::ConditionRows &PropertyEditor::conditionRowsOf(const WidgetMeta &meta)
{
    if (!keyedRowsSource.isSharedWith(rows)) {
        keyedRows.clear();
        conditionRows.reset();
        keyedRowsSource = rows;
    }
    if (conditionRows && conditionRows->meta == &meta)
        return *conditionRows;
    ConditionRows found;
    found.meta = &meta;
    for (const PropDef &def : meta.props) {
        if (def.visibleKey.isEmpty())
            continue;
        const auto row = rows.constFind(def.key);
        if (row == rows.cend())
            continue;
        qsizetype keyIndex = found.keys.indexOf(def.visibleKey);
        if (keyIndex < 0) {
            keyIndex = found.keys.size();
            found.keys.append(def.visibleKey);
        }
        found.rows.append({&def, {&def.key, row->first, row->second}, keyIndex});
    }
    conditionRows = std::move(found);
    return *conditionRows;
}

void PropertyEditor::setKeyedRowVisible(const KeyedRow &row, bool visible)
{
    if (pendingRowVisibility) {
        pendingRowVisibility->push_back({row.label, row.field, visible});
        return;
    }
    setRowPartVisible(row.label, visible);
    setRowPartVisible(row.field, visible);
}

void PropertyEditor::refreshGeometry()
{
    if (!item || !xBox)
        return;
    rebuilding = true;
    widthBox->setMinimum(int(std::ceil(item->minimumWidth())));
    heightBox->setMinimum(int(std::ceil(item->minimumHeight())));
    xBox->setValue(int(roundHalfAway(item->pos().x())));
    yBox->setValue(int(roundHalfAway(item->pos().y())));
    widthBox->setValue(int(roundHalfAway(item->itemSize.width())));
    heightBox->setValue(int(roundHalfAway(item->itemSize.height())));
    rebuilding = false;
}

// ---- Storage keys and values ----

int PropertyEditor::shownCurve() const
{
    if (!pendingRowVisibility)
        return editorCurve(item.data());
    if (!passCurve)
        passCurve = editorCurve(item.data());
    return *passCurve;
}

PropertyEditor::CurveRoute PropertyEditor::shownCurveRoute() const
{
    if (pendingRowVisibility && passCurveRoute)
        return *passCurveRoute;
    const int curve = shownCurve();
    CurveRoute route{chartCurveMember(item->properties, curve, QLatin1String("parseMode")),
                     chartCurveMember(item->properties, curve, QLatin1String("sourceCardId")).toString(),
                     chartCurveMember(item->properties, curve, QLatin1String("sourceEndpoint")).toString()};
    if (pendingRowVisibility)
        passCurveRoute = route;
    return route;
}

QString PropertyEditor::storageKey(const QString &key) const
{
    if (!item || !item->meta)
        return key;
    const QString &type = item->meta->type;
    const auto field = curveFields().constFind(key);
    if (field != curveFields().cend()) {
        const bool perCurve = type == WidgetType::RealtimeChart
            || (type == WidgetType::DigitalTimingChart
                && item->properties.value(QString(TimingSource::Property)).toString() == TimingSource::Channels);
        if (perCurve)
            return QLatin1String("_curve_") + QString::number(shownCurve()) + u'_' + field.value();
    }
    if (type == WidgetType::TabWidget && key == QLatin1String("tabLayout"))
        return QStringLiteral("_tabLayout_%1").arg(item->editorPage);
    return key;
}

QJsonValue PropertyEditor::itemValue(const PropDef &def) const
{
    if (!item)
        return def.defaultValue;
    const QJsonValue stored = item->properties.value(storageKey(def.key));
    if (!stored.isUndefined() && !stored.isNull())
        return stored;
    const QString type = item->meta ? item->meta->type : QString();
    if (def.key == QLatin1String("curveName") && type != WidgetType::DigitalTimingChart)
        return chartCurveName(item->properties, shownCurve());
    if (def.key == QLatin1String("canTpIntervalMs")) {
        const QString transport = item->properties.value(QStringLiteral("canTransport")).toString();
        if (transport == CanTransportMode::Gb27930)
            return 10;
        if (transport == CanTransportMode::IsoTp)
            return 0;
        return 50;
    }
    return def.defaultValue;
}

} // namespace tmsl
