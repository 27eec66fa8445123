// The shared bit profiles of a project: pick, create, rename and edit the named bit sets that status
// word panels and timing charts show. In an item form the list also assigns the profile.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/logic/bit_profiles.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "widgets/ui_helpers.h"

#include <QColor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>

#include <optional>

namespace tmsl {

namespace {

// Builds the form section that edits a project's named bit sets and writes the edits straight into
// project->bitProfiles. The member bitProfile names the set on show: with an item it is read from
// the item's property at each build, without one it carries over from build to build. The handlers
// for create, rename, width and bits change the project first, then call publishBitProfiles, which
// hands the whole set to the scene and emits the settings signal. Create, rename and width then
// queue a rebuild, since the rows were made from the earlier data.
const QString kDefaultBitProfile = QStringLiteral("default");

// The stored keys (sorted), "default" first when not stored, the current name last when missing.
QStringList bitProfileChoices(const QJsonObject &profiles, const QString &current)
{
    QStringList names = profiles.keys();
    if (!names.contains(kDefaultBitProfile))
        names.prepend(kDefaultBitProfile);
    // An item can name a profile that the project does not store. With "a" and "z" stored and "m"
    // current, the list becomes default, a, z, m.
    if (!names.contains(current))
        names.append(current);
    return names;
}

// Widget nodes of the status bit types that use the old profile (none stored counts as "default")
// move to the new one, at every depth.
bool renameBitProfileInNodes(QJsonArray &nodes, const QString &from, const QString &to)
{
    bool changed = false;
    // QJsonArray and QJsonObject hand out copies, so a change deep in the tree counts once each
    // level has put its copy back: properties into node, children into node, node into nodes.
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        QJsonObject node = nodes.at(index).toObject();
        if (!nodes.at(index).isObject())
            continue;
        bool nodeChanged = false;
        const QString type = node.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("StatusWordPanel") || type == QLatin1String("DigitalTimingChart")) {
            QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
            const QJsonValue stored = properties.value(QStringLiteral("bitProfile"));
            // A number stored as the name is compared as text, so 5 matches "5". An empty string
            // stays empty and does not count as the default.
            const QString used = stored.isUndefined() || stored.isNull() ? kDefaultBitProfile
                                                                         : stored.toVariant().toString();
            if (used == from) {
                // Renaming "default" to "motor" also writes the name into nodes that had no
                // bitProfile, as they would otherwise go on meaning "default".
                properties.insert(QStringLiteral("bitProfile"), to);
                node.insert(QStringLiteral("properties"), properties);
                nodeChanged = true;
            }
        }
        // Children are searched whatever the type of the node, so a panel inside a container is
        // reached too.
        if (node.value(QStringLiteral("children")).isArray()) {
            QJsonArray children = node.value(QStringLiteral("children")).toArray();
            if (renameBitProfileInNodes(children, from, to)) {
                node.insert(QStringLiteral("children"), children);
                nodeChanged = true;
            }
        }
        if (nodeChanged) {
            nodes.replace(index, node);
            changed = true;
        }
    }
    // Tells the calling level whether its copy of the children must be written back.
    return changed;
}

// Reads a name by the same rule as renameBitProfileInNodes, so canvas items and stored nodes agree
// on which profile is in use.
QString bitProfileText(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? kDefaultBitProfile : value.toVariant().toString();
}

} // namespace

