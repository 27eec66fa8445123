// Teaching tips: a frameless bubble with a small tail pointing at a target widget, holding a view
// with icon, title, content, optional image and close button. It fades in, follows the target's
// window and fades out after its duration or closes on request.
#pragma once

#include "kit/flyout/flyout_view.h"

#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPainterPath;
class QPropertyAnimation;
class QVBoxLayout;

namespace LumoraQt {

class IconWidget;
class ImageLabel;
class TransparentToolButton;

// Which edge carries the tail and where along it; values above None are drawn and placed like
// None.
enum class TeachingTipTailPosition {
    Top = 0, Bottom = 1, Left = 2, Right = 3, TopLeft = 4, TopRight = 5, BottomLeft = 6,
    BottomRight = 7, LeftTop = 8, LeftBottom = 9, RightTop = 10, RightBottom = 11, None = 12
};

enum class TeachingTipImagePosition { Top, Bottom, Left, Right };

namespace Private {
// "Top" … "None"; a value outside the table reads "Bottom".
QString teachingTipTailName(TeachingTipTailPosition position);
// The tip's top-left for a target rectangle in global coordinates, the tip's size hint, the view's
// hint height and the tip's layout margins, kept inside the available screen area when it is
// valid.
QPoint teachingTipPosition(TeachingTipTailPosition tail, const QRect &target, const QSize &hint, int viewHeight,
                           const QMargins &margins, const QRect &available);
// The bubble's outline with its tail, for a bubble of the given size.
QPainterPath teachingTipBubblePath(TeachingTipTailPosition tail, const QSizeF &size);
} // namespace Private

// Title and content are plain text wrapped to the screen width: callers pass device texts.
class TeachingTipView : public FlyoutViewBase {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(bool closable READ isClosable WRITE setClosable)
public:
    TeachingTipView(const QString &title, const QString &content, QWidget *parent = nullptr);
    TeachingTipView(const QString &title, const QString &content, const QIcon &icon, const QString &imagePath,
                    bool isClosable, TeachingTipTailPosition tailPosition, QWidget *parent = nullptr);
    TeachingTipView(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                    bool isClosable, TeachingTipTailPosition tailPosition, QWidget *parent = nullptr);
    ~TeachingTipView() override;

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    bool isClosable() const { return m_closable; }
    TeachingTipTailPosition tailHint() const { return m_tailHint; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }
    IconWidget *iconWidget() const { return m_iconWidget; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    ImageLabel *imageLabel() const { return m_imageLabel; }
    TransparentToolButton *closeButton() const { return m_closeButton; }

    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setIcon(const QIcon &icon);
    void setClosable(bool closable);
    void setImage(const QImage &image);
    void setImage(const QPixmap &image);
    // False when the file does not load; the view then keeps what it had.
    bool setImagePath(const QString &path);
    void setTailHint(TeachingTipTailPosition position);
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft) override;
    TeachingTipImagePosition imagePositionForTail(TeachingTipTailPosition position) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateImageLayout();

    QVBoxLayout *m_outerLayout = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QHBoxLayout *m_sideLayout = nullptr;
    IconWidget *m_iconWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    ImageLabel *m_imageLabel = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
    QString m_title;
    QString m_content;
    bool m_closable = true;
    TeachingTipTailPosition m_tailHint = TeachingTipTailPosition::Bottom;
};

// The painted bubble that holds the view; 8 px of its layout margin on the tail side.
class TeachingTipBubble : public QWidget {
    Q_OBJECT
public:
    TeachingTipBubble(FlyoutViewBase *view, TeachingTipTailPosition tail, QWidget *parent = nullptr);

    TeachingTipTailPosition tailPosition() const { return m_tail; }
    void setTailPosition(TeachingTipTailPosition tail);
    QHBoxLayout *bubbleLayout() const { return m_layout; }
    FlyoutViewBase *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FlyoutViewBase *m_view = nullptr;
    QHBoxLayout *m_layout = nullptr;
    TeachingTipTailPosition m_tail = TeachingTipTailPosition::Bottom;
};

class TeachingTip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration)
public:
    // The view moves into the tip's bubble. A null target places the tip at (0, 0).
    TeachingTip(FlyoutViewBase *view, QWidget *target, int duration = 1000,
                TeachingTipTailPosition tailPosition = TeachingTipTailPosition::Bottom, QWidget *parent = nullptr);

    // Shown, raised and deleted on close.
    static TeachingTip *make(FlyoutViewBase *view, QWidget *target,
                             TeachingTipTailPosition tailPosition = TeachingTipTailPosition::Bottom,
                             int duration = 1000, QWidget *parent = nullptr);
    static TeachingTip *create(const QString &title, const QString &content, QWidget *target,
                               TeachingTipTailPosition tailPosition = TeachingTipTailPosition::Bottom,
                               int duration = 1000, QWidget *parent = nullptr);
    static TeachingTip *create(const QString &title, const QString &content, const QIcon &icon,
                               const QString &imagePath, bool isClosable, QWidget *target,
                               TeachingTipTailPosition tailPosition, int duration, QWidget *parent,
                               bool isDeleteOnClose = true);
    static TeachingTip *create(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                               bool isClosable, QWidget *target, TeachingTipTailPosition tailPosition, int duration,
                               QWidget *parent, bool isDeleteOnClose = true);

    FlyoutViewBase *view() const { return m_view; }
    QWidget *target() const { return m_target; }
    TeachingTipBubble *bubble() const { return m_bubble; }
    int duration() const { return m_duration; }
    TeachingTipTailPosition tailPosition() const { return m_tail; }
    bool isDeleteOnClose() const { return m_deleteOnClose; }
    void setIsDeleteOnClose(bool deleteOnClose) { m_deleteOnClose = deleteOnClose; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }

    QPoint calculatePosition() const;
    void resizeToSizeHint();
    void closeAndDelete();

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void setDuration(int durationMs) { m_duration = durationMs; }
    void setTailPosition(LumoraQt::TeachingTipTailPosition position);
    void reposition();
    // Fades out and closes at the end of this fade only.
    void fadeOut();

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setShadowEffect();
    void applyTailMargins();

    FlyoutViewBase *m_view = nullptr;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_targetWindow;
    TeachingTipBubble *m_bubble = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QPropertyAnimation *m_opacityAnimation = nullptr;
    QMetaObject::Connection m_fadeOutClose;
    int m_duration = 1000;
    TeachingTipTailPosition m_tail = TeachingTipTailPosition::Bottom;
    bool m_deleteOnClose = false;
};

// A teaching tip in a popup window: a click elsewhere closes it.
class PopupTeachingTip : public TeachingTip {
    Q_OBJECT
public:
    PopupTeachingTip(FlyoutViewBase *view, QWidget *target, int duration = 1000,
                     TeachingTipTailPosition tailPosition = TeachingTipTailPosition::Bottom, QWidget *parent = nullptr,
                     bool isDeleteOnClose = true);

    static PopupTeachingTip *make(FlyoutViewBase *view, QWidget *target,
                                  TeachingTipTailPosition tailPosition = TeachingTipTailPosition::Bottom,
                                  int duration = 1000, QWidget *parent = nullptr, bool isDeleteOnClose = true);
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::TeachingTipTailPosition)
