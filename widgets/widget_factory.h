#pragma once

#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"

#include <QJsonObject>
#include <QString>

namespace LumoraQt {
class CaptionLabel;
} // namespace LumoraQt

namespace tmsl {

// The widget library's factory: the widget class of a registered type with the type's defaults
// under the normalised properties, built with its own signals blocked and sized for the type.
// Types without a class of their own get the placeholder (the industrial widget for the industrial
// categories once it exists); a type the registry does not know (exact, case-sensitive) gives null
// and nothing is reported. The caller owns the widget (with parent, the parent does).
HmiWidget *buildHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                          const QString &assetBaseDir);

// Installs buildHmiWidget as the runtime's widget factory (createHmiWidget), and the TCP card's
// connections manager, and returns the factory it replaces. Both programs call it at start-up.
HmiWidgetFactory installHmiWidgetFactory();

// The properties of a widget of the type that decide the height it takes at a width when the
// installed factory is this library's: for a connection card those its rows follow, otherwise all.
QJsonObject heightDecidingProperties(const QString &type, const QJsonObject &properties);

// A page index brought into the pages that exist: 0 for a negative index, at most count - 1 (0 when
// there are fewer than two pages).
int clampTabIndex(int index, int count);

// The stand-in for a registered type that this runtime has no widget class for: a dashed frame
// naming the type. It attaches and detaches like any widget and does nothing while attached.
class PlaceholderWidget : public HmiWidget {
public:
    explicit PlaceholderWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    LumoraQt::CaptionLabel *label() const { return m_label; }

protected:
    void apply() override;

private:
    LumoraQt::CaptionLabel *m_label = nullptr;
};

} // namespace tmsl