void PropertyEditor::buildBitProfilesForm()
{
    if (!project)
        return;
    // With an item, its assigned profile replaces the name picked earlier in this editor.
    if (item)
        bitProfile = bitProfileText(item->propertyValue(QStringLiteral("bitProfile")));
    QFormLayout *layout = addSection(translated("共享位配置"));
    // The fields show the effective profile, because the stored object may be missing or hold just
    // a width. A width that is not a number shows as 8.
    const QJsonObject effective = effectiveBitProfile(project->bitProfiles, bitProfile);
    const int width = effective.value(QStringLiteral("width")).toInt(8);

    // Made in the card they stay in, as a row moving them there would restyle them.
    QWidget *card = layout->parentWidget();
    auto *profileBox = new LumoraQt::ComboBox(card);
    profileBox->addItems(bitProfileChoices(project->bitProfiles, bitProfile));
    profileBox->setCurrentText(bitProfile);
    // Connected after the list is filled, so the filling itself does not reach the handler.
    connect(profileBox, &LumoraQt::ComboBox::currentTextChanged, this, [this](const QString &text) {
        if (rebuilding || !project)
            return;
        bitProfile = text;
        // With an item the choice is a property edit. Without one nothing in the project changes,
        // and the form just has to show the other profile.
        if (item)
            commitProperty(QStringLiteral("bitProfile"), text, QString());
        else
            queueRebuild();
    });
    addRow(layout, QStringLiteral("profile.select"), translated("配置名"), profileBox);

    auto *nameEdit = new LumoraQt::LineEdit(card);
    nameEdit->setText(bitProfile);
    addRow(layout, QStringLiteral("profile.name"), translated("新配置名"), nameEdit);

    auto *buttons = new QWidget(card);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    auto *create = new LumoraQt::PushButton(translated("新建配置"), buttons);
    create->setObjectName(QStringLiteral("createBitProfile"));
    auto *rename = new LumoraQt::PushButton(translated("重命名配置"), buttons);
    rename->setObjectName(QStringLiteral("renameBitProfile"));
    buttonLayout->addWidget(create);
    buttonLayout->addWidget(rename);
    layout->addRow(buttons);

    connect(create, &QAbstractButton::clicked, this, [this, nameEdit] {
        if (!project)
            return;
        const QString name = nameEdit->text().trimmed();
        // An empty or taken name does nothing, so an existing profile is not overwritten.
        if (name.isEmpty() || project->bitProfiles.contains(name))
            return;
        // Passing an empty set gives the built-in default contents, not a copy of the profile on
        // show or of an edited "default" in the project.
        project->bitProfiles.insert(name, effectiveBitProfile(QJsonObject(), kDefaultBitProfile));
        bitProfile = name;
        if (item) {
            // The blocker is optional because the scene may be null. It ends with this block, so
            // the scene's signals are back on when publishBitProfiles runs.
            std::optional<QSignalBlocker> blocker;
            if (scene)
                blocker.emplace(scene);
            item->setPropertyValue(QStringLiteral("bitProfile"), name);
        }
        publishBitProfiles(QStringLiteral("create"));
        queueRebuild();
    });

    connect(rename, &QAbstractButton::clicked, this, [this, nameEdit] {
        if (!project)
            return;
        const QString renamed = nameEdit->text().trimmed();
        // Copied now, because the loop over canvas items still needs the old name and bitProfile
        // changes after it.
        const QString old = bitProfile;
        if (renamed.isEmpty() || renamed == old || project->bitProfiles.contains(renamed))
            return;
        QJsonObject profile = project->bitProfiles.value(old).toObject();
        // The list also offers names that are not stored, such as "default" in a new project.
        // Renaming one of those stores the default contents under the new name.
        if (profile.isEmpty())
            profile = effectiveBitProfile(QJsonObject(), kDefaultBitProfile);
        project->bitProfiles.remove(old);
        project->bitProfiles.insert(renamed, profile);
        // The name lives in two places, the project's widget nodes and the live canvas items
        // below. Both must change, or one side would still refer to the removed profile.
        renameBitProfileInNodes(project->widgets, old, renamed);
        if (scene) {
            const QSignalBlocker blocker(scene);
            const QList<CanvasItem *> items = scene->allItems();
            for (CanvasItem *canvasItem : items) {
                // Here the property definition decides which items take part, while the walk over
                // the nodes goes by type name.
                if (!canvasItem->meta || !canvasItem->meta->prop(u"bitProfile"))
                    continue;
                if (bitProfileText(canvasItem->propertyValue(QStringLiteral("bitProfile"))) == old)
                    canvasItem->setPropertyValue(QStringLiteral("bitProfile"), renamed);
            }
        }
        // Set before publishing, since the signal text carries this name.
        bitProfile = renamed;
        publishBitProfiles(QStringLiteral("rename"));
        queueRebuild();
    });

    auto *widthBox = new LumoraQt::ComboBox(card);
    widthBox->addItems({QStringLiteral("8"), QStringLiteral("16")});
    widthBox->setCurrentText(QString::number(width));
    connect(widthBox, &LumoraQt::ComboBox::currentTextChanged, this, [this](const QString &text) {
        if (rebuilding || !project)
            return;
        // A profile that is not stored yet starts as an empty object here and is saved with just
        // its width.
        QJsonObject profile = project->bitProfiles.value(bitProfile).toObject();
        profile.insert(QStringLiteral("width"), text.toInt());
        project->bitProfiles.insert(bitProfile, profile);
        publishBitProfiles(QStringLiteral("width"));
        queueRebuild();
    });
    addRow(layout, QStringLiteral("profile.width"), translated("位宽"), widthBox);

    const QJsonArray bits = effective.value(QStringLiteral("bits")).toArray();
    for (int bit = 0; bit < bits.size(); ++bit) {
        const QJsonObject entry = bits.at(bit).toObject();
        auto *row = new QWidget(card);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *bitName = new LumoraQt::LineEdit(row);
        bitName->setText(entry.value(QStringLiteral("name")).toString());
        auto *bitColor = new LumoraQt::LineEdit(row);
        bitColor->setText(entry.value(QStringLiteral("color")).toString());
        // Wide enough for a whole "#rrggbb" however narrow the panel: the name field gives way.
        bitColor->setFixedWidth(92);
        auto *palette =
            new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Palette, LumoraQt::Theme::Auto), row);
        rowLayout->addWidget(bitName, 1);
        rowLayout->addWidget(bitColor, 0);
        rowLayout->addWidget(palette, 0);
        // The profile is looked up by name at the time of the edit, while the bit index stays
        // fixed for the row.
        const auto commitBit = [this, bit, bitName, bitColor] {
            if (rebuilding || !project)
                return;
            QJsonObject profile = project->bitProfiles.value(bitProfile).toObject();
            QJsonArray stored = profile.value(QStringLiteral("bits")).toArray();
            const QJsonObject now = effectiveBitProfile(project->bitProfiles, bitProfile);
            const QJsonArray effectiveBits = now.value(QStringLiteral("bits")).toArray();
            // Fills the stored list up so that index bit exists. With 3 stored and 8 effective
            // bits, entries 3 to 7 are copied from the effective profile.
            while (stored.size() < effectiveBits.size())
                stored.append(effectiveBits.at(stored.size()));
            // Starting from the stored entry keeps keys other than name and color.
            QJsonObject changed = stored.at(bit).toObject();
            changed.insert(QStringLiteral("name"), bitName->text());
            changed.insert(QStringLiteral("color"), bitColor->text());
            stored.replace(bit, changed);
            profile.insert(QStringLiteral("width"), now.value(QStringLiteral("width")));
            profile.insert(QStringLiteral("bits"), stored);
            project->bitProfiles.insert(bitProfile, profile);
            // No rebuild is queued here, as it would replace the field being typed in.
            publishBitProfiles(QStringLiteral("bit%1").arg(bit));
        };
        connect(bitName, &QLineEdit::textChanged, this, commitBit);
        connect(bitColor, &QLineEdit::textChanged, this, commitBit);
        // The colour dialog runs its own event loop, in which the form may be rebuilt and this
        // field deleted.
        const QPointer<LumoraQt::LineEdit> colorEdit(bitColor);
        connect(palette, &QAbstractButton::clicked, this, [this, colorEdit] {
            if (!colorEdit)
                return;
            QColor chosen;
            {
                const InteractionScope scope(this);
                chosen = chooseColor(QColor(colorEdit->text()), translated("点亮颜色"), this);
            }
            if (chosen.isValid() && colorEdit)
                colorEdit->setText(chosen.name());
        });
        addRow(layout, QStringLiteral("profile.bit%1").arg(bit), QStringLiteral("B%1").arg(bit), row);
    }
}

// Gives the scene the new set before the signal goes out, so listeners find it up to date.
// Renaming to "motor" emits "bitProfiles:motor:rename", and editing its bit 3 emits
// "bitProfiles:motor:bit3".
void PropertyEditor::publishBitProfiles(const QString &action)
{
    if (!project)
        return;
    if (scene)
        scene->setBitProfiles(project->bitProfiles);
    Q_EMIT projectSettingsChanged(QStringLiteral("bitProfiles:%1:%2").arg(bitProfile, action));
}

} // namespace tmsl
