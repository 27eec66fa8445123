// The program the CAN capture process tests start: it records into a folder and quits while every
// batch it handed over is still queued for the writer.
//
//   can_capture_child <folder> <batches> <frames per batch> <rows per file>
//
// The writer is held until the quit begins, so nothing can be written before it. Writes
// "pending <n>" to standard error when the quit begins and "exited" after the event loop ended.

#include "tests/widgets/support/can_capture_support.h"
#include "widgets/can_recorder.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5)
        return 2;
    const int batches = arguments.at(2).toInt();
    const int framesPerBatch = arguments.at(3).toInt();

    tmsl::CanRecorder recorder;
    QSemaphore gate;
    // Connected before the recorder's own quit steps, so it runs first: the writer is let go
    // with every batch still in its queue.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] {
        std::fprintf(stderr, "pending %llu\n", static_cast<unsigned long long>(recorder.pendingFrames()->load()));
        gate.release();
    });
    recorder.start(arguments.at(1), arguments.at(4).toInt());
    QMetaObject::invokeMethod(recorder.writer(), [&gate] { gate.acquire(); }, Qt::QueuedConnection);

    tmsl::DataSource source;
    source.linkId = QStringLiteral("can1");
    for (int batch = 0; batch < batches; ++batch)
        recorder.append(tmsl::test::numberedCaptureFrames(quint64(batch) * quint64(framesPerBatch) + 1, framesPerBatch),
                        false, source, QStringLiteral("CAN0"), nullptr);
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    const int code = application.exec();
    std::fprintf(stderr, "exited\n");
    return code;
}
