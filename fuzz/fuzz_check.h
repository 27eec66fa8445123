#pragma once

#include <QCoreApplication>

// Stops the fuzzer on a broken invariant, so the input is kept as a finding.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Targets whose objects need an event loop's application object make it once, on the first input.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}
