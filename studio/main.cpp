/*
 * Picks the platform before constructing QApplication, then hands the arguments and both standard
 * streams to runStudio.
 */
#include "studio/studio_startup.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    tmsl::chooseStudioPlatform(argc, argv);
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tmsl::runStudio(QApplication::arguments(), out, err);
}
