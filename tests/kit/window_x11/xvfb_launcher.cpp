// Runs one test program against a private Xvfb server: the server chooses a free display and
// reports it on a pipe, so parallel test runs never collide on a display number.
//   xvfb_launcher <program> [arguments…]
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdio>

namespace {

int fail(const char *text)
{
    std::fprintf(stderr, "xvfb_launcher: %s\n", text);
    return 1;
}

// Reads the display number Xvfb writes once it accepts clients; -1 when it never does.
int waitForDisplay(QProcess &server)
{
    QByteArray output;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        output += server.readAllStandardOutput();
        const int end = output.indexOf('\n');
        if (end >= 0) {
            bool ok = false;
            const int display = output.left(end).trimmed().toInt(&ok);
            return ok ? display : -1;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return fail("usage: xvfb_launcher <program> [arguments...]");

    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return fail("Xvfb is not installed; run tools/setup, which installs the Debian package xvfb");

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    if (!server.waitForStarted(10000))
        return fail("Xvfb did not start; run tools/setup, which installs the Debian package xvfb");
    const int display = waitForDisplay(server);
    if (display < 0) {
        server.kill();
        server.waitForFinished(5000);
        return fail("Xvfb started but never reported a display");
    }

    QProcess test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    test.start(arguments.first(), arguments.mid(1));
    int code = 1;
    if (!test.waitForStarted(10000)) {
        std::fprintf(stderr, "xvfb_launcher: cannot start %s\n", qPrintable(arguments.first()));
    } else if (!test.waitForFinished(240000)) {
        std::fprintf(stderr, "xvfb_launcher: %s did not finish in 240 s\n", qPrintable(arguments.first()));
        test.kill();
        test.waitForFinished(5000);
    } else if (test.exitStatus() == QProcess::NormalExit) {
        code = test.exitCode();
    }

    // Our own server, ended by its own process, never by display number.
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
    return code;
}
