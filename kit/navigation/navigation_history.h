// Per page stack, the route keys of the pages the user visited, so that a return button can go
// back. One history serves any number of page stacks; each stack's oldest entry is its home page.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QStackedWidget;

namespace LumoraQt {

struct StackHistory {
    QString defaultRouteKey;
    QList<QString> stack; // oldest first, the current page last
};

class NavigationHistory : public QObject {
    Q_OBJECT
public:
    explicit NavigationHistory(QObject *parent = nullptr);

    // Null stacks and empty keys are ignored without a signal everywhere.
    // Records a visit; the key equal to the newest entry adds nothing.
    void push(QStackedWidget *stack, const QString &routeKey);
    // Drops the newest entry and shows the page of the new newest one.
    void pop(QStackedWidget *stack);
    // Drops every later entry equal to routeKey (the home entry stays) and merges adjacent
    // equal entries; nothing while the list holds one entry or none.
    void remove(QStackedWidget *stack, const QString &routeKey);
    // Forgets the stack.
    void clear(QStackedWidget *stack);
    // The home page: the first entry of an empty list, else it replaces the oldest entry.
    void setDefaultRouteKey(QStackedWidget *stack, const QString &routeKey);

    bool canGoBack(QStackedWidget *stack) const;
    // Empty when nothing can go back.
    QString previousRouteKey(QStackedWidget *stack) const;
    // Empty for an unknown stack or an empty list.
    QString topRouteKey(QStackedWidget *stack) const;
    // The stack's record; an empty one for an unknown stack.
    StackHistory history(QStackedWidget *stack) const;

Q_SIGNALS:
    // Emitted at the end of every operation that did not stop early, also with an unchanged
    // value: true when no stack can go back.
    void emptyChanged(bool isEmpty);

private:
    StackHistory &historyFor(QStackedWidget *stack);
    void navigateToTop(QStackedWidget *stack, const StackHistory &history);
    void emitEmptyChanged();

    QHash<QStackedWidget *, StackHistory> m_histories;
};

} // namespace LumoraQt
