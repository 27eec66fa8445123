#include "player/player_startup.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char **argv)
{
    // A check shows nothing, so it must not need a display: on a server or in CI there is none.
    // A platform the caller names still wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tmsl::runPlayer(QApplication::arguments(), out, err);
}
