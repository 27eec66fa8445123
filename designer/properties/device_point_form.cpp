/*
 * Edits the binding and validity time of one data point by giving the binding to a canvas item
 * that the property editor can show. setPoint loads the project into two private copies; after
 * that each change signal ends in publish, which merges the item's binding with the project's
 * version of it, stores the result and emits the project before and after. The editor holds a
 * pointer to the working copy and can change it directly, and the baseline copy is what makes such
 * changes visible.
 */
#include "designer/properties/device_point_form.h"

#include "core/logic/data_points.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/commands/project_edits.h"
#include "designer/properties/property_editor.h"
#include "kit/spin/spin_box.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tmsl {

namespace {

// One day: 24 * 60 * 60 * 1000 milliseconds.
constexpr int longestStaleAfterMs = 86400000;

const QString staleAfterKey = QStringLiteral("staleAfterMs");
const QString bindingKey = QStringLiteral("binding");

// The binding a point starts with when it has none.
QJsonObject defaultPointBinding()
{
    return QJsonObject{{QStringLiteral("parseMode"), ParseMode::KeyValue.toString()}};
}

QJsonArray logicPoints(const Project &project)
{
    return project.logic.value(QLatin1String("points")).toArray();
}

// The "binding" of the named point; empty when the point or its binding is missing.
QJsonObject pointBinding(const Project &project, const QString &name)
{
    return findDataPoint(project.logic, name).value(bindingKey).toObject();
}

} // namespace

DevicePointForm::DevicePointForm(QWidget *parent) : QWidget(parent)
{
    m_item = new CanvasItem(QStringLiteral("NumericDisplay"), QJsonObject(), QStringLiteral("data-point"), QString());
    m_editor = new PropertyEditor(this);
    m_staleAfter = new LumoraQt::SpinBox(this);
    m_staleAfter->setObjectName(QStringLiteral("pointStaleAfterMs"));
    m_staleAfter->setRange(0, longestStaleAfterMs);
    // Shown instead of the number at the minimum, 0, which publish stores by leaving the key out.
    m_staleAfter->setSpecialValueText(translated("不限"));
    // A Qt child only: the item is never placed on a scene and dies with the form.
    m_item->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    form->addRow(translated("数据有效时间(ms)"), m_staleAfter);
    layout->addLayout(form);
    layout->addWidget(m_editor, 1);

    m_editor->setProject(&m_working);
    m_editor->bindingOnly = true;
    m_editor->showItem(m_item);

    // Connected last, so nothing triggered by the set-up above is published before a point has
    // been loaded.
    connect(m_staleAfter, &QSpinBox::valueChanged, this, [this] { publish(staleAfterKey); });
    connect(m_editor, &PropertyEditor::modified, this, [this](const QString &label) { publish(label); });
    connect(m_editor, &PropertyEditor::projectSettingsChanged, this, [this](const QString &name) { publish(name); });
}

void DevicePointForm::setPoint(const Project &project, const QJsonObject &point)
{
    const QString name = point.value(QLatin1String("name")).toString();
    QJsonObject binding = point.value(bindingKey).toObject();
    // The default goes into the item only; the project's point stays without a binding until the
    // next publish.
    if (binding.isEmpty())
        binding = defaultPointBinding();

    // Compares with the previous name and working copy, so it has to stay above the assignments
    // that replace them.
    bool rebuild = name != m_pointName || m_item->binding != binding || project.widgets != m_working.widgets
                   || project.serial != m_working.serial || project.frameTemplates != m_working.frameTemplates
                   || project.filePath != m_working.filePath;
    // The whole list is compared, so a change to another point also rebuilds the form.
    if (!rebuild)
        rebuild = logicPoints(project) != logicPoints(m_working);

    m_pointName = name;
    m_working = project;
    m_baseline = m_working;

    {
        // Without the blocker, loading a point would run publish and report an edit nobody made. A
        // missing key reads as 0, meaning no limit.
        const QSignalBlocker blocker(m_staleAfter);
        m_staleAfter->setValue(point.value(staleAfterKey).toInt());
    }

    if (rebuild) {
        // The rebuild can move the scroll bar, so its position is put back afterwards; the bar
        // limits it to its range if the new form is shorter.
        const int scroll = m_editor->verticalScrollBar()->value();
        m_item->binding = binding;
        m_item->setAssetBaseDir(m_working.assetBaseDir());
        m_editor->refreshForm();
        m_editor->verticalScrollBar()->setValue(scroll);
    }
}

QJsonObject DevicePointForm::binding() const
{
    return m_item->binding;
}

void DevicePointForm::publish(const QString &label)
{
    const Project before = m_baseline;
    const QJsonObject old = pointBinding(before, m_pointName);
    const QJsonObject current = pointBinding(m_working, m_pointName);
    QJsonObject item = m_item->binding;

    // Keys the editor changed in the point itself (a project dialog of the form) are carried into
    // the binding, unless the form changed the same key too.
    QSet<QString> keys;
    for (auto it = current.begin(); it != current.end(); ++it)
        keys.insert(it.key());
    // Both sets of keys are needed: the current binding alone would not show which keys were
    // removed.
    for (auto it = old.begin(); it != old.end(); ++it)
        keys.insert(it.key());
    for (const QString &key : std::as_const(keys)) {
        // Example: mbPeriod was 100 at the baseline and is 500 in the working copy. An item still
        // holding 100 takes the 500, while an item holding 200 was changed in the form and keeps
        // its 200.
        const QJsonValue was = old.value(key);
        const QJsonValue now = current.value(key);
        if (now == was || item.value(key) != was)
            continue;
        // An absent key reads as undefined, which differs from a stored null, so a removal is
        // carried over as a removal.
        if (now.isUndefined())
            item.remove(key);
        else
            item.insert(key, now);
    }
    m_item->binding = item;

    const int staleAfter = m_staleAfter->value();
    editLogicEntry(m_working, QStringLiteral("points"), QStringLiteral("name"), m_pointName,
                   [&item, staleAfter](QJsonObject &point) {
                       // The binding is replaced as a whole, so keys cleared in the form also
                       // disappear from the point.
                       point.insert(bindingKey, item);
                       if (staleAfter != 0)
                           point.insert(staleAfterKey, staleAfter);
                       else
                           point.remove(staleAfterKey);
                   });
    // The baseline moves on before the signal, and the signal carries local copies, because a
    // receiver may call setPoint and overwrite both members while it still reads the pair.
    m_baseline = m_working;
    const Project after = m_working;
    Q_EMIT edited(before, after, label);
}

void DevicePointForm::focusBinding(const QString &key)
{
    if (key == staleAfterKey) {
        m_staleAfter->setFocus(Qt::OtherFocusReason);
        m_staleAfter->selectAll();
        return;
    }
    // "binding.mbPeriod" becomes "mbPeriod". A key without a dot is used whole, since lastIndexOf
    // gives -1 and the cut starts at 0; plain "binding" goes to the source card field.
    const QString field = key == bindingKey ? QStringLiteral("sourceCardId") : key.mid(key.lastIndexOf(u'.') + 1);
    m_editor->focusBindingField(field);
}

void DevicePointForm::routeFrameRequests()
{
    // Qt recognises a repeated connection only between member functions, so a lambda here would be
    // connected again on each call.
    connect(m_editor, &PropertyEditor::workspaceRequested, this, &DevicePointForm::workspaceRequested,
            Qt::UniqueConnection);
}

} // namespace tmsl
