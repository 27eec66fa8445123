// The panels a flyout hosts: FlyoutViewBase, a painted rounded panel, and FlyoutView, the
// standard content with an optional image on top, an icon, a title, a text, a close button and
// room for caller widgets.
#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPair>
#include <QPixmap>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace LumoraQt {

class IconWidget;
class ImageLabel;
class TransparentToolButton;

class FlyoutViewBase : public QFrame {
    Q_OBJECT
public:
    explicit FlyoutViewBase(QWidget *parent = nullptr);

public Q_SLOTS:
    // Nothing in the base.
    virtual void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft);
    // Read at every paint, so a subclass recolours the panel by overriding them.
    virtual QColor backgroundColor() const;
    virtual QColor borderColor() const;

Q_SIGNALS:
    // The content asks its host to close.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Title and content are plain text wrapped to the screen width: callers pass device and peer
// texts, which must never be read as markup.
class FlyoutView : public FlyoutViewBase {
    Q_OBJECT
public:
    explicit FlyoutView(QWidget *parent = nullptr);
    FlyoutView(const QString &title, const QString &content, QWidget *parent = nullptr);
    FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QImage &image,
               bool isClosable, QWidget *parent = nullptr);
    FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QString &imagePath,
               bool isClosable, QWidget *parent = nullptr);
    FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
               bool isClosable, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    QIcon viewIcon() const;
    bool isClosable() const { return m_isClosable; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    IconWidget *iconWidget() const { return m_iconWidget; }
    ImageLabel *imageLabel() const { return m_imageLabel; }
    TransparentToolButton *closeButton() const { return m_closeButton; }
    QVBoxLayout *widgetLayout() const { return m_widgetLayout; }
    QVBoxLayout *bodyLayout() const { return m_bodyLayout; }

    void setTitle(const QString &title);
    void setContent(const QString &content);
    // A null icon hides the icon widget.
    void setIcon(const QIcon &icon);
    // Shows or hides the close button; the row's margins stay as laid out.
    void setClosable(bool closable);
    void setImage(const QImage &image);
    void setImage(const QPixmap &image);
    // False, with nothing changed, when the file gives no picture.
    bool setImagePath(const QString &path);

    // 8 px of spacing, then the widget, below the texts; a null widget is ignored.
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::AlignLeft) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initWidgets();
    void initLayout();
    void adjustText();
    void adjustImage();
    void showImage();

    QString m_title;
    QString m_content;
    bool m_isClosable = false;
    QVBoxLayout *m_outerLayout = nullptr;
    QHBoxLayout *m_viewLayout = nullptr;
    QVBoxLayout *m_widgetLayout = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    IconWidget *m_iconWidget = nullptr;
    ImageLabel *m_imageLabel = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
};

namespace Private {
// Title and content columns for wrapping in a flyout on a screen of that width (negative: no
// screen).
QPair<int, int> flyoutTextColumns(int screenWidth);
} // namespace Private

} // namespace LumoraQt
