// The floor of a program's start for the start-up benchmarks: a QApplication on the offscreen
// platform, made and gone, with nothing of the project linked.
#include <QApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return 0;
}
