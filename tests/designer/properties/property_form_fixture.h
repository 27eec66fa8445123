#pragma once

// The property panel over a real design scene and an in-memory project, for the tests of the
// project, page and bit profile forms: items are placed as the palette places them, rows are found
// by their form key and the panel's signals are recorded.

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>

namespace tmsl::test {

struct PropertyFormFixture {
    Project project;
    DesignScene scene;
    PropertyEditor editor;
    QSignalSpy settings{&editor, &PropertyEditor::projectSettingsChanged};
    QSignalSpy modified{&editor, &PropertyEditor::modified};

    PropertyFormFixture()
    {
        editor.scene = &scene;
        editor.resize(380, 640);
        editor.setProject(&project);
    }

    // A new widget with the palette's properties; inside parent's page when a parent is given.
    CanvasItem *place(const QString &type, const QJsonObject &overrides = {}, const QString &id = {},
                      CanvasItem *parent = nullptr, int page = 0)
    {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        if (!meta)
            qFatal("unknown widget type %s", qPrintable(type));
        QJsonObject properties = meta->newWidgetProperties();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, id.isEmpty() ? type.toLower() + QStringLiteral("1") : id,
                                    QDir::currentPath());
        scene.addItem(item);
        if (parent)
            parent->addChild(item, page);
        return item;
    }

    template <typename Field>
    Field *field(const QString &key) const
    {
        return qobject_cast<Field *>(editor.rows.value(key).second);
    }

    template <typename Child>
    Child *child(const QString &objectName) const
    {
        return editor.content ? editor.content->findChild<Child *>(objectName) : nullptr;
    }

    // Runs the queued rebuilds.
    static void settle()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    QStringList settingKeys() const
    {
        QStringList keys;
        for (const QList<QVariant> &call : settings)
            keys.append(call.value(0).toString());
        return keys;
    }

    QStringList modifiedLabels() const
    {
        QStringList labels;
        for (const QList<QVariant> &call : modified)
            labels.append(call.value(0).toString());
        return labels;
    }
};

} // namespace tmsl::test
