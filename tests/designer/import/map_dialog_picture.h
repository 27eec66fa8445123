// Pictures of the point map dialogs, written beside the test program to be looked at.
#pragma once

#include "kit/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>

namespace tmsl::test {

// The window with the dialog over it, once the dialog's opening fade has ended.
inline QImage settledPicture(QDialog *dialog, QWidget *window)
{
    QElapsedTimer clock;
    clock.start();
    while (dialog->graphicsEffect() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return window->grab().toImage();
}

// "<name>-light.png" or "<name>-dark.png" in the test program's folder.
inline QString picturePath(const QString &name, LumoraQt::Theme theme)
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("%1-%2.png").arg(name, theme == LumoraQt::Theme::Dark ? QStringLiteral("dark")
                                                                                       : QStringLiteral("light")));
}

} // namespace tmsl::test
