#pragma once

// Edits where a device data point gets its value: its binding, through the property editor's
// binding form over a hidden canvas item, and its validity time. Works on private copies of the
// project and reports every change as a before and after pair.

#include "core/document/project.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace LumoraQt {
class SpinBox;
} // namespace LumoraQt

namespace tmsl {

class CanvasItem;
class PropertyEditor;

class DevicePointForm : public QWidget {
    Q_OBJECT
public:
    explicit DevicePointForm(QWidget *parent = nullptr);

    // Shows one point of the project. The binding form is rebuilt only when something it shows
    // changed, so a host handing back the form's own change keeps the user's focus.
    void setPoint(const Project &project, const QJsonObject &point);
    // The binding as currently edited.
    QJsonObject binding() const;
    // Focuses the control of a point key: "staleAfterMs", "binding" or "binding.<field>".
    void focusBinding(const QString &key);
    // Forwards the editor's requests to open the workspace; a second call adds nothing.
    void routeFrameRequests();

Q_SIGNALS:
    void edited(const tmsl::Project &before, const tmsl::Project &after, const QString &label);
    void workspaceRequested(const QString &tab, const QString &item);

private:
    void publish(const QString &label);

    Project m_working;
    Project m_baseline;
    QString m_pointName;
    CanvasItem *m_item = nullptr;
    PropertyEditor *m_editor = nullptr;
    LumoraQt::SpinBox *m_staleAfter = nullptr;
};

} // namespace tmsl
