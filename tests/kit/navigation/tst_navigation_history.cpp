/*
 * Checks the list of visited route keys kept for each QStackedWidget: what push, pop, remove and
 * clear leave in it, which page is then shown, and how often emptyChanged fires. The signal's
 * argument is true when there is nothing to go back to, which includes a list with a single entry,
 * since the first entry serves as home. pop() and remove() also switch the stack to the page of
 * the last remaining key. Most tests create their signal spy after the setup pushes, so the counts
 * cover just the call under test.
 */
#include "kit/navigation/navigation_history.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace LumoraQt;

namespace {

// A stack with one page per key; "routeKey" names a page, else its object name does.
QStackedWidget *historyStack(const QStringList &keys, bool byObjectName = false)
{
    // Created without a parent, so the caller owns the stack; the pages belong to the stack once
    // addWidget() has taken them.
    auto *stack = new QStackedWidget;
    for (const QString &key : keys) {
        auto *page = new QLabel(key);
        if (byObjectName)
            page->setObjectName(key);
        else
            page->setProperty("routeKey", key);
        stack->addWidget(page);
    }
    return stack;
}

// The cast relies on historyStack(), which adds nothing but labels whose text is the key. An empty
// stack has no current widget and must not be passed.
QString currentPage(const QStackedWidget &stack)
{
    return static_cast<QLabel *>(stack.currentWidget())->text();
}

} // namespace

class TstNavigationHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pushKeepsNonAdjacentRepeats_data()
    {
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("signals");
        // A key equal to the last one is dropped, but the same key further back is kept. The
        // signal fires once per stored entry, not just when its value changes: "a b a" gives
        // three.
        QTest::newRow("a twice") << QStringList{"a", "a"} << QStringList{"a"} << 1;
        QTest::newRow("a b a") << QStringList{"a", "b", "a"} << QStringList{"a", "b", "a"} << 3;
        QTest::newRow("empty key") << QStringList{"a", ""} << QStringList{"a"} << 1;
    }
    void pushKeepsNonAdjacentRepeats()
    {
        QFETCH(QStringList, pushed);
        QFETCH(QStringList, stored);
        QFETCH(int, signals);
        // Declared before the history, so the history is destroyed first and the stack outlives
        // it.
        std::unique_ptr<QStackedWidget> stack(historyStack({"a", "b"}));
        NavigationHistory history;
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        for (const QString &key : pushed)
            history.push(stack.get(), key);
        QCOMPARE(history.history(stack.get()).stack, stored);
        QCOMPARE(empty.count(), signals);
        // A null stack is ignored without a signal.
        history.push(nullptr, QStringLiteral("a"));
        QCOMPARE(empty.count(), signals);
    }

    void defaultKeyIsTheHomeEntry()
    {
        std::unique_ptr<QStackedWidget> stack(historyStack({"home", "a"}));
        NavigationHistory history;
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        // On a stack with no history the default key becomes the first entry, and that lone entry
        // is reported as empty.
        history.setDefaultRouteKey(stack.get(), QStringLiteral("home"));
        QCOMPARE(history.history(stack.get()).stack, QStringList{"home"});
        QVERIFY(!history.canGoBack(stack.get()));
        QCOMPARE(empty.count(), 1);
        QCOMPARE(empty.at(0).at(0).toBool(), true);
        history.push(stack.get(), QStringLiteral("a"));
        // A new default replaces the first entry and leaves the rest: home, a becomes start, a.
        // The stack has no page called start, so the key is stored without needing one.
        history.setDefaultRouteKey(stack.get(), QStringLiteral("start"));
        QCOMPARE(history.history(stack.get()).stack, (QStringList{"start", "a"}));
        QCOMPARE(history.history(stack.get()).defaultRouteKey, QStringLiteral("start"));
    }

    void popGoesBackAndShowsThePage()
    {
        std::unique_ptr<QStackedWidget> stack(historyStack({"home", "a", "b"}));
        // Puts the stack on page b by hand, to match the last key pushed below.
        stack->setCurrentIndex(2);
        NavigationHistory history;
        for (const char *key : {"home", "a", "b"})
            history.push(stack.get(), QString::fromLatin1(key));
        QCOMPARE(history.previousRouteKey(stack.get()), QStringLiteral("a"));
        QCOMPARE(history.topRouteKey(stack.get()), QStringLiteral("b"));
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        // Drops b, leaving home and a, so page a is shown and false is emitted: one more step back
        // is possible.
        history.pop(stack.get());
        QCOMPARE(history.history(stack.get()).stack, (QStringList{"home", "a"}));
        QCOMPARE(currentPage(*stack), QStringLiteral("a"));
        QCOMPARE(empty.count(), 1);
        QCOMPARE(empty.at(0).at(0).toBool(), false);
        // Leaves home alone, so the signal now carries true.
        history.pop(stack.get());
        QCOMPARE(currentPage(*stack), QStringLiteral("home"));
        QCOMPARE(empty.last().at(0).toBool(), true);
        // One entry left: nothing to go back to, nothing emitted.
        history.pop(stack.get());
        // Still the two signals of the earlier pops; the third call changed nothing.
        QCOMPARE(empty.count(), 2);
        QVERIFY(history.previousRouteKey(stack.get()).isEmpty());
    }

    void removeDropsAndMerges_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("signals");
        // Dropping each a leaves home, b, b, and the neighbours that are now equal merge into one:
        // home, b.
        QTest::newRow("a from home a b a b") << QStringList{"home", "a", "b", "a", "b"} << "a" << QStringList{"home", "b"} << 1;
        // The first entry survives even when its own key is removed; just the later home goes,
        // leaving home, x.
        QTest::newRow("home from home x home") << QStringList{"home", "x", "home"} << "home" << QStringList{"home", "x"} << 1;
        // A single entry is never removed, and no signal is sent.
        QTest::newRow("one entry") << QStringList{"home"} << "home" << QStringList{"home"} << 0;
    }
    void removeDropsAndMerges()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, key);
        QFETCH(QStringList, after);
        QFETCH(int, signals);
        std::unique_ptr<QStackedWidget> stack(historyStack({"home", "a", "b", "x"}));
        NavigationHistory history;
        for (const QString &entry : before)
            history.push(stack.get(), entry);
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        history.remove(stack.get(), key);
        QCOMPARE(history.history(stack.get()).stack, after);
        QCOMPARE(empty.count(), signals);
        // After a real removal the stack has to show the page of the last key left. Where nothing
        // was removed, the page is not checked.
        if (signals > 0)
            QCOMPARE(currentPage(*stack), after.last());
    }

    void clearOnAnUnusedStackReportsEmpty()
    {
        std::unique_ptr<QStackedWidget> stack(historyStack({"a"}));
        NavigationHistory history;
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        // Clearing reports true even for a stack that never had a history, so a listener cannot
        // take silence for an answer. A null stack sends nothing.
        history.clear(stack.get());
        QCOMPARE(empty.count(), 1);
        QCOMPARE(empty.at(0).at(0).toBool(), true);
        history.clear(nullptr);
        QCOMPARE(empty.count(), 1);
    }

    void pagesWithoutRouteKeyAreFoundByObjectName()
    {
        // These pages carry no routeKey property, so the lookup has to fall back to the object
        // name.
        std::unique_ptr<QStackedWidget> stack(historyStack({"home", "a"}, true));
        NavigationHistory history;
        history.push(stack.get(), QStringLiteral("home"));
        history.push(stack.get(), QStringLiteral("a"));
        // Moves off home first; otherwise the page would match even if pop() had switched nothing.
        stack->setCurrentIndex(1);
        history.pop(stack.get());
        QCOMPARE(currentPage(*stack), QStringLiteral("home"));
    }

    void destroyedStackIsForgotten()
    {
        // Declared before the stack and outliving it, as the history has to notice the deletion by
        // itself.
        NavigationHistory history;
        auto *stack = historyStack({"a", "b"});
        history.push(stack, QStringLiteral("a"));
        history.push(stack, QStringLiteral("b"));
        QSignalSpy empty(&history, &NavigationHistory::emptyChanged);
        // Deleting the stack drops both entries in one go: one signal with true, not one per key.
        delete stack;
        QCOMPARE(empty.count(), 1);
        QCOMPARE(empty.at(0).at(0).toBool(), true);
        // Whatever address the next stack gets, it starts with no history.
        std::unique_ptr<QStackedWidget> next(historyStack({"a"}));
        // A history keyed by a stale pointer would show up here as two old entries, with b on top.
        QVERIFY(!history.canGoBack(next.get()));
        QVERIFY(history.topRouteKey(next.get()).isEmpty());
    }
};

TMSL_TEST_MAIN(TstNavigationHistory)
#include "tst_navigation_history.moc"
