// The property panel offscreen with one item of a type shown, as the benchmarks of its form use it.
#pragma once

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_editor.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>

namespace tmsl::bench {

struct PanelSubject {
    const char *type;
    QJsonObject overrides;
};

struct PropertyPanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    explicit PropertyPanel(const PanelSubject &subject)
    {
        static const bool installed = (installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(360, 720);
        editor.show();
        const QString type = QString::fromLatin1(subject.type);
        QJsonObject properties = WidgetRegistry::instance().find(type)->newWidgetProperties();
        for (auto it = subject.overrides.begin(); it != subject.overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new CanvasItem(type, properties, type.toLower() + QStringLiteral("1"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
        QApplication::processEvents();
    }
};

} // namespace tmsl::bench
