#pragma once

#include "kit/dialog/message_box_base.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

class QLabel;

namespace tmsl {

// The common modal dialog of both programs: the kit's message box with a heading (the title, as
// plain text), the caller's content in viewLayout(), OK "appDialogAccept" and Cancel
// "appDialogCancel", an optional validator that can refuse OK, and a panel of a preferred size
// (640 × 480 unless set) that shrinks with a smaller window, never below 1 × 1.
// With a parent it covers the parent's window; without one it is a window of its own sized around
// its panel, never larger than the primary screen's available area.
class AppDialog : public LumoraQt::MessageBoxBase {
    Q_OBJECT
public:
    explicit AppDialog(const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    // An empty function removes the validator.
    void setValidator(std::function<bool()> validator);
    // The validator's answer, true without one. False keeps the dialog open with its content;
    // telling the user why is the validator's business.
    bool validate() const override;
    // Stores the size and fits the panel at once.
    void setPreferredSize(const QSize &size);
    QSize preferredSize() const { return m_preferredSize; }
    // The panel's fixed size: the preferred size, bounded by the dialog less the margins of
    // hBoxLayout().
    void updatePanelSize();

public Q_SLOTS:
    // Shows the dialog modal without waiting for it; the result starts again at 0 (rejected).
    void open() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QSize m_preferredSize{640, 480};
    std::function<bool()> m_validator;
    QLabel *m_titleLabel = nullptr;
};

// The window to parent a widget's dialogs on: the widget's window, or, for a canvas shown through
// a graphics proxy, the window of the first view of that scene. Null for a null widget.
QWidget *visibleWindow(QWidget *widget);

// Activates the widget's window; on the offscreen platform it also becomes the application's
// active window, which Qt does not do there on its own. Nothing for a null widget.
void requestWindowActivation(QWidget *widget);

// Gives the widget the kit's tool tip: a non-empty text becomes its tool tip (an empty one keeps
// the present text) and one kit tool tip filter (300 ms, centred above) serves it, however often
// this is called. The tip shows the text as typed, never as markup. Nothing for a null widget.
void lumoraToolTip(QWidget *widget, const QString &text);

// Runs a dialog made for one answer and deletes it: what `read` takes from it when accepted, nothing
// when cancelled or when whoever owns the parent window deleted it while exec waited.
template <class Dialog, class Read>
auto askDialog(Dialog *created, Read read) -> std::optional<std::remove_cvref_t<std::invoke_result_t<Read, Dialog &>>>
{
    QPointer<Dialog> dialog = created;
    const int code = dialog->exec();
    std::optional<std::remove_cvref_t<std::invoke_result_t<Read, Dialog &>>> answer;
    if (dialog && code == QDialog::Accepted)
        answer = std::invoke(read, *dialog);
    delete dialog.data();
    return answer;
}

} // namespace tmsl
