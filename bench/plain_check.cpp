// The floor of the player's "--check" as a whole program: a QApplication on the offscreen platform
// that reads the project file, parses it and makes its widgets as plain Qt classes under one widget
// that is never shown, then prints "ok: <appName>".
#include "plain_widgets.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2)
        return 1;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    auto canvas = std::make_unique<QWidget>();
    const QJsonArray widgets = document.value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &widget : widgets)
        bench::plainWidget(widget.toObject(), canvas.get());
    QTextStream(stdout) << "ok: " << document.value(QLatin1String("appName")).toString() << '\n';
    return widgets.isEmpty() ? 1 : 0;
}
