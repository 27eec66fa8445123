// The floors of the player's "--check" and of its first frame as whole programs: a QApplication on
// the offscreen platform that reads the project file (the last argument), parses it and makes its
// widgets as plain Qt classes under one widget, then prints "ok: <appName>". With "--show" that
// widget is shown as a window of the canvas' size and the program prints "first frame" and ends
// once it has been painted; otherwise it is never shown.
#include "plain_widgets.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

// Ends the event loop once the watched widget has painted, as the player's first frame does.
class FirstFrameExit : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    QTextStream(stdout) << "first frame\n";
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2)
        return 1;
    bool show = false;
    for (int i = 1; i < argc - 1; ++i)
        show = show || std::strcmp(argv[i], "--show") == 0;
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    auto canvas = std::make_unique<QWidget>();
    const QJsonArray widgets = document.value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &widget : widgets)
        bench::plainWidget(widget.toObject(), canvas.get());
    QTextStream(stdout) << "ok: " << document.value(QLatin1String("appName")).toString() << '\n';
    if (widgets.isEmpty())
        return 1;
    if (!show)
        return 0;
    const QJsonObject size = document.value(QLatin1String("canvas")).toObject();
    canvas->resize(size.value(QLatin1String("width")).toInt(800), size.value(QLatin1String("height")).toInt(600));
    FirstFrameExit firstFrame;
    canvas->installEventFilter(&firstFrame);
    canvas->show();
    return QApplication::exec();
}
