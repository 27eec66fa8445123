#include "player/player_startup.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char **argv)
{
    // A check shows nothing, so it must not need a display: on a server or in CI there is none.
    // A screenshot grabs the window itself, so where there is no display it runs offscreen rather
    // than stopping in the platform plugin. A platform the caller names still wins.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    for (int i = 1; i < argc; ++i) {
        const bool check = std::strcmp(argv[i], "--check") == 0;
        const bool screenshot = std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc && argv[i + 1][0] != '\0';
        if ((check || (noDisplay && screenshot)) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // A check runs no event loop, yet its build posts thousands of events: the GLib dispatcher
        // signals its wake-up descriptor for each of them, a system call every time, where Qt's
        // own signals once until the loop runs.
        if (check && qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
            qputenv("QT_NO_GLIB", "1");
    }
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tmsl::runPlayer(QApplication::arguments(), out, err, tmsl::CheckEnd::EndProcess);
}
