#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tmsl::test {

// A TCP port on 127.0.0.1 that was free a moment ago (the peer started on it may still race).
quint16 freeTcpPort();

// Folder of the test's own fixtures (tests/<layer>/), as passed by CTest.
QString testDataDir();
// The same, and for a run by hand the folder of the given source file (pass __FILE__).
QString testDataDir(const char *sourceFile);
// The seed corpus of a fuzz target (fuzz/corpus/<target>), found upwards from the test's data
// folder; empty when there is none.
QString fuzzCorpusDir(const char *sourceFile, const QString &target);
// The seeds of that corpus by file name, in name order; empty when it is missing or unreadable.
QList<std::pair<QString, QByteArray>> fuzzCorpus(const char *sourceFile, const QString &target);

} // namespace tmsl::test
