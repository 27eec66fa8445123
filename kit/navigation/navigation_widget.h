// The items of the kit's navigation panel and bar: the clickable base with its compact and
// selection states, the panel's tool button, group header and user card, and the travelling
// selection marker. Items paint themselves; none carries a style role.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QVariantAnimation;

namespace LumoraQt {

class AvatarWidget;

// The area of a navigation panel or bar an item goes into. Values other than these three land in
// the panel's scroll area and in the bar's top area.
enum class NavigationItemPosition : int { Top = 0, Scroll = 1, Bottom = 2 };

// Draws a non-null icon centred in rect, state Off, in the given mode.
void paintNavigationIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, QIcon::Mode mode = QIcon::Normal);

// Base of every navigation item: route key, compact and selection states, pointer flags.
class NavigationWidget : public QWidget {
    Q_OBJECT
public:
    explicit NavigationWidget(bool isSelectable, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    bool isSelectable() const { return m_selectable; }
    bool isCompacted() const { return m_compacted; }
    bool isSelected() const { return m_selected; }
    bool isAboutSelected() const { return m_aboutSelected; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    int expandWidth() const { return m_expandWidth; }
    // An unchanged width does nothing; an expanded item takes its new size at once.
    void setExpandWidth(int width);

    // 40 x 36 compacted, expand width x 36 expanded.
    QSize sizeHint() const override;
    // Where the panel's selection marker sits inside the item.
    virtual QRectF indicatorRect() const;

    // White in the dark theme, black otherwise.
    QColor textColor(int alpha = 255) const;
    QColor hoverBackgroundColor() const;
    // Fills the item's rounded rectangle while hovered or about to be selected.
    void drawHoverBackground(QPainter *painter);

public Q_SLOTS:
    void setRouteKey(const QString &routeKey) { m_routeKey = routeKey; }
    virtual void setCompacted(bool compacted);
    // Nothing for an item that cannot be selected.
    virtual void setSelected(bool selected);
    virtual void setAboutSelected(bool aboutSelected);

Q_SIGNALS:
    void clicked(bool triggeredByUser);
    void selectedChanged(bool selected);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // For derived items that handle the pointer themselves.
    void setPressed(bool pressed) { m_pressed = pressed; }
    void setHovered(bool hovered) { m_hovered = hovered; }
    void setCompactedFlag(bool compacted) { m_compacted = compacted; }
    void setSelectableFlag(bool selectable) { m_selectable = selectable; }

private:
    QString m_routeKey;
    int m_expandWidth = 312;
    bool m_selectable;
    bool m_compacted = true;
    bool m_selected = false;
    bool m_aboutSelected = false;
    bool m_pressed = false;
    bool m_hovered = false;
};

// An icon button of the panel (menu and return buttons): never selectable, always 40 x 36.
class NavigationToolButton : public NavigationWidget {
    Q_OBJECT
public:
    explicit NavigationToolButton(const QIcon &icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    QSize sizeHint() const override { return {40, 36}; }

public Q_SLOTS:
    void setCompacted(bool compacted) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
};

// A group caption that folds to zero height while the panel is compact.
class NavigationItemHeader : public NavigationWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit NavigationItemHeader(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }

public Q_SLOTS:
    void setText(const QString &text);
    // Every call restarts the 150 ms height animation, towards 0 compacted or 30 expanded.
    void setCompacted(bool compacted) override;

protected:
    // Pointer events pass through to the container.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A header has no hover state.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QVariantAnimation *m_heightAnimation;
};

// A person entry: a 12 px round avatar at (8, 6) and, expanded, the name beside it.
class NavigationAvatarWidget : public NavigationWidget {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
public:
    explicit NavigationAvatarWidget(const QString &name, QWidget *parent = nullptr);
    NavigationAvatarWidget(const QString &name, const QString &avatarPath, QWidget *parent = nullptr);
    NavigationAvatarWidget(const QString &name, const QPixmap &avatar, QWidget *parent = nullptr);
    NavigationAvatarWidget(const QString &name, const QImage &avatar, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    AvatarWidget *avatar() const { return m_avatar; }

public Q_SLOTS:
    void setName(const QString &name);
    // Returns whether the image loaded; the avatar goes back to radius 12 at (8, 6) either way.
    bool setAvatar(const QString &avatarPath);
    void setAvatar(const QPixmap &avatar);
    void setAvatar(const QImage &avatar);
    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resetAvatarPlacement();

private:
    QString m_name;
    AvatarWidget *m_avatar;
};

// An avatar entry that grows into an 80 px card with title and subtitle when expanded; avatar
// radius and text fade animate together.
class NavigationUserCard : public NavigationAvatarWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle)
    Q_PROPERTY(double textOpacity READ textOpacity WRITE setTextOpacity)
public:
    explicit NavigationUserCard(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    int titleFontSize() const { return m_titleFontSize; }
    int subtitleFontSize() const { return m_subtitleFontSize; }
    int animationDuration() const { return m_animationDuration; }
    double textOpacity() const { return m_textOpacity; }
    QParallelAnimationGroup *animationGroup() const { return m_animationGroup; }
    // The radius animation takes ms, the text fade ms * 8 / 10.
    void setAnimationDuration(int ms);
    void setTextOpacity(double opacity);

public Q_SLOTS:
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Sizes of 0 or less become 1.
    void setTitleFontSize(int size);
    void setSubtitleFontSize(int size);
    // A null icon leaves the avatar as it was.
    void setAvatarIcon(const QIcon &icon);
    void setAvatarBackgroundColor(const QColor &light, const QColor &dark);
    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAvatarGeometry();

    QString m_title;
    QString m_subtitle;
    int m_titleFontSize = 14;
    int m_subtitleFontSize = 12;
    int m_animationDuration = 250;
    double m_textOpacity = 0.0;
    QPropertyAnimation *m_radiusAnimation;
    QPropertyAnimation *m_opacityAnimation;
    QParallelAnimationGroup *m_animationGroup;
};

// The panel's travelling selection marker. The panel writes the start and end rectangles (panel
// coordinates) and runs the 600 ms animation from 0 to 1; every value moves and reshapes it.
class NavigationIndicator : public QWidget {
    Q_OBJECT
public:
    explicit NavigationIndicator(QWidget *parent = nullptr);

    QVariantAnimation *animation() const { return m_animation; }
    QRectF startRect() const { return m_startRect; }
    QRectF endRect() const { return m_endRect; }
    void setStartRect(const QRectF &rect) { m_startRect = rect; }
    void setEndRect(const QRectF &rect) { m_endRect = rect; }
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    // Invalid colours paint in the accent colour.
    void setIndicatorColor(const QColor &light, const QColor &dark);

    // The marker's rectangle t milliseconds (0..600) into the travel from start to end.
    static QRectF travelRect(const QRectF &start, const QRectF &end, int t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onValueChanged(const QVariant &value);

    QVariantAnimation *m_animation;
    QRectF m_startRect;
    QRectF m_endRect;
    QColor m_lightColor;
    QColor m_darkColor;
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::NavigationItemPosition)
