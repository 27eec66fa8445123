#pragma once

// Windows shown for the tests of the frameless window helper and the title bar.

#include <QRect>
#include <QTest>
#include <QWidget>

namespace LumoraQt::test {

// Shown at a known place, never drawn on a screen; a window never exposed fails the running test.
inline void showWindowAt(QWidget &window, const QRect &geometry = QRect(100, 100, 800, 600))
{
    window.setGeometry(geometry);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace LumoraQt::test
