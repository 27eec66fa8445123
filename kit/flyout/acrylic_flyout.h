// Flyouts on a frosted-glass panel: the views paint the screen that lay behind the flyout,
// blurred and tinted, captured by Flyout::exec before the flyout shows.
#pragma once

#include "kit/flyout/flyout.h"
#include "kit/flyout/flyout_view.h"

#include <QPainterPath>

namespace LumoraQt {

class AcrylicBrush;

class AcrylicFlyoutViewBase : public FlyoutViewBase {
    Q_OBJECT
public:
    explicit AcrylicFlyoutViewBase(QWidget *parent = nullptr);
    ~AcrylicFlyoutViewBase() override;

    AcrylicBrush *acrylicBrush() const { return m_brush; }
    // The theme's tint and luminosity colours, set on the brush.
    void updateAcrylicColor();
    void drawAcrylic(QPainter *painter);

public Q_SLOTS:
    virtual QPainterPath acrylicClipPath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AcrylicBrush *m_brush = nullptr;
};

class AcrylicFlyoutView : public FlyoutView {
    Q_OBJECT
public:
    explicit AcrylicFlyoutView(QWidget *parent = nullptr);
    AcrylicFlyoutView(const QString &title, const QString &content, QWidget *parent = nullptr);
    AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon, const QImage &image,
                      bool isClosable, QWidget *parent = nullptr);
    AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon, const QString &imagePath,
                      bool isClosable, QWidget *parent = nullptr);
    AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                      bool isClosable, QWidget *parent = nullptr);
    ~AcrylicFlyoutView() override;

    AcrylicBrush *acrylicBrush() const { return m_brush; }
    void updateAcrylicColor();
    void drawAcrylic(QPainter *painter);

public Q_SLOTS:
    virtual QPainterPath acrylicClipPath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initAcrylic();

    AcrylicBrush *m_brush = nullptr;
};

class AcrylicFlyout : public Flyout {
    Q_OBJECT
public:
    explicit AcrylicFlyout(QWidget *parent = nullptr);
    AcrylicFlyout(FlyoutViewBase *view, QWidget *parent = nullptr, bool isDeleteOnClose = true);

    static AcrylicFlyout *create(FlyoutViewBase *view, QWidget *target,
                                 FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    static AcrylicFlyout *make(FlyoutViewBase *view, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                               bool isDeleteOnClose);
    static AcrylicFlyout *create(const QString &title, const QString &content, const QIcon &icon,
                                 const QString &image, bool isClosable, QWidget *target, QWidget *parent,
                                 FlyoutAnimationType type, bool isDeleteOnClose);
    static AcrylicFlyout *create(const QString &title, const QString &content, const QIcon &icon,
                                 const QPixmap &image, bool isClosable, QWidget *target, QWidget *parent,
                                 FlyoutAnimationType type, bool isDeleteOnClose);
    static AcrylicFlyout *create(FlyoutViewBase *view, const QPoint &pos,
                                 FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    static AcrylicFlyout *make(FlyoutViewBase *view, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                               bool isDeleteOnClose);
    static AcrylicFlyout *create(const QString &title, const QString &content, const QIcon &icon,
                                 const QString &image, bool isClosable, const QPoint &pos, QWidget *parent,
                                 FlyoutAnimationType type, bool isDeleteOnClose);
    static AcrylicFlyout *create(const QString &title, const QString &content, const QIcon &icon,
                                 const QPixmap &image, bool isClosable, const QPoint &pos, QWidget *parent,
                                 FlyoutAnimationType type, bool isDeleteOnClose);
};

// Captures the screen under the whole flyout window at pos for an acrylic view; any other view
// is left alone.
void grabAcrylicFlyoutBackground(Flyout *flyout, const QPoint &pos);

} // namespace LumoraQt
