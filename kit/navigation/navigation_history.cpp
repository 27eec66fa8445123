/*
 * Keeps a list of route keys for each page stack and turns it into back navigation: visits are
 * appended, and removals shorten the list and then show the page that its last key names. The
 * lists live in one hash keyed by the stack's address, and the methods that extend or edit them go
 * through a lookup that creates a missing entry together with its cleanup on destruction. A
 * completed change ends by recomputing one flag over all the stacks.
 */
#include "kit/navigation/navigation_history.h"

#include <QStackedWidget>
#include <QVariant>

namespace LumoraQt {

NavigationHistory::NavigationHistory(QObject *parent)
    : QObject(parent)
{
}

StackHistory &NavigationHistory::historyFor(QStackedWidget *stack)
{
    if (!m_histories.contains(stack)) {
        // A destroyed stack must not keep the history "not empty", nor hand its keys to a new
        // stack that happens to be made at the same address.
        connect(stack, &QObject::destroyed, this, [this, stack] {
            if (m_histories.remove(stack) > 0)
                emitEmptyChanged();
        });
    }
    return m_histories[stack];
}

StackHistory NavigationHistory::history(QStackedWidget *stack) const
{
    return m_histories.value(stack);
}

void NavigationHistory::push(QStackedWidget *stack, const QString &routeKey)
{
    if (stack == nullptr || routeKey.isEmpty())
        return;
    // The reference points into the hash, so nothing may insert or erase an entry while it is in
    // use.
    StackHistory &record = historyFor(stack);
    if (!record.stack.isEmpty() && record.stack.last() == routeKey)
        return;
    record.stack.append(routeKey);
    emitEmptyChanged();
}

void NavigationHistory::pop(QStackedWidget *stack)
{
    if (stack == nullptr || !canGoBack(stack))
        return;
    StackHistory &record = historyFor(stack);
    record.stack.removeLast();
    navigateToTop(stack, record);
    emitEmptyChanged();
}

void NavigationHistory::remove(QStackedWidget *stack, const QString &routeKey)
{
    if (stack == nullptr || routeKey.isEmpty())
        return;
    StackHistory &record = historyFor(stack);
    if (record.stack.size() <= 1)
        return;
    // With home, a, b, a and routeKey b, the loop keeps a, skips b, then skips the second a
    // because it equals the last kept key: home, a remains.
    QList<QString> kept{record.stack.first()};
    for (qsizetype i = 1; i < record.stack.size(); ++i) {
        const QString &key = record.stack.at(i);
        if (key != routeKey && key != kept.last())
            kept.append(key);
    }
    record.stack = kept;
    navigateToTop(stack, record);
    emitEmptyChanged();
}

void NavigationHistory::clear(QStackedWidget *stack)
{
    if (stack == nullptr)
        return;
    // The entry and the destroyed connection are made together, so they also go together;
    // otherwise a later visit would connect the same stack twice.
    if (m_histories.remove(stack) > 0)
        disconnect(stack, &QObject::destroyed, this, nullptr);
    emitEmptyChanged();
}

void NavigationHistory::setDefaultRouteKey(QStackedWidget *stack, const QString &routeKey)
{
    if (stack == nullptr || routeKey.isEmpty())
        return;
    StackHistory &record = historyFor(stack);
    record.defaultRouteKey = routeKey;
    if (record.stack.isEmpty())
        record.stack.append(routeKey);
    else
        record.stack.first() = routeKey;
    emitEmptyChanged();
}

bool NavigationHistory::canGoBack(QStackedWidget *stack) const
{
    const auto found = m_histories.constFind(stack);
    return stack != nullptr && found != m_histories.constEnd() && found->stack.size() > 1;
}

QString NavigationHistory::previousRouteKey(QStackedWidget *stack) const
{
    if (!canGoBack(stack))
        return {};
    // value() returns a temporary; binding its member to a const reference keeps that temporary
    // alive to the end of the method.
    const QList<QString> &list = m_histories.value(stack).stack;
    return list.at(list.size() - 2);
}

QString NavigationHistory::topRouteKey(QStackedWidget *stack) const
{
    const auto found = m_histories.constFind(stack);
    if (stack == nullptr || found == m_histories.constEnd() || found->stack.isEmpty())
        return {};
    return found->stack.last();
}

void NavigationHistory::navigateToTop(QStackedWidget *stack, const StackHistory &history)
{
    if (history.stack.isEmpty())
        return;
    const QString &top = history.stack.last();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        // The routeKey property wins over the object name, and a key that matches no page leaves
        // the current page as it is.
        QString key = page->property("routeKey").toString();
        if (key.isEmpty())
            key = page->objectName();
        if (key == top) {
            stack->setCurrentWidget(page);
            return;
        }
    }
}

void NavigationHistory::emitEmptyChanged()
{
    for (const StackHistory &record : std::as_const(m_histories)) {
        if (record.stack.size() > 1) {
            Q_EMIT emptyChanged(false);
            return;
        }
    }
    Q_EMIT emptyChanged(true);
}

} // namespace LumoraQt
