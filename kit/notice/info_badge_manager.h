// Ties one info badge to one target widget: the badge becomes the target's sibling (or its child
// when the target has no parent) and follows the target's moves, resizes and shows; the target's
// destruction hides it. One class per spot; a registry maps positions, and names chosen by the
// application, to factories of these classes.
#pragma once

#include "kit/notice/info_badge.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

namespace LumoraQt {

class InfoBadgeManager : public QObject {
    Q_OBJECT
public:
    // Attaches: a previous manager of the badge is retired (deleted later). Without a parent the
    // manager is the badge's child, so it dies with the badge.
    InfoBadgeManager(QWidget *target, InfoBadge *badge, QObject *parent = nullptr);

    // A new manager of the position's or the name's class; null when there is none.
    static InfoBadgeManager *make(InfoBadgePosition position, QWidget *target, InfoBadge *badge);
    static InfoBadgeManager *make(const QString &name, QWidget *target, InfoBadge *badge);
    // Answers the badge. With both badge and target: adjusts the badge's size, makes the manager
    // and moves the badge to its spot; an unknown position leaves the badge where it is.
    static InfoBadge *attach(InfoBadge *badge, QWidget *target, InfoBadgePosition position);
    // Maps the name to the position's class; an empty name or an unknown position does nothing.
    static void registerManager(InfoBadgePosition position, const QString &name);
    static QStringList registeredNames();

    QWidget *target() const { return m_target; }
    InfoBadge *badge() const { return m_badge; }

    // The badge's spot in the target's parent; (0, 0) once target or badge is gone.
    virtual QPoint position() const { return {0, 0}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_target;
    QPointer<InfoBadge> m_badge;
};

class TopRightInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

class BottomRightInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

class RightInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

class TopLeftInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

class LeftInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

class BottomLeftInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;
};

// Shows the badge exactly while the navigation item is visible.
class NavigationItemInfoBadgeManager : public InfoBadgeManager {
public:
    using InfoBadgeManager::InfoBadgeManager;
    QPoint position() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace LumoraQt
