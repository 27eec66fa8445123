/*
 * Checks UpdateRelease, the functions that turn a release's JSON into a ReleaseInfo and judge its
 * parts. The helpers at the top build documents and asset entries in memory, so no case needs a
 * network or a window. The parse cases hand a built document to UpdateRelease::parse and inspect
 * the filled release or the error text. The remaining cases call the version, notes, checksum and
 * address functions directly with rows of input and expected answer. The cases share constants
 * only, so they can run in whatever order or alone.
 */
#include "designer/update/release_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "tests/support/test_main.h"

using namespace tmsl;

namespace {

// Passed to parse() as the wanted ending; packageSuffixIsTheLinuxDeb() compares packageSuffix()
// with the same literal, so both must change together.
const QString kSuffix = QStringLiteral("-linux-x64.deb");
// 64 hex digits in lower case, the form in which checksumFor() is expected to return a digest.
const QByteArray kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// One entry of the release's asset list. A null url or a negative size leaves its key out
// altogether, which is how the cases describe an asset without an address or without a size; a
// size of 0 would still be written.
QJsonObject asset(const QString &name, const QString &url, qint64 size = -1)
{
    QJsonObject object{{QStringLiteral("name"), name}};
    if (!url.isNull())
        object.insert(QStringLiteral("browser_download_url"), url);
    if (size >= 0)
        object.insert(QStringLiteral("size"), size);
    return object;
}

// A release document with fixed notes and page address, so that cases vary just the tag and the
// assets. A null tag omits "tag_name" instead of writing an empty one.
QByteArray releaseDocument(const QString &tag, const QJsonArray &assets = {})
{
    QJsonObject root{{QStringLiteral("body"), QStringLiteral("notes")},
                     {QStringLiteral("html_url"), QStringLiteral("https://example.org/r")},
                     {QStringLiteral("assets"), assets}};
    if (!tag.isNull())
        root.insert(QStringLiteral("tag_name"), tag);
    return QJsonDocument(root).toJson();
}

// A release with nothing but its version set, because the isNewer() rows vary only that.
ReleaseInfo releaseOf(const QString &version)
{
    ReleaseInfo release;
    release.version = QVersionNumber::fromString(version);
    return release;
}

} // namespace

