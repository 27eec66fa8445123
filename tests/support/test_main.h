#pragma once

// The test programs of one layer share one executable, so the build links one program a layer
// instead of one a file. Each test file registers its class with TMSL_TEST_MAIN (or the GUILESS
// and APPLESS forms, which make the application object QTest's own macros would make); CTest
// passes the class to run as the first argument.

#include <QTest>

namespace tmsl::test {

enum class TestApplication { None, Core, Widgets };
using TestRunner = int (*)(int argc, char **argv);

// Called by the macros below while the program starts; the name must be unique in the program.
bool registerTestClass(const char *name, TestApplication application, TestRunner run);

} // namespace tmsl::test

#define TMSL_TEST_MAIN_WITH(TestObject, Application)                                                 \
    namespace {                                                                                       \
    int tmslRun##TestObject(int argc, char **argv)                                                    \
    {                                                                                                 \
        TestObject test;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                    \
        return QTest::qExec(&test, argc, argv);                                                       \
    }                                                                                                 \
    const bool tmslRegistered##TestObject =                                                           \
        tmsl::test::registerTestClass(#TestObject, Application, &tmslRun##TestObject);                \
    }

#define TMSL_TEST_MAIN(TestObject) TMSL_TEST_MAIN_WITH(TestObject, tmsl::test::TestApplication::Widgets)
#define TMSL_TEST_GUILESS_MAIN(TestObject) TMSL_TEST_MAIN_WITH(TestObject, tmsl::test::TestApplication::Core)
#define TMSL_TEST_APPLESS_MAIN(TestObject) TMSL_TEST_MAIN_WITH(TestObject, tmsl::test::TestApplication::None)
