#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tmsl::test {

namespace {

struct Registered {
    TestApplication application;
    TestRunner run;
};

std::map<std::string, Registered> &registry()
{
    static std::map<std::string, Registered> classes;
    return classes;
}

} // namespace

bool registerTestClass(const char *name, TestApplication application, TestRunner run)
{
    return registry().emplace(name, Registered{application, run}).second;
}

} // namespace tmsl::test

int main(int argc, char **argv)
{
    using tmsl::test::TestApplication;
    const auto &classes = tmsl::test::registry();
    const auto found = argc > 1 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        std::fprintf(stderr, "usage: %s <test class> [QTest options]\nclasses:\n", argv[0]);
        for (const auto &[name, registered] : classes)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // Settings, recent files and the test locations of QStandardPaths all live under the home
    // folder: under one shared home, two runs of a test at once (two build trees, repeats run in
    // parallel) would clear and overwrite each other's. Each test program gets a home of its own;
    // one started by a test (itself, a peer, a script around it) keeps the folders it is given.
    std::optional<QTemporaryDir> home;
    if (!qEnvironmentVariableIsSet("TMSL_TEST_HOME")) {
        home.emplace(QDir::tempPath() + QStringLiteral("/tmsl-test-home-XXXXXX"));
        if (!home->isValid()) {
            std::fprintf(stderr, "%s: cannot make a home folder: %s\n", argv[0], qPrintable(home->errorString()));
            return 2;
        }
        const QDir folder(home->path());
        qputenv("TMSL_TEST_HOME", QFile::encodeName(folder.path()));
        qputenv("HOME", QFile::encodeName(folder.path()));
        for (const auto &[variable, relative] :
             {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
              std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_STATE_HOME", ".local/state"}})
            qputenv(variable, QFile::encodeName(folder.filePath(QString::fromLatin1(relative))));
    }
    // QTest sees the program name and its own options only.
    argv[1] = argv[0];
    ++argv;
    --argc;
    switch (found->second.application) {
    case TestApplication::None:
        return found->second.run(argc, argv);
    case TestApplication::Core: {
        QCoreApplication application(argc, argv);
        return found->second.run(argc, argv);
    }
    case TestApplication::Widgets: {
        QApplication application(argc, argv);
        application.setAttribute(Qt::AA_Use96Dpi, true);
        return found->second.run(argc, argv);
    }
    }
    return 2;
}
