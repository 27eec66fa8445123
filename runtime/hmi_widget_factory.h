#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace tmsl {

class HmiWidget;

// Builds a running widget from its type name and stored properties, with the given parent (may be
// null) and the folder relative asset paths resolve against. Returns null for a type the widget
// registry does not list; never throws.
using HmiWidgetFactory =
    std::function<HmiWidget *(const QString &type, const QJsonObject &properties, QWidget *parent,
                              const QString &assetBaseDir)>;

// Builds a widget through the installed factory.
HmiWidget *createHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                           const QString &assetBaseDir);

// Replaces the process-wide factory and returns the one it replaces. The widget classes live above
// the runtime, so their library installs its factory at start-up; an empty function brings back the
// runtime's own. GUI thread only, and not while a surface builds.
HmiWidgetFactory setHmiWidgetFactory(HmiWidgetFactory factory);
// A number that changes on every setHmiWidgetFactory, so that what was learnt from the widgets of
// one factory is never taken for another's.
quint64 hmiWidgetFactoryGeneration();

// The runtime's own factory: null for an unlisted type, otherwise a widget of that type that shows
// nothing, with the type's defaults under the normalised properties, sized as the type's
// description says.
HmiWidget *createPlaceholderHmiWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                                      const QString &assetBaseDir);

} // namespace tmsl
