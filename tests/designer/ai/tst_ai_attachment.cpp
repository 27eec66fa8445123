/*
 * Checks how files and clipboard pictures turn into attachments, and how text is recovered from
 * PDF files. Inputs are built from known bytes in a temporary folder, so limits can be met to the
 * exact byte or UTF-16 unit. For PDFs the tests control PATH: a shell script named pdftotext plays
 * the external reader, and an empty folder means there is none. The hand-made PDFs contain the
 * text "Hello", so finding it in an attachment tells that the built-in reading of content streams
 * was used in place of the external reader.
 */
#include "designer/ai/ai_attachment.h"
#include "designer/ai/pdf_text.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <csignal>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The zlib stream of data, as a Flate content stream holds it.
QByteArray flate(const QByteArray &data)
{
    // qCompress() puts the uncompressed length in four bytes before the zlib data. A Flate stream
    // has no such prefix, so it is cut off.
    return qCompress(data, 9).sliced(4);
}

// A few bytes of PDF around the given stream bodies; enough for a reader of content streams.
QByteArray pdfOf(const QList<QByteArray> &bodies)
{
    // There is no cross-reference table, trailer or page tree, so this suits a scan for stream
    // keywords, not a full PDF reader. The dictionary names FlateDecode for every body, even for
    // those that a test passes uncompressed.
    QByteArray pdf = "%PDF-1.4\n";
    int object = 1;
    for (const QByteArray &body : bodies) {
        pdf += QByteArray::number(object++) + " 0 obj\n<< /Length " + QByteArray::number(body.size())
               + " /Filter /FlateDecode >>\nstream\r\n" + body + "\r\nendstream\nendobj\n";
    }
    return pdf + "%%EOF\n";
}

// Finds the format from the bytes themselves. Bytes that are no picture give a null image, whose
// size is 0 x 0, so the size checks fail on them as well.
QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// PATH holds only the given folder while the scope lives, so "pdftotext" is whatever it holds.
class PathScope {
public:
    // The old value is saved in the initialiser, before the body overwrites it. PATH belongs to
    // the whole process: it decides what a lookup of the program finds and is passed on to the
    // processes started.
    explicit PathScope(const QString &folder) : m_saved(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
    ~PathScope() { qputenv("PATH", m_saved); }
    PathScope(const PathScope &) = delete;
    PathScope &operator=(const PathScope &) = delete;

private:
    QByteArray m_saved;
};

// Writes a shell script its owner may run. Without the execute permission a search of PATH would
// pass it over.
bool writeScript(const QString &path, const QByteArray &body)
{
    if (!writeBytes(path, "#!/bin/sh\n" + body))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Asks the Linux /proc folder whether a process has ended. A missing stat file means it is gone;
// state Z, a zombie, counts as gone too.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie waits only for its new parent to reap it; it runs no more.
    const QByteArray fields = stat.readAll();
    // The program name stands in parentheses and may itself contain one, so the last is searched
    // for. In "4242 (sleep) Z 1" it is at 11, and the state letter two further on at 13.
    const qsizetype close = fields.lastIndexOf(')');
    return close > 0 && fields.mid(close + 2, 1) == "Z";
}

} // namespace

