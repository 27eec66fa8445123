#pragma once

// Turns a project into a standalone application: one "<app>.tar.gz" archive holding the folder
// "<app>/" with the runtime player under the application's name, its runtime files, CAN drivers
// where present, the application icon, "assets/", "project.qdsn", "appearance.json" and
// "start.sh". Nothing else is left in the chosen folder.

#include "core/document/project.h"

#include "kit/theme.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

class ExportService {
public:
    ExportService() = delete;

    // The look the exported application starts with.
    struct Appearance {
        LumoraQt::Theme themeMode = LumoraQt::Theme::Auto;
        QColor themeColor;
        QString language; // "Auto", "zh_CN" or "en_US"
    };

    // Exports synchronously on the calling thread (the main window runs it on a worker, so it uses
    // no QPixmap or QIcon). Returns the archive path, or an empty text with one translated sentence
    // in error. Before anything is written it checks the player, the project (as the player would
    // load it), the icon, every asset and the target: an existing archive fails with
    // "目标已存在: %1" unless overwrite is set, and is then replaced only once the new one is
    // complete. After any later failure the staging folder "<archive>.partial" is gone and the
    // previous archive, if any, is back in place. Without an appearance, currentAppearance() is
    // read, which is only safe on the GUI thread.
    static QString exportApplication(const Project &project, const QString &folder, QString *error = nullptr,
                                     bool overwrite = false, std::optional<Appearance> appearance = std::nullopt);

    // folder/<safeName(appName)>.tar.gz
    static QString targetPath(const Project &project, const QString &folder);
    // Trimmed; \ / : * ? " < > | and control characters become "_"; trailing dots are dropped;
    // nothing left gives "Tamsel App".
    static QString safeName(const QString &text);
    // The runtime player beside this program, else in the build tree; absolute and cleaned, or
    // empty when there is none.
    static QString runtimePath();
    // The kit's current theme mode, accent colour and language setting. GUI thread only.
    static Appearance currentAppearance();
    // The resolved paths of the project's assets and icon that are absolute or lie outside
    // Project::assetBaseDir, each once, in walk order (icon first), so the user can be asked before
    // files from elsewhere leave the machine.
    static QStringList outsideAssets(const Project &project);
};

} // namespace tmsl
