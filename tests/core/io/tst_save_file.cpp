/*
 * Checks that a save either replaces a file whole or leaves the old one as it was, and that a
 * failure is explained in words. The failures are provoked by a FileSizeLimit of 4096 bytes that
 * lasts for one block, and the directory is read after the block has ended. The same fault is
 * followed through writeSaveFile and through Project::save, and the wording is checked alone for
 * given error numbers.
 */
#include "core/document/project.h"
#include "core/io/save_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace tmsl;
using namespace tmsl::test;

class TstSaveFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(writeBytes(path, "old"));
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString error;
        // The caller opens the file and writeSaveFile does the rest, including the commit: the
        // path holds the new contents right after the call.
        QVERIFY2(writeSaveFile(file, "new contents", &error), qPrintable(error));
        QCOMPARE(fileBytes(path), QByteArray("new contents"));
    }

    // A write the file-size limit cuts short, either at once (larger than Qt's buffer) or only when
    // the buffer is flushed: the old file must survive both, and the reason must be in words.
    void failedWritesKeepThePreviousFile_data()
    {
        QTest::addColumn<int>("size");
        // Both sizes exceed the limit of 4096, but 6000 bytes still fit in Qt's write buffer of 16
        // KiB, so the write itself seems to succeed.
        QTest::newRow("cut when flushed") << 6000;
        QTest::newRow("cut at once") << 100000;
    }
    void failedWritesKeepThePreviousFile()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(writeBytes(path, "old"));
        QString error;
        // Starts as true so that only a save which reports failure can satisfy the check below.
        bool saved = true;
        {
            // The block also bounds the life of the QSaveFile, whose destructor discards an
            // uncommitted temporary file. The listing of the directory below relies on that.
            test::FileSizeLimit limit(4096);
            QSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            saved = writeSaveFile(file, QByteArray(size, 'x'), &error);
        }
        QVERIFY(!saved);
        QCOMPARE(error, QStringLiteral("文件超出系统允许的大小"));
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
    }

    void projectSaveSaysWhyItFailed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.qdsn"));
        QVERIFY(writeBytes(path, "{}"));
        // 20000 characters exceed 4096 bytes in any encoding of the saved text.
        Project project;
        // Large in a part that no check limits (the application name must fit a file name).
        project.logic.insert(QStringLiteral("id"), QString(20000, u'名'));
        QString error;
        bool saved = true;
        {
            test::FileSizeLimit limit(4096);
            saved = project.save(path, &error);
        }
        QVERIFY(!saved);
        QCOMPARE(error, QStringLiteral("保存失败: 文件超出系统允许的大小"));
        QCOMPARE(fileBytes(path), QByteArray("{}"));
    }

    void reasonsNameTheDisk_data()
    {
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << ENOSPC << QStringLiteral("磁盘空间已满");
        QTest::newRow("quota") << EDQUOT << QStringLiteral("磁盘配额已用完");
        QTest::newRow("size limit") << EFBIG << QStringLiteral("文件超出系统允许的大小");
        // Numbers without a wording of their own fall back to the system's text, which depends on
        // the locale and so is fetched here instead of written out.
        QTest::newRow("other") << EACCES << QString::fromLocal8Bit(std::strerror(EACCES));
    }
    void reasonsNameTheDisk()
    {
        QFETCH(int, errorNumber);
        QFETCH(QString, reason);
        QFile file;
        // The file was never opened and has no error of its own, so the reason can come only from
        // the number.
        QCOMPARE(saveFailureReason(file, errorNumber), reason);
    }
};

TMSL_TEST_GUILESS_MAIN(TstSaveFile)
#include "tst_save_file.moc"