// All tests share one temporary folder and leave most of their files in it, so a test that needs
// certain content writes its file anew.
class TstAiAttachment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void filesUpToTwentyMebibytesAreAccepted()
    {
        const QString path = m_dir.filePath(QStringLiteral("big.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Exactly 20 x 1024 x 1024 bytes, the largest size accepted. Growing the file this way
        // fills it with zero bytes, which are read as text because of the suffix.
        QVERIFY(file.resize(20971520));
        file.close();
        AiAttachment attachment;
        QString error;
        QVERIFY2(AiAttachment::fromFile(path, &attachment, &error), qPrintable(error));
        QCOMPARE(attachment.kind, AiAttachment::Kind::Text);
        // The size limit is on the file; the text kept from it is cut to 60000 units.
        QCOMPARE(attachment.text.size(), 60000);

        // One byte more is refused. The message gives the file name without its folder, and the
        // attachment passed in keeps its earlier content.
        QVERIFY(QFile::resize(path, 20971521));
        const AiAttachment before = attachment;
        QVERIFY(!AiAttachment::fromFile(path, &attachment, &error));
        QCOMPARE(error, QStringLiteral("文件不能超过 20 MB：big.log"));
        QCOMPARE(attachment, before);
        QVERIFY(QFile::remove(path));
    }

    void missingFilesAndFoldersAreNamedByTheirPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nothing/here.txt"));
        // The path is quoted as it was passed, without resolving the "..".
        QTest::newRow("relative") << QStringLiteral("no_such_dir/../x.png");
        QTest::newRow("empty") << QString();
    }
    void missingFilesAndFoldersAreNamedByTheirPath()
    {
        QFETCH(QString, path);
        QString error;
        // The target may be null here, and in the second call the error text too: a failure is
        // then told by the return value alone.
        QVERIFY(!AiAttachment::fromFile(path, nullptr, &error));
        QCOMPARE(error, QStringLiteral("文件不存在：") + path);
        QVERIFY(!AiAttachment::fromFile(path, nullptr, nullptr));
    }

    void unreadableFilesAreRefused()
    {
        // File permissions do not hold root back, so the file would open and the test could not
        // see the refusal.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = m_dir.filePath(QStringLiteral("locked.txt"));
        QVERIFY(writeBytes(path, "secret"));
        // The owner may write but not read. The file does exist, so the message is the one for
        // opening and not the one for a missing file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QString error;
        QVERIFY(!AiAttachment::fromFile(path, nullptr, &error));
        QCOMPARE(error, QStringLiteral("无法打开文件：locked.txt"));
    }

    // The kind column is set to 0 in the rows with an error and is not looked at there.
    void theSuffixDecidesTheKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("error");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(&buffer, "PNG"));
        const int picture = int(AiAttachment::Kind::Image);
        const int text = int(AiAttachment::Kind::Text);
        // Suffixes are matched without regard to case. The picture is encoded anew, as JPEG
        // because its format has no alpha channel.
        QTest::newRow("Photo.PNG") << "Photo.PNG" << png << picture << "image/jpeg" << "";
        QTest::newRow("notes.png holding text") << "notes.png" << QByteArray("just notes") << 0 << "" << "无法读取图片：notes.png";
        QTest::newRow("empty.gif") << "empty.gif" << QByteArray() << 0 << "" << "无法读取图片：empty.gif";
        // The suffix only says that this is a picture; the bytes decide how it is decoded.
        QTest::newRow("a PNG named shot.jpg") << "shot.jpg" << png << picture << "image/jpeg" << "";
        QTest::newRow("frame.dbc") << "frame.dbc" << QByteArray("BO_ 1 A: 8 X") << text << "text/plain" << "";
        QTest::newRow("table.csv") << "table.csv" << QByteArray("a,b") << text << "text/plain" << "";
        QTest::newRow("config.json") << "config.json" << QByteArray("{}") << text << "text/plain" << "";
        QTest::newRow("notes.md") << "notes.md" << QByteArray("# 标题") << text << "text/plain" << "";
        QTest::newRow("README") << "README" << QByteArray("read me") << text << "text/plain" << "";
        // Here the suffix wins over the content: the PNG bytes are read as text, with replacement
        // characters where they are not valid UTF-8.
        QTest::newRow("a PNG named x.txt") << "x.txt" << png << text << "text/plain" << "";
    }
    void theSuffixDecidesTheKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QFETCH(QString, mimeType);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeBytes(path, content));
        AiAttachment attachment;
        // A mark to show that a failed call leaves the attachment as it was.
        attachment.name = QStringLiteral("kept");
        QString message;
        // The call must succeed exactly in the rows without an error text, and the message must
        // then be empty as well.
        QCOMPARE(AiAttachment::fromFile(path, &attachment, &message), error.isEmpty());
        QCOMPARE(message, error);
        if (!error.isEmpty()) {
            QCOMPARE(attachment.name, QStringLiteral("kept"));
            return;
        }
        QCOMPARE(int(attachment.kind), kind);
        QCOMPARE(attachment.name, name);
        QCOMPARE(attachment.mimeType, mimeType);
        // Text goes into the text field and leaves the data empty; a picture does the opposite.
        if (attachment.kind == AiAttachment::Kind::Text) {
            QVERIFY(attachment.data.isEmpty());
            QCOMPARE(attachment.text, QString::fromUtf8(content));
        } else {
            QVERIFY(attachment.text.isEmpty());
            QCOMPARE(decoded(attachment.data).size(), QSize(40, 30));
        }
    }

    void webpPicturesLoadWithTheirPlugin()
    {
        // Qt reads and writes WebP through a separate plug-in, and the test needs it to write its
        // own input.
        if (!QImageWriter::supportedImageFormats().contains("webp"))
            QSKIP("the WebP image plug-in (qt6-image-formats-plugins) is not installed");
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 128));
        const QString path = m_dir.filePath(QStringLiteral("a.webp"));
        QVERIFY(image.save(path, "WEBP"));
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(path, &attachment, nullptr));
        QCOMPARE(attachment.kind, AiAttachment::Kind::Image);
        // The image format has an alpha channel, so PNG is used, which can keep it. At 64 x 48
        // nothing is scaled.
        QCOMPARE(attachment.mimeType, QStringLiteral("image/png"));
        QCOMPARE(decoded(attachment.data).size(), QSize(64, 48));
    }

    void textKeepsSixtyThousandUnitsAndWholePairs()
    {
        const QString path = m_dir.filePath(QStringLiteral("long.txt"));
        QVERIFY(writeBytes(path, QByteArray(100000, 'a')));
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(path, &attachment, nullptr));
        QCOMPARE(attachment.text, QString(60000, u'a'));

        // The 60000th unit is the high half of an emoji: the pair stays out whole.
        QVERIFY(writeBytes(path, QByteArray(59999, 'b') + QString::fromUtf8("😀tail").toUtf8()));
        QVERIFY(AiAttachment::fromFile(path, &attachment, nullptr));
        QCOMPARE(attachment.text, QString(59999, u'b'));
        // 59998 units and the two of the emoji make exactly 60000, so the pair is kept and "tail"
        // is cut off.
        QVERIFY(writeBytes(path, QByteArray(59998, 'c') + QString::fromUtf8("😀tail").toUtf8()));
        QVERIFY(AiAttachment::fromFile(path, &attachment, nullptr));
        QCOMPARE(attachment.text, QString(59998, u'c') + QString::fromUtf8("😀"));
        // Malformed UTF-8 becomes replacement characters.
        QVERIFY(writeBytes(path, "a\xff" "b"));
        QVERIFY(AiAttachment::fromFile(path, &attachment, nullptr));
        // EF BF BD is the replacement character U+FFFD in UTF-8. The literals are split because
        // the "b" after the escape would otherwise be read as another hex digit.
        QCOMPARE(attachment.text, QString::fromUtf8("a\xEF\xBF\xBD" "b"));
    }

    void picturesShrinkToFitAndKeepTheirAlphaFormat_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QString>("mimeType");
        // The longer side is brought to 1536 and the other follows: 1536 / 4000 is 0.384, and 3000
        // x 0.384 is 1152.
        QTest::newRow("4000x3000 opaque") << QSize(4000, 3000) << int(QImage::Format_RGB32) << QSize(1536, 1152) << "image/jpeg";
        // The longer side is already at the limit, so the size stays.
        QTest::newRow("1000x1536") << QSize(1000, 1536) << int(QImage::Format_RGB888) << QSize(1000, 1536) << "image/jpeg";
        QTest::newRow("tall") << QSize(300, 3072) << int(QImage::Format_RGB32) << QSize(150, 1536) << "image/jpeg";
        QTest::newRow("small, never enlarged") << QSize(10, 20) << int(QImage::Format_Grayscale8) << QSize(10, 20) << "image/jpeg";
        // The format decides, not the pixels: all of them are opaque white, yet ARGB32 has an
        // alpha channel and gives a PNG.
        QTest::newRow("opaque pixels, alpha format") << QSize(2000, 1000) << int(QImage::Format_ARGB32) << QSize(1536, 768) << "image/png";
    }
    void picturesShrinkToFitAndKeepTheirAlphaFormat()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(QSize, sent);
        QFETCH(QString, mimeType);
        QImage image(size, QImage::Format(format));
        image.fill(Qt::white);
        const AiAttachment attachment = AiAttachment::fromClipboardImage(image, 1);
        QCOMPARE(attachment.kind, AiAttachment::Kind::Image);
        QCOMPARE(attachment.mimeType, mimeType);
        QVERIFY(attachment.text.isEmpty());
        const QImage result = decoded(attachment.data);
        QCOMPARE(result.size(), sent);
        QByteArray bytes = attachment.data;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Reads the format from the encoded bytes, so the MIME type cannot claim something else
        // than what is sent.
        QCOMPARE(QImageReader(&buffer).format(), mimeType == u"image/png" ? QByteArray("png") : QByteArray("jpeg"));
    }

    void clipboardPicturesAreNumbered()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QCOMPARE(AiAttachment::fromClipboardImage(image, 3).name, QStringLiteral("剪贴板图片_3.png"));
        // A null picture still gets its name but no data and no MIME type, so empty data is the
        // sign that there was no picture.
        const AiAttachment empty = AiAttachment::fromClipboardImage(QImage(), 4);
        QCOMPARE(empty.name, QStringLiteral("剪贴板图片_4.png"));
        QVERIFY(empty.data.isEmpty() && empty.mimeType.isEmpty());
        {
            // The name is translated, so it follows the language in force. The braces end the
            // English scope before the next check.
            test::LanguageScope english(QStringLiteral("en_US"));
            QCOMPARE(AiAttachment::fromClipboardImage(image, 3).name, QStringLiteral("clipboard_image_3.png"));
        }
        QCOMPARE(AiAttachment(), (AiAttachment{AiAttachment::Kind::Image, {}, {}, {}, {}}));
    }

    // Each row gives the bodies of the streams and the text expected from them. The operators
    // around the strings mostly just make the input look real; the rows differ in how the strings
    // are written.
    void contentStreamsGiveTheirShownStrings_data()
    {
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QString>("text");
        using Bodies = QList<QByteArray>;
        QTest::newRow("BT (Hello) Tj ET") << Bodies{flate("BT (Hello) Tj ET")} << "Hello";
        // FEFF marks big-endian UTF-16: 0048 is "H" and 0069 is "i".
        QTest::newRow("UTF-16 hex string") << Bodies{flate("BT <FEFF00480069> Tj ET")} << "Hi";
        QTest::newRow("UTF-16 odd last byte") << Bodies{flate("<FEFF0048006900> Tj")} << "Hi";
        // Strings are decoded one by one. D83D DE00 is a whole pair, but D800 ends the first
        // string and DC00 starts the second, so each half becomes a replacement character instead
        // of the two joining.
        QTest::newRow("half a pair replaced") << Bodies{flate("<FEFFD83DDE00D800> Tj <FEFFDC000041> Tj")}
                                              << QString::fromUtf8("😀\xEF\xBF\xBD\xEF\xBF\xBD" "A");
        QTest::newRow("UTF-8 hex string") << Bodies{flate("<E6B8A9E5BAA6> Tj")} << "温度";
        // Three digits do not make whole bytes, so the string is left out and reading goes on with
        // the next.
        QTest::newRow("short hex is no string") << Bodies{flate("<414> Tj (a) Tj")} << "a";
        QTest::newRow("two strings") << Bodies{flate("(Hello) Tj (World) Tj")} << "HelloWorld";
        QTest::newRow("escaped parentheses") << Bodies{flate("(a\\(b\\)c) Tj")} << "a(b)c";
        // The line feed escape is kept, the tab becomes a blank, and the final carriage return
        // leaves nothing. The doubled backslash is one character, so the "n" after it is a plain
        // letter and not another line feed.
        QTest::newRow("escapes") << Bodies{flate("(x\\ny\\tz\\\\n\\r) Tj")} << "x\ny z\\n";
        // A literal is matched without nesting, so only the innermost pair of parentheses gives
        // text.
        QTest::newRow("nested parentheses") << Bodies{flate("(a(b)c) Tj")} << "b";
        // Within a stream all literal strings come before all hex strings, whatever their order in
        // the file.
        QTest::newRow("literals before hex") << Bodies{flate("<4142> Tj (c) Tj")} << "cAB";
        // A string of blanks alone is skipped, while a blank in front of other text is kept.
        QTest::newRow("blank strings skipped") << Bodies{flate("( ) Tj (a) Tj ( b) Tj")} << "a b";
        // The byte E9 alone is not valid UTF-8, so the string is read as Latin-1.
        QTest::newRow("Latin-1 bytes") << Bodies{flate("(caf\xe9) Tj")} << "café";
        // Strings within a stream are joined directly, streams with a line feed between them.
        QTest::newRow("streams joined") << Bodies{flate("(one) Tj"), flate("[(two)] TJ")} << "one\ntwo";
        QTest::newRow("picture stream adds nothing") << Bodies{QByteArray("\xff\xd8\xff(no) xx"), flate("(p) Tj")} << "p";
        QTest::newRow("uncompressed body") << Bodies{"BT (plain) Tj ET"} << "plain";
        QTest::newRow("a body of one byte") << Bodies{"B"} << "";
        QTest::newRow("not zlib, read as is") << Bodies{"xx (raw) Tj"} << "raw";
    }
    void contentStreamsGiveTheirShownStrings()
    {
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QString, text);
        QCOMPARE(pdftext::textOfContentStreams(pdfOf(bodies)), text);
    }

    void streamsWithoutLineEndsOrEndAreRead_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("text");
        QTest::newRow("no line end") << QByteArray("streamBT (a) Tjendstream") << "a";
        // The line end after the keyword is not part of the body, whichever form it has.
        QTest::newRow("LF only, trailing CRs dropped") << QByteArray("stream\n(b) Tj\r\r\nendstream") << "b";
        QTest::newRow("CR only") << QByteArray("stream\r(c) Tj endstream") << "c";
        // Without the closing keyword the body has no known end, and it is left out rather than
        // read to the end of the file.
        QTest::newRow("no endstream") << QByteArray("stream\n(d) Tj") << "";
        QTest::newRow("nothing") << QByteArray() << "";
        QTest::newRow("keyword at the end") << QByteArray("stream") << "";
    }
    void streamsWithoutLineEndsOrEndAreRead()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, text);
        QCOMPARE(pdftext::textOfContentStreams(pdf), text);
    }

    // A stream that inflates past its cap gives what came out up to the cap, and reading stops once
    // the whole document has inflated its budget: a small file cannot fill memory.
    void inflationIsCapped()
    {
        // One mebibyte more than a stream may inflate to, so the "(lost)" string behind it lies
        // past the cap in every stream.
        const QByteArray filler(pdftext::kStreamInflateLimit + (1 << 20), ' ');
        QList<QByteArray> bodies;
        for (int stream = 1; stream <= 6; ++stream)
            bodies.append(flate("BT (" + QByteArray::number(stream) + ") Tj ET" + filler + "(lost) Tj"));
        const QByteArray pdf = pdfOf(bodies);
        // Blanks compress so well that six streams, each above the cap when inflated, stay under
        // one mebibyte in the file.
        QVERIFY(pdf.size() < (1 << 20));
        // The four streams read use up the budget for the document, so the fifth and sixth are
        // never reached. The number at the start of each is found although the rest was cut.
        QCOMPARE(pdftext::textOfContentStreams(pdf), QStringLiteral("1\n2\n3\n4"));
    }

    void textIsCutBeforeAHalfPair()
    {
        const QString pair = QString::fromUtf8("😀");
        // 59999 units and a pair make 60001. A cut at 60000 would keep only the first half of the
        // pair, so it moves back by one.
        QCOMPARE(pdftext::cutText(QString(59999, u'x') + pair), QString(59999, u'x'));
        QCOMPARE(pdftext::cutText(QString(59998, u'x') + pair + u'y'), QString(59998, u'x') + pair);
        QCOMPARE(pdftext::cutText(pair, 1), QString());
        QCOMPARE(pdftext::cutText(QStringLiteral("abc"), 0), QString());

        // A long document stops at the limit of text.
        QList<QByteArray> bodies;
        for (int stream = 0; stream < 10; ++stream)
            bodies.append(flate("(" + QByteArray(10000, char('a' + stream)) + ") Tj"));
        // With line feeds between them, five streams take 50005 units, so the text ends 9995 units
        // into the sixth.
        const QString text = pdftext::textOfContentStreams(pdfOf(bodies));
        QCOMPARE(text.size(), 60000);
        QVERIFY(text.startsWith(QString(10000, u'a') + u'\n' + QString(10000, u'b')));
    }

    void pdfFilesKeepTheirBytesAndReadTheirStreamsWithoutTheReader()
    {
        // PATH is an empty folder, so no pdftotext is found even where one is installed.
        QTemporaryDir emptyPath;
        PathScope path(emptyPath.path());
        const QByteArray pdf = pdfOf({flate("BT (Hello) Tj ET")});
        const QString file = m_dir.filePath(QStringLiteral("Manual.PDF"));
        QVERIFY(writeBytes(file, pdf));
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(file, &attachment, nullptr));
        // The original bytes are kept beside the text, unlike with text files. The upper-case
        // suffix is recognised.
        QCOMPARE(attachment, (AiAttachment{AiAttachment::Kind::Pdf, QStringLiteral("Manual.PDF"),
                                           QStringLiteral("application/pdf"), pdf, QStringLiteral("Hello")}));

        // Without readable text it is still an attachment.
        QVERIFY(writeBytes(file, "%PDF-1.4\nnothing here"));
        QVERIFY(AiAttachment::fromFile(file, &attachment, nullptr));
        QCOMPARE(attachment.kind, AiAttachment::Kind::Pdf);
        QCOMPARE(attachment.data, QByteArray("%PDF-1.4\nnothing here"));
        QVERIFY(attachment.text.isEmpty());
    }

    void theExternalReaderGetsThePathAsOneArgument_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("text");
        // The script prints its first three arguments with blanks around them, so the row also
        // shows that the output is trimmed. %1 stands for the path, which the test fills in.
        QTest::newRow("arguments") << QByteArray("printf '  %s|%s|%s  \\n' \"$1\" \"$2\" \"$3\"\n") << "-layout|%1|-";
        // Output alone is not enough: a failing exit code discards it.
        QTest::newRow("failure falls back") << QByteArray("echo reader text; exit 1\n") << "Hello";
        QTest::newRow("blank output falls back") << QByteArray("echo '   '\n") << "Hello";
        QTest::newRow("crash falls back") << QByteArray("echo reader text; kill -9 $$\n") << "Hello";
        // The empty text stands for 60000 times "r", since the script prints 70000.
        QTest::newRow("long text cut") << QByteArray("head -c 70000 /dev/zero | tr '\\000' r\n") << "";
    }
    void theExternalReaderGetsThePathAsOneArgument()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, text);
        QTemporaryDir bin;
        QVERIFY(writeScript(bin.filePath(QStringLiteral("pdftotext")), script));
        // The script's folder comes first, so it is found before an installed pdftotext. The old
        // PATH stays behind it because the scripts call head and tr.
        PathScope path(bin.path() + u':' + QString::fromLocal8Bit(qgetenv("PATH")));
        // The name holds a blank, a semicolon and a command substitution. If it went through a
        // shell, the path would fall apart and "touch x" would leave a file, which the last check
        // looks for.
        const QString file = m_dir.filePath(QStringLiteral("a b;$(touch x).pdf"));
        QVERIFY(writeBytes(file, pdfOf({flate("BT (Hello) Tj ET")})));
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(file, &attachment, nullptr));
        if (text.isEmpty())
            QCOMPARE(attachment.text, QString(60000, u'r'));
        else
            QCOMPARE(attachment.text, text.contains(u"%1") ? text.arg(file) : text);
        QVERIFY(!QFile::exists(QStringLiteral("x")));
    }

    void aSlowReaderIsStoppedWithEverythingItStarted()
    {
        QTemporaryDir bin;
        const QString pidFile = bin.filePath(QStringLiteral("sleeper.pid"));
        // The script starts a sleeper in the background, notes its process id, prints something
        // and waits. Stopping only the script would leave the sleeper running.
        QVERIFY(writeScript(bin.filePath(QStringLiteral("pdftotext")),
                            "sleep 30 &\necho $! > '" + pidFile.toLocal8Bit() + "'\necho early text\nwait\n"));
        PathScope path(bin.path() + u':' + QString::fromLocal8Bit(qgetenv("PATH")));
        const QString file = m_dir.filePath(QStringLiteral("slow.pdf"));
        QVERIFY(writeBytes(file, pdfOf({flate("BT (Hello) Tj ET")})));
        QElapsedTimer clock;
        clock.start();
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(file, &attachment, nullptr));
        // Far below the reader's 30 s: the wait was cut short.
        QVERIFY(clock.elapsed() < 20000);
        // What the reader printed before it was stopped is dropped, and the content streams are
        // read instead.
        QCOMPARE(attachment.text, QStringLiteral("Hello"));
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const qint64 sleeper = pid.readAll().trimmed().toLongLong();
        // Text that is no number would give 0, and the check below would then say nothing about
        // the sleeper.
        QVERIFY(sleeper > 0);
        // The end of a killed process may take a moment to show in /proc, so the check is repeated
        // for a while.
        QTRY_VERIFY(processGone(sleeper));
    }

    void theRealReaderReadsAWrittenPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed; tools/setup installs it");
        const QString file = m_dir.filePath(QStringLiteral("written.pdf"));
        {
            // The inner block ends the painter and then the writer, which completes the file
            // before it is read.
            QPdfWriter writer(file);
            QPainter painter(&writer);
            QFont font = painter.font();
            font.setPointSize(24);
            painter.setFont(font);
            painter.drawText(QPointF(200, 600), QStringLiteral("Hello PDF"));
        }
        AiAttachment attachment;
        QVERIFY(AiAttachment::fromFile(file, &attachment, nullptr));
        QCOMPARE(attachment.kind, AiAttachment::Kind::Pdf);
        QVERIFY2(attachment.text.contains(QStringLiteral("Hello PDF")), qPrintable(attachment.text));
    }

private:
    // Created once with the test object and removed with it, after the last test.
    QTemporaryDir m_dir;
};

TMSL_TEST_MAIN(TstAiAttachment)
#include "tst_ai_attachment.moc"
