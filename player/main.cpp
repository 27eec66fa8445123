#include "player/player_startup.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tmsl::runPlayer(QApplication::arguments(), out, err);
}
