#include "tests/support/test_main.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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