// Qt Test runs the private slots as cases; a slot whose name ends in _data fills the table that
// the slot without the ending then runs through, row by row, with QFETCH.
class TestReleaseInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void packageSuffixIsTheLinuxDeb()
    {
        QCOMPARE(UpdateRelease::packageSuffix(), QStringLiteral("-linux-x64.deb"));
    }

    void parseReadsTheReleaseWithPackageAndChecksum()
    {
        // The checksum is listed ahead of its package, so parse() has to pair the two by name and
        // not by their order. The file names also carry another version than the tag, which shows
        // that the version comes from the tag.
        const QJsonArray assets{asset(QStringLiteral("tamsel-0.11.0-linux-x64.deb.sha256"), QStringLiteral("https://h/c"), 99),
                                asset(QStringLiteral("tamsel-0.11.0-linux-x64.deb"), QStringLiteral("https://h/p"), 1234)};
        ReleaseInfo release;
        QString error;
        QVERIFY(UpdateRelease::parse(releaseDocument(QStringLiteral("V2.0"), assets), kSuffix, release, &error));
        // The tag is kept as written, capital V included, while the version drops the letter:
        // "V2.0" gives 2.0.
        QCOMPARE(release.tag, QStringLiteral("V2.0"));
        QCOMPARE(release.version, QVersionNumber(2, 0));
        QCOMPARE(release.notes, QStringLiteral("notes"));
        QCOMPARE(release.pageUrl, QUrl(QStringLiteral("https://example.org/r")));
        QCOMPARE(release.packageName, QStringLiteral("tamsel-0.11.0-linux-x64.deb"));
        QCOMPARE(release.packageUrl, QUrl(QStringLiteral("https://h/p")));
        QCOMPARE(release.packageSize, 1234);
        QCOMPARE(release.checksumName, QStringLiteral("tamsel-0.11.0-linux-x64.deb.sha256"));
        QCOMPARE(release.checksumUrl, QUrl(QStringLiteral("https://h/c")));
        QCOMPARE(release.checksumSize, 99);
    }

    // QVersionNumber::fromString() alone stops at the first character it can't use, reading
    // "1.2.3-beta" as 1.2.3, so these rows need parse() to insist on the whole tag. One leading
    // letter is accepted, two are not, and the overflow row has a part too large for a 32-bit int.
    void parseRefusesTagsThatAreNotWholeNumbers_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::newRow("two letters") << QStringLiteral("vv1.0");
        QTest::newRow("suffix") << QStringLiteral("1.2.3-beta");
        QTest::newRow("trailing dot") << QStringLiteral("1.2.");
        QTest::newRow("letter only") << QStringLiteral("v");
        QTest::newRow("missing") << QString();
        QTest::newRow("overflow") << QStringLiteral("1.99999999999");
        QTest::newRow("sign") << QStringLiteral("+1.0");
    }

    void parseRefusesTagsThatAreNotWholeNumbers()
    {
        QFETCH(QString, tag);
        ReleaseInfo release;
        // A marker that must survive: a refused document may not leave the caller's release half
        // overwritten.
        release.tag = QStringLiteral("untouched");
        QString error;
        QVERIFY(!UpdateRelease::parse(releaseDocument(tag), kSuffix, release, &error));
        // For the missing tag the argument is a null string, so the expected message simply ends
        // after the colon and space.
        QCOMPARE(error, QStringLiteral("无法识别的版本号: %1").arg(tag));
        QCOMPARE(release.tag, QStringLiteral("untouched"));
    }

    void parseRefusesWhatIsNotAJsonObject_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Well-formed JSON with a good tag inside, refused because the top level is an array.
        QTest::newRow("array") << QByteArray("[{\"tag_name\":\"1.0\"}]");
        QTest::newRow("broken") << QByteArray("{\"tag_name\":");
        QTest::newRow("empty") << QByteArray();
    }

    void parseRefusesWhatIsNotAJsonObject()
    {
        QFETCH(QByteArray, data);
        ReleaseInfo release;
        QString error;
        QVERIFY(!UpdateRelease::parse(data, kSuffix, release, &error));
        QVERIFY2(error.startsWith(QStringLiteral("发布信息不是有效的 JSON: ")), qPrintable(error));
        // Some reason must follow the prefix, but its wording is left open.
        QVERIFY(error.size() > QStringLiteral("发布信息不是有效的 JSON: ").size());
    }

    // The first asset has the right ending but no address, so the choice falls on "b", and "c"
    // comes too late. Leaving out the error pointer also exercises parse() without one.
    void parseTakesTheFirstPackageWithAnAddress()
    {
        const QJsonArray assets{asset(QStringLiteral("a-linux-x64.deb"), QString()),
                                asset(QStringLiteral("b-linux-x64.deb"), QStringLiteral("https://h/b")),
                                asset(QStringLiteral("c-linux-x64.deb"), QStringLiteral("https://h/c")),
                                asset(QStringLiteral("B-linux-x64.deb.sha256"), QStringLiteral("https://h/B.sha256"))};
        ReleaseInfo release;
        QVERIFY(UpdateRelease::parse(releaseDocument(QStringLiteral("1.0"), assets), kSuffix, release));
        QCOMPARE(release.packageName, QStringLiteral("b-linux-x64.deb"));
        // The asset has no "size" key, which is reported as 0 and not as a failure.
        QCOMPARE(release.packageSize, 0);
        // The checksum file's name must match in case too.
        QVERIFY(release.checksumName.isEmpty());
        QVERIFY(!release.checksumUrl.isValid());
    }

    // The first four names do end in the wanted suffix and are turned down for their path parts,
    // leading dot or backslash. The last two are plain file names that miss the suffix, by
    // architecture or by letter case.
    void parseFindsNoPackageUnlessItsNameIsAPlainFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../../x-linux-x64.deb");
        QTest::newRow("hidden") << QStringLiteral(".x-linux-x64.deb");
        QTest::newRow("folder") << QStringLiteral("a/b-linux-x64.deb");
        QTest::newRow("backslash") << QStringLiteral("a\\b-linux-x64.deb");
        QTest::newRow("no suffix") << QStringLiteral("x-linux-arm64.deb");
        QTest::newRow("suffix in other case") << QStringLiteral("x-LINUX-x64.deb");
    }

    void parseFindsNoPackageUnlessItsNameIsAPlainFileName()
    {
        QFETCH(QString, name);
        const QJsonArray assets{asset(name, QStringLiteral("https://h/p")),
                                asset(name + QStringLiteral(".sha256"), QStringLiteral("https://h/c"))};
        ReleaseInfo release;
        // A release without a usable package still parses; the caller sees the lack of one from
        // the empty name and the invalid address.
        QVERIFY(UpdateRelease::parse(releaseDocument(QStringLiteral("1.0"), assets), kSuffix, release));
        QVERIFY(release.packageName.isEmpty());
        QVERIFY(!release.packageUrl.isValid());
        // A checksum with the matching name was offered, yet it must not be taken without its
        // package.
        QVERIFY(release.checksumName.isEmpty());
    }

    void isNewerComparesNumbers_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<bool>("newer");
        QTest::newRow("0.10.10") << QStringLiteral("0.10.10") << true;
        QTest::newRow("same") << QStringLiteral("0.10.6") << false;
        QTest::newRow("longer with zero") << QStringLiteral("0.10.6.0") << true;
        QTest::newRow("shorter") << QStringLiteral("0.10") << false;
        QTest::newRow("older") << QStringLiteral("0.9.99") << false;
        QTest::newRow("major") << QStringLiteral("1") << true;
    }

    void isNewerComparesNumbers()
    {
        QFETCH(QString, release);
        QFETCH(bool, newer);
        QCOMPARE(UpdateRelease::isNewer(releaseOf(release), QStringLiteral("0.10.6")), newer);
    }

    // The heading line may have spaces around it and a carriage return, and the text on either
    // side comes back trimmed. With the heading first, the Chinese part is empty and doesn't fall
    // back to the English one. Without a heading in this exact case, both languages get the whole
    // text, untrimmed.
    void notesForSplitsAtTheEnglishHeading_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("heading first") << QStringLiteral("## English\nFixed.\n") << QString() << QStringLiteral("Fixed.");
        QTest::newRow("both") << QStringLiteral("修复。\n\n  ## English  \r\nFixed.\n") << QStringLiteral("修复。")
                              << QStringLiteral("Fixed.");
        QTest::newRow("no heading") << QStringLiteral("  \n修复。\n") << QStringLiteral("  \n修复。\n")
                                    << QStringLiteral("  \n修复。\n");
        QTest::newRow("heading in other case") << QStringLiteral("a\n## english\nb") << QStringLiteral("a\n## english\nb")
                                               << QStringLiteral("a\n## english\nb");
    }

    void notesForSplitsAtTheEnglishHeading()
    {
        QFETCH(QString, notes);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QCOMPARE(UpdateRelease::notesFor(notes, false), chinese);
        QCOMPARE(UpdateRelease::notesFor(notes, true), english);
    }

    // The rows follow the sha256sum format: digest, then two spaces or a space and an asterisk,
    // then the file name. Digests come back in lower case, lines that don't fit are passed over,
    // and an empty result means not found.
    void checksumForFindsTheExactName_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("digest");
        const QByteArray upper = kDigest.toUpper();
        QTest::newRow("upper case") << upper + "  p-linux-x64.deb\n" << kDigest;
        QTest::newRow("binary mode") << kDigest + " *p-linux-x64.deb\n" << kDigest;
        QTest::newRow("carriage return") << "junk\r\n" + kDigest + "  p-linux-x64.deb\r\n" << kDigest;
        // Both lines are well formed and name the same file, so only their order decides; the last
        // one also lacks a line end.
        QTest::newRow("first wins") << kDigest + "  p-linux-x64.deb\n" + QByteArray(64, 'f') + "  p-linux-x64.deb" << kDigest;
        QTest::newRow("other case") << kDigest + "  P-linux-x64.deb\n" << QByteArray();
        QTest::newRow("other file") << kDigest + "  q-linux-x64.deb\n" << QByteArray();
        // One digit short of the 64 a SHA-256 digest has, so the line doesn't count even though
        // the name matches.
        QTest::newRow("short digest") << kDigest.first(63) + "  p-linux-x64.deb\n" << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void checksumForFindsTheExactName()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, digest);
        QCOMPARE(UpdateRelease::checksumFor(data, QStringLiteral("p-linux-x64.deb")), digest);
    }

    void onlyHttpsOrLoopbackHttpIsAllowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://update.test/x.deb") << true;
        QTest::newRow("http remote") << QStringLiteral("http://update.test/x.deb") << false;
        QTest::newRow("http loopback") << QStringLiteral("http://127.0.0.1:8080/x") << true;
        QTest::newRow("http loopback net") << QStringLiteral("http://127.1.2.3/x") << true;
        QTest::newRow("http ipv6 loopback") << QStringLiteral("http://[::1]/x") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://localhost/x") << true;
        // The host is an ordinary domain name that merely begins like a loopback address, so
        // comparing the start of the text would wrongly accept it.
        QTest::newRow("http lookalike") << QStringLiteral("http://127.0.0.1.update.test/x") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x") << false;
        QTest::newRow("qrc") << QStringLiteral("qrc:/x") << false;
        QTest::newRow("data") << QStringLiteral("data:,x") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://update.test/x") << false;
    }

    void onlyHttpsOrLoopbackHttpIsAllowed()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateRelease::isAllowedUrl(QUrl(url, QUrl::TolerantMode)), allowed);
    }
};

TMSL_TEST_GUILESS_MAIN(TestReleaseInfo)
#include "tst_release_info.moc"
