// The program the command-line update tests start: the studio's "update" option without the
// studio. It applies the tests' seams and runs the headless update.
//
//   update_headless_child [install root]
//
// The release address, cache folder and PATH come from the environment; without an install root
// the program runs as a studio started from its build folder.

#include "designer/update/update_controller.h"
#include "designer/update/update_installer.h"

#include <QCoreApplication>
#include <QNetworkProxy>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        tmsl::UpdateInstaller::overrideInstallRoot(arguments.at(1));
    return tmsl::UpdateController::runHeadless();
}
