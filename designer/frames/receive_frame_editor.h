#pragma once

// The receive frame format editor and the form in it that decides how a binding takes its value
// from each decoded record.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tmsl {

// One binding carried into the editor; the editor hands back only the keys the user changed.
struct ReceiveValueSettings {
    // The binding object as stored in the project; the form never changes it.
    QJsonObject binding;
    // The catalogue type of the widget that owns the binding: decides the modes and rows offered.
    QString widgetType;
    // The binding belongs to a project data point (the preview then reports a failed conversion
    // without the raw value).
    bool dataPoint = false;
};

// The value form as a widget of its own, for the editor's side pane. templateFields relabels the
// first mode for a shared HEX template. The functions below take the widget this returns; given
// any other widget they answer empty and do nothing.
QWidget *createReceiveValueForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent);
// All nine binding keys as the form shows them, whatever the mode.
QJsonObject receiveValueFormValues(const QWidget *form);
// The keys whose value differs from what the form showed when it was built.
QJsonObject receiveValueFormChanges(const QWidget *form);
// Every user change refreshes the rows and then runs the callback.
void onReceiveValueFormChanged(QWidget *form, std::function<void()> callback);
// Offers the names of the fields the current format publishes.
void setReceiveValueFormFieldNames(QWidget *form, const QStringList &names);
// Takes a field picked in the sample preview (a JSON path when jsonPath is set).
void useReceiveValueFormField(QWidget *form, const QString &field, bool jsonPath);
// Keeps the form on a field that got a new name.
void followReceiveValueFormRename(QWidget *form, const QString &from, const QString &to);

} // namespace tmsl
