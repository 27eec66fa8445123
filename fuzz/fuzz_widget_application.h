#pragma once
// Targets that build live HMI widgets: a QApplication on the offscreen platform and the widget
// library's factory, made once.
#include "widgets/widget_factory.h"

#include <QApplication>

inline void ensureWidgetApplication()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }
    tmsl::installHmiWidgetFactory();
}
