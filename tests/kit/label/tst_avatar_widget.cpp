/*
 * Tests the avatar widget: sizes, the painted disc, clicks, local files and downloads. Downloads
 * go to AvatarHttpPeer, a small HTTP server in the same thread, so it answers only while a test
 * runs the event loop through QTRY_COMPARE or qWait. Signal spies are set up before the request,
 * so that no signal is missed. The tests compare both the signals and the image left in the
 * widget, since a failed or cancelled download must leave the old picture in place.
 */
#include "kit/label/avatar_widget.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QHostAddress>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace LumoraQt;

namespace {

// Encodes a picture in memory, so no file is needed. One colour fills it, so the centre pixel can
// be checked however the picture is scaled or cropped. The buffer writes into bytes and has to be
// open before save().
QByteArray avatarPng(const QColor &color)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The length is taken from the body, which lets the client know when it has everything: "no such
// avatar" gives 14. The content type names no picture format, so the format has to be found from
// the bytes.
QByteArray avatarHttpAnswer(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An HTTP responder on 127.0.0.1 at a port the system picks. Each path is one behaviour:
// "/red.png" and "/blue.png" answer a picture ("/slow-red.png" after 400 ms), "/missing" 404,
// "/junk" bytes that are no picture, "/declared-huge" a declared length above any cap,
// "/endless" a body without a length that keeps coming, "/silent" never answers.
class AvatarHttpPeer : public QObject {
public:
    AvatarHttpPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A new socket is a child of the server. As a child of the peer it is deleted with
                // the peer.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }

    // Has to succeed before url() is used, as serverPort() is 0 while the server does not listen.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The paths in the order their requests came in; tests use it to see that no request was
    // repeated.
    QStringList requests() const { return m_requests; }

private:
    void onRead(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so the bytes are collected per socket until the blank
        // line that ends the header.
        QByteArray &pending = m_buffers[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        // "GET /red.png HTTP/1.1" splits into three parts, with the path at index 1. A line
        // without a space gives an empty path, which matches no branch and stays unanswered.
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
        m_requests << path;
        // Lets a further request on the same connection start from an empty buffer.
        pending.clear();
        // The slow answer is sent 400 ms later, when the socket may be gone. The lambda copies
        // this guard and then does nothing, where a raw pointer would dangle.
        const QPointer<QTcpSocket> guard(socket);
        const auto answer = [guard](const QByteArray &bytes) {
            if (!guard)
                return;
            guard->write(bytes);
            // Closes only after the written bytes are sent, as the "Connection: close" header
            // announces.
            guard->disconnectFromHost();
        };
        if (path == QLatin1String("/red.png")) {
            answer(avatarHttpAnswer("200 OK", avatarPng(Qt::red)));
        } else if (path == QLatin1String("/blue.png")) {
            answer(avatarHttpAnswer("200 OK", avatarPng(Qt::blue)));
        } else if (path == QLatin1String("/slow-red.png")) {
            // The peer is the context object, so the timer's call is dropped if a test ends and
            // destroys the peer first.
            QTimer::singleShot(400, this, [answer] { answer(avatarHttpAnswer("200 OK", avatarPng(Qt::red))); });
        } else if (path == QLatin1String("/missing")) {
            answer(avatarHttpAnswer("404 Not Found", "no such avatar"));
        } else if (path == QLatin1String("/junk")) {
            answer(avatarHttpAnswer("200 OK", "these bytes are no picture"));
        } else if (path == QLatin1String("/declared-huge")) {
            // Announces 500,000,000 bytes but sends 1024, so the bytes received never come near
            // the cap; only the header tells that the body is too large.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 500000000\r\n\r\n");
            socket->write(QByteArray(1024, 'x'));
        } else if (path == QLatin1String("/endless")) {
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            // A child of the socket, so the pump stops when the socket is deleted. At 16 KiB every
            // 5 ms, the 256 KiB cap of the test is reached after 16 writes, about 80 ms, well
            // before its timeout of 500 ms.
            auto *pump = new QTimer(socket);
            connect(pump, &QTimer::timeout, socket, [socket] { socket->write(QByteArray(16 * 1024, 'y')); });
            pump->start(5);
        }
        // "/silent": the connection stays open without an answer.
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};

// Reads the image held by the widget, not what it paints, so the disc and the theme play no part.
// An empty image would give an invalid colour, which fails the comparison.
QColor avatarCentre(AvatarWidget *avatar)
{
    return avatar->image().pixelColor(avatar->image().width() / 2, avatar->image().height() / 2);
}

} // namespace

// Qt Test runs each private slot as a test and calls init() before each one, and before each data
// row. A slot ending in _data fills the table for the slot of the same name.
class TstAvatarWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void newAvatarAndRadius()
    {
        AvatarWidget avatar;
        QCOMPARE(avatar.size(), QSize(96, 96));
        QCOMPARE(avatar.sizeHint(), QSize(96, 96));
        // The radius is half the side of 96, and the letter's font takes the radius as its pixel
        // size.
        QCOMPARE(avatar.radius(), 48);
        QCOMPARE(avatar.font().pixelSize(), 48);
        QCOMPARE(avatar.property("lqw").toString(), QStringLiteral("AvatarWidget"));
        QSignalSpy radius(&avatar, &AvatarWidget::radiusChanged);
        // A radius below 1 is raised to 1, giving a widget of 2 x 2. The signal carries the 1 in
        // force, not the 0 asked for.
        avatar.setRadius(0);
        QCOMPARE(avatar.size(), QSize(2, 2));
        QCOMPARE(radius.size(), 1);
        QCOMPARE(radius.at(0).at(0).toInt(), 1);
        // -4 is raised to 1 as well. That is the radius already set, so no second signal may come.
        avatar.setRadius(-4);
        QCOMPARE(radius.size(), 1);
    }

    void remoteAddressTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("remote");
        QTest::newRow("upper-case scheme") << "HTTP://h/x.png" << true;
        QTest::newRow("https") << "https://example.invalid/a.png" << true;
        QTest::newRow("ftp") << "ftp://h/x" << false;
        // The scheme fits but there is nothing to connect to, so this must not count as remote.
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("local path") << "/tmp/x.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void remoteAddressTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, remote);
        QCOMPARE(Private::isRemoteImageUrl(QUrl(text, QUrl::TolerantMode)), remote);
        if (remote)
            return; // downloads are tried on loopback only, below
        AvatarWidget avatar;
        // Text that is not a remote address must neither give a picture nor start a download. The
        // local path row therefore counts on there being no readable picture at that place.
        QVERIFY(!avatar.setImage(text));
        QVERIFY(!avatar.isDownloading());
    }

    void pictureIsCroppedToTheDisc()
    {
        ThemeManager::instance()->setTheme(Theme::Light);
        QImage picture(300, 200, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // The left 24 px of the 144 px wide scaled picture fall outside the crop.
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 50; ++x)
                picture.setPixelColor(x, y, Qt::red);
        }
        AvatarWidget avatar(picture);
        QCOMPARE(avatar.size(), QSize(96, 96));
        const QImage painted = LumoraQt::test::renderPainted(&avatar);
        QVERIFY(LumoraQt::test::sameColor(painted.pixelColor(48, 48), Qt::blue, 2));
        // Scaled to 144 x 96, the red band is 24 px wide, all of it cut by the crop at 24.
        QVERIFY(LumoraQt::test::sameColor(painted.pixelColor(3, 48), Qt::blue, 30));
        // The corner lies about 65 px from the centre, outside the radius of 48, and has to stay
        // transparent.
        QCOMPARE(painted.pixelColor(2, 2).alpha(), 0);
    }

