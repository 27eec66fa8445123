// Where info bars go: one manager per position for the whole process. It keeps the bars of each
// parent in order of arrival, slides a new bar in, moves the rest when one leaves, follows the
// parent's resizes and forgets a parent when it is destroyed.
#pragma once

#include "kit/notice/info_bar.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>

class QParallelAnimationGroup;
class QPropertyAnimation;

namespace LumoraQt {

class InfoBarManager : public QObject {
    Q_OBJECT
public:
    explicit InfoBarManager(QObject *parent = nullptr);

    // The manager of the position, made on first use and kept until the process ends; null for
    // None and for any value outside 0..6.
    static InfoBarManager *make(InfoBarPosition position);

    // Takes a bar into its parent's stack and slides it in; a bar without a parent, or one already
    // stacked, is ignored.
    void add(InfoBar *bar);
    // Takes the bar out and, when it was there, moves the rest with 200 ms animations.
    void remove(InfoBar *bar);
    bool forget(QWidget *parent, InfoBar *bar);
    void forgetParent(QWidget *parent);
    void reposition(QWidget *parent);

    // The place of a bar in its parent; a negative size means the parent's current size.
    virtual QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const = 0;
    virtual QPoint slideStartPos(InfoBar *bar) const = 0;

    int spacing() const { return m_spacing; }
    int margin() const { return m_margin; }
    // The parent's bars in order of arrival (empty for an unknown parent).
    QList<InfoBar *> bars(QWidget *parent) const { return m_infoBars.value(parent); }
    bool knowsParent(QWidget *parent) const { return m_infoBars.contains(parent); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The sum of (height + spacing) over the bars that arrived before this one on its parent.
    int heightBefore(InfoBar *bar) const;
    // The size used by pos(): the given one, or the parent's when either dimension is negative.
    static QSize effectiveParentSize(InfoBar *bar, const QSize &parentSize);

private:
    void updateDropAni(QWidget *parent);
    QPropertyAnimation *createSlideAni(InfoBar *bar);

    int m_spacing = 16;
    int m_margin = 24;
    QHash<QWidget *, QList<InfoBar *>> m_infoBars;
    QHash<QWidget *, QParallelAnimationGroup *> m_aniGroups;
    QHash<InfoBar *, QPropertyAnimation *> m_slideAnis;
    QHash<InfoBar *, QPropertyAnimation *> m_dropAnis;
};

class TopInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TopInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

class TopRightInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TopRightInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

class TopLeftInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TopLeftInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

class BottomInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit BottomInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

class BottomRightInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit BottomRightInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

class BottomLeftInfoBarManager : public InfoBarManager {
    Q_OBJECT
public:
    Q_INVOKABLE explicit BottomLeftInfoBarManager(QObject *parent = nullptr) : InfoBarManager(parent) {}
    QPoint pos(InfoBar *bar, const QSize &parentSize = QSize(-1, -1)) const override;
    QPoint slideStartPos(InfoBar *bar) const override;
};

} // namespace LumoraQt
