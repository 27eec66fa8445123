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

namespace bench {

struct PanelSubject {
    const char *type;
    QJsonObject overrides;
};

// The member order matters: the editor is destroyed first, while the scene and project it was
// given pointers to still exist.
struct PropertyPanel {
    tmsl::Project project;
    tmsl::DesignScene scene;
    tmsl::PropertyEditor editor;

    explicit PropertyPanel(const PanelSubject &subject)
    {
        static const bool installed = (tmsl::installHmiWidgetFactory(), true);
        Q_UNUSED(installed);
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(360, 720);
        editor.show();
        const QString type = QString::fromLatin1(subject.type);
        // The type must be one the registry holds, since its entry is used directly. Overrides go
        // in after the defaults, so an override replaces the default of the same key.
        QJsonObject properties = tmsl::WidgetRegistry::instance().find(type)->newWidgetProperties();
        for (auto it = subject.overrides.begin(); it != subject.overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        auto *item = new tmsl::CanvasItem(type, properties, type.toLower() + QStringLiteral("1"), QDir::currentPath());
        scene.addItem(item);
        editor.showItem(item);
        // Handles the events pending after show() and showItem() here, so that they are not left
        // to the code that uses the panel.
        QApplication::processEvents();
    }
};

} // namespace bench