    void letterAvatarByTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("disc");
        // The expected disc is see-through, black on light and white on dark, both with an alpha
        // of 50.
        QTest::newRow("light") << int(Theme::Light) << QColor(0, 0, 0, 50);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(255, 255, 255, 50);
    }
    void letterAvatarByTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, disc);
        ThemeManager::instance()->setTheme(Theme(theme));
        AvatarWidget avatar;
        avatar.setText(QStringLiteral("ada"));
        const QImage painted = LumoraQt::test::renderPainted(&avatar);
        // The point is 40 px above the centre: inside the disc, but above the letter, so only the
        // disc's colour is read.
        QVERIFY2(LumoraQt::test::sameColor(painted.pixelColor(48, 8), disc, 3),
                 qPrintable(LumoraQt::test::colorText(painted.pixelColor(48, 8))));
        QCOMPARE(painted.pixelColor(1, 1).alpha(), 0);
        // With neither picture nor text not even the disc is painted, so the centre stays
        // transparent.
        AvatarWidget empty;
        QCOMPARE(LumoraQt::test::renderPainted(&empty).pixelColor(48, 48).alpha(), 0);
    }

    void onlyALeftReleaseInsideClicks()
    {
        AvatarWidget avatar;
        QSignalSpy clicked(&avatar, &ImageLabel::clicked);
        // The releases are sent without a press before them, as the release alone decides. The
        // first has the wrong button; the second, at x = 200, lies outside the 96 px wide widget.
        QTest::mouseRelease(&avatar, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&avatar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        QCOMPARE(clicked.size(), 0);
        // The point is inside the widget's rectangle but about 54 px from the centre, so outside
        // the disc: the rectangle counts for clicks, not the round shape.
        QTest::mouseRelease(&avatar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(clicked.size(), 1);
    }

    void unreadableFilesChangeNothing()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk.gif"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts like a GIF but holds no frame, so a check of the signature alone would accept it.
        file.write("GIF89a but nothing after");
        file.close();
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        AvatarWidget avatar(picture);
        QVERIFY(!avatar.setImagePath(dir.filePath(QStringLiteral("none.png"))));
        QVERIFY(!avatar.setMoviePath(junk));
        QVERIFY(!avatar.setGif(junk));
        // After three refused files the first picture and the size are unchanged, and no movie is
        // left behind.
        QCOMPARE(avatar.image().pixelColor(5, 5), QColor(Qt::green));
        QCOMPARE(avatar.size(), QSize(96, 96));
        QVERIFY(!avatar.movie());

        // A real animation plays, fixed to the avatar's size.
        const QString animated = dir.filePath(QStringLiteral("anim.gif"));
        QImage frame(40, 40, QImage::Format_Indexed8);
        frame.setColorTable({qRgb(255, 0, 0)});
        frame.fill(0);
        // Qt's own GIF plugin only reads the format, so save() returns false unless another plugin
        // can write it, and this part is then skipped.
        if (frame.save(animated, "GIF")) {
            QVERIFY(avatar.setMoviePath(animated));
            QVERIFY(avatar.movie());
            QCOMPARE(avatar.size(), QSize(96, 96));
        }

        const QString still = dir.filePath(QStringLiteral("still.png"));
        // The picture is 10 x 10, yet the avatar has to keep its 96 x 96.
        QVERIFY(picture.save(still));
        QVERIFY(avatar.setImagePath(still));
        QCOMPARE(avatar.size(), QSize(96, 96));
    }

    void downloadShowsThePicture()
    {
        AvatarHttpPeer peer;
        QVERIFY(peer.start());
        AvatarWidget avatar;
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        // true means only that the download has started. The picture comes later, with
        // imageLoaded.
        QVERIFY(avatar.setImage(peer.url(QStringLiteral("/red.png")).toString()));
        // Runs the event loop while it waits, which also lets the peer in this thread answer.
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(avatarCentre(&avatar), QColor(Qt::red));
        QCOMPARE(avatar.size(), QSize(96, 96));
        QVERIFY(!avatar.isDownloading());
    }

    void theNewestRequestWins()
    {
        AvatarHttpPeer peer;
        QVERIFY(peer.start());
        AvatarWidget avatar;
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        QVERIFY(avatar.setImageUrl(peer.url(QStringLiteral("/slow-red.png"))));
        // Replaces the request above while its answer is still held back for 400 ms.
        QVERIFY(avatar.setImageUrl(peer.url(QStringLiteral("/blue.png"))));
        QTRY_COMPARE(loaded.size(), 1);
        // Waits past those 400 ms, so a late red picture would show up as a second signal or a red
        // centre. The replaced request must not be reported as failed either.
        QTest::qWait(600);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(avatarCentre(&avatar), QColor(Qt::blue));
    }

    void badDownloadsKeepThePicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("error status") << "/missing";
        QTest::newRow("no picture") << "/junk";
        QTest::newRow("declared above the cap") << "/declared-huge";
        QTest::newRow("growing above the cap") << "/endless";
        QTest::newRow("never answers") << "/silent";
    }
    void badDownloadsKeepThePicture()
    {
        QFETCH(QString, path);
        AvatarHttpPeer peer;
        QVERIFY(peer.start());
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        AvatarWidget avatar(picture);
        // Short, so the row whose server never answers ends soon.
        avatar.setDownloadTimeout(500);
        // 262,144 bytes: far above the small answers, far below the declared 500,000,000, and soon
        // passed by the endless body.
        avatar.setDownloadSizeLimit(256 * 1024);
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        const QUrl url = peer.url(path);
        QVERIFY(avatar.setImageUrl(url));
        // Allows much more than the 500 ms timeout, so a slow machine does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
        QCOMPARE(failed.at(0).at(0).toUrl(), url);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(avatar.image().pixelColor(5, 5), QColor(Qt::green));
        QVERIFY(!avatar.isDownloading());
        // Exactly one request: a failed download is not tried again.
        QCOMPARE(peer.requests(), QStringList{path});
    }

    void shippedLimits()
    {
        // The defaults are compared with fixed numbers because badDownloadsKeepThePicture sets
        // limits of its own and would not notice a change. The size limit comes to 20,971,520
        // bytes.
        QCOMPARE(AvatarWidget::defaultDownloadTimeoutMs, 30000);
        QCOMPARE(AvatarWidget::defaultDownloadSizeLimit, qint64(20 * 1024 * 1024));
    }

    void aNewPictureCancelsTheDownload()
    {
        AvatarHttpPeer peer;
        QVERIFY(peer.start());
        AvatarWidget avatar;
        QSignalSpy loaded(&avatar, &AvatarWidget::imageLoaded);
        QSignalSpy failed(&avatar, &AvatarWidget::imageLoadFailed);
        QVERIFY(avatar.setImageUrl(peer.url(QStringLiteral("/slow-red.png"))));
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        avatar.setImage(picture);
        // Checked before the event loop runs again: setting a picture has to end the download at
        // once, not when the answer arrives.
        QVERIFY(!avatar.isDownloading());
        // The answer would be due after 400 ms. A cancelled download reports neither success nor
        // failure, and the green picture stays.
        QTest::qWait(700);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(avatar.image().pixelColor(5, 5), QColor(Qt::green));
    }

    void deletedWhileDownloading()
    {
        AvatarHttpPeer peer;
        QVERIFY(peer.start());
        auto *avatar = new AvatarWidget;
        QVERIFY(avatar->setImageUrl(peer.url(QStringLiteral("/slow-red.png"))));
        // Deletes the widget while its request is open. The wait then runs past the 400 ms of the
        // slow answer; nothing is compared afterwards, as the test passes if the late events cause
        // no crash.
        delete avatar;
        QTest::qWait(600);
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included at the end,
// after the class.
TMSL_TEST_MAIN(TstAvatarWidget)
#include "tst_avatar_widget.moc"
