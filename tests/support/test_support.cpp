#include "test_support.h"

#include <QTcpServer>

namespace tmsl::test {

quint16 freeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QString testDataDir()
{
    return qEnvironmentVariable("TMSL_TEST_DATA");
}

} // namespace tmsl::test
