// The kit's modal in-window dialog: a frameless child of the parent's top-level window that
// covers it with a translucent mask and shows its content on a centred panel with a painted shadow.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QPoint>
#include <QPointer>

class QGraphicsEffect;
class QPropertyAnimation;

namespace LumoraQt {

class MaskDialogBase : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QFrame *widget READ widget)
    Q_PROPERTY(QWidget *windowMask READ windowMask)
    Q_PROPERTY(QHBoxLayout *hBoxLayout READ hBoxLayout)
    Q_PROPERTY(bool closableOnMaskClicked READ isClosableOnMaskClicked WRITE setClosableOnMaskClicked)
    Q_PROPERTY(bool draggable READ isDraggable WRITE setDraggable)
public:
    // With a parent inside a window the dialog becomes a child of that window and covers it;
    // without one it is a frameless 600 × 400 dialog window.
    explicit MaskDialogBase(QWidget *parent = nullptr);
    ~MaskDialogBase() override;

    // The panel; subclasses parent their content to it. Never null.
    QFrame *widget() const { return m_widget; }
    QWidget *windowMask() const { return m_windowMask; }
    QHBoxLayout *hBoxLayout() const { return m_hBoxLayout; }

    bool isClosableOnMaskClicked() const { return m_closableOnMaskClicked; }
    void setClosableOnMaskClicked(bool closable) { m_closableOnMaskClicked = closable; }
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }

    // Chosen by the theme in force at construction; a later theme change leaves it.
    QColor maskColor() const { return m_maskColor; }
    void setMaskColor(const QColor &color);

    // The shadow is painted by the dialog under the panel; a negative radius is stored as 0, and
    // radius 0 or a transparent colour paints none.
    void setShadowEffect(int blurRadius, const QPoint &offset, const QColor &color);
    int shadowBlurRadius() const { return m_shadowBlurRadius; }
    QPoint shadowOffset() const { return m_shadowOffset; }
    QColor shadowColor() const { return m_shadowColor; }

    void setCenterWidgetRole(const QString &role);

    // When set, the copy of the window beneath that the fade-in paints stays while the dialog is
    // shown, and the fade-out starts from it at once. The window's own widgets are then not
    // repainted until the dialog has gone, so a change beneath shows only afterwards: for dialogs
    // over a window that has nothing to show meanwhile. Off by default; clearing it while the
    // dialog is shown hands the window back.
    bool keepsWindowCopy() const { return m_keepsWindowCopy; }
    void setKeepsWindowCopy(bool keep);

    // True exactly while the fade-out runs; a second done() then is ignored.
    bool isFinishing() const { return m_finishing; }

    void syncGeometryToParent();
    void updateMaskStyle();
    void installFadeInAnimation();
    // Fades out in 100 ms, then ends the dialog with code.
    void installFadeOutAnimation(int code);

    // Fades out first when visible, so the first code given wins; at once when hidden.
    void done(int code) override;

    // The per-layer alphas of the painted shadow, outermost layer first (N entries, 4 ≤ N ≤ 30),
    // for a blur radius and a colour alpha 0..1; empty when no shadow is painted.
    static QList<qreal> shadowLayerAlphas(int blurRadius, qreal alpha);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restack();
    // While a fade runs, a copy of the window beneath the dialog stands in for it; the fade
    // starts once the copy is complete (or at once when the window cannot be copied).
    void startFade(QPropertyAnimation *fade, bool windowShowsBeneath);
    void continueCopyBeneath();
    void startPendingFade();
    void dropPendingFade();
    void retireBackdrop();
    void uncoverWindowBeneath();

    QFrame *m_widget = nullptr;
    QWidget *m_windowMask = nullptr;
    QHBoxLayout *m_hBoxLayout = nullptr;
    QPointer<QWidget> m_backdrop;
    QPointer<QPropertyAnimation> m_pendingFade;
    QPointer<QGraphicsEffect> m_pendingEffect;
    // Paints a never-painted panel ahead of its first fade-in; stays with the dialog once done.
    QPointer<QObject> m_panelWarmer;
    bool m_closableOnMaskClicked = false;
    bool m_draggable = false;
    bool m_finishing = false;
    bool m_keepsWindowCopy = false;
    int m_dragStartX = 0;
    int m_dragStartY = 0;
    QColor m_maskColor;
    int m_shadowBlurRadius = 60;
    QPoint m_shadowOffset{0, 10};
    QColor m_shadowColor{0, 0, 0, 100};
    // The shadow's layers drawn once for the panel's size: a fade frame or a change on the panel
    // repaints the whole dialog, and thirty antialiased panel-sized fills took most of that.
    QImage m_shadowImage;
    QSize m_shadowPanelSize;
    QPoint m_shadowImageOffset;
};

} // namespace LumoraQt
