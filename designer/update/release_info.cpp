/*
 * Turns the bytes of a release document into a ReleaseInfo and answers what the update asks about
 * it: whether it is newer, which notes to show, which digest belongs to a file, and whether a name
 * or address may be used. parse works in one direction: the tag gives the version, the suffix
 * picks the package among the assets, and the package's name then picks its checksum file. It
 * tests addresses for being valid and not empty, while the scheme and host rule is a separate
 * question for isAllowedUrl. No call leaves state behind for another, so the functions can be
 * called in whatever order suits.
 */
#include "designer/update/release_info.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

namespace tmsl {

namespace {

// Digits and single dots only, the whole text, at least one number; segments beyond int are
// refused rather than wrapped.
bool readWholeVersion(const QString &text, QVersionNumber &version)
{
    if (text.isEmpty())
        return false;
    QList<int> segments;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        // An empty part comes from a leading, trailing or double dot, so "1..2" is refused. Ten
        // digits is the length of int's largest value, 2147483647; the limit also keeps the qint64
        // sum below from overflowing.
        if (part.isEmpty() || part.size() > 10)
            return false;
        qint64 value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            // "10" becomes 1, then 1 * 10 + 0 = 10. Leading zeros vanish, so "1.06" reads the same
            // as "1.6".
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > std::numeric_limits<int>::max())
            return false;
        segments.append(int(value));
    }
    version = QVersionNumber(std::move(segments));
    return true;
}

// One file attached to the release; size stays 0 when the document gives no usable number.
struct ReleaseAsset {
    QString name;
    QUrl url;
    qint64 size = 0;
};

// Missing or wrongly typed fields become empty values instead of errors. An asset without a name
// then simply matches neither search in parse.
ReleaseAsset releaseAsset(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    ReleaseAsset asset;
    asset.name = object.value(QLatin1String("name")).toString();
    asset.url = QUrl(object.value(QLatin1String("browser_download_url")).toString(), QUrl::TolerantMode);
    const QJsonValue size = object.value(QLatin1String("size"));
    // A negative or fractional size is no published size.
    if (size.isDouble()) {
        const double bytes = size.toDouble();
        // The range test must come before the casts, since converting a double outside qint64 is
        // undefined. The limit lies just below 2^53, up to which a double holds whole numbers
        // exactly; 10.5 fails because it casts to 10.
        if (bytes >= 0 && bytes <= 9.0e15 && bytes == double(qint64(bytes)))
            asset.size = qint64(bytes);
    }
    return asset;
}

} // namespace

QString UpdateRelease::packageSuffix()
{
    return QStringLiteral("-linux-x64.deb");
}

bool UpdateRelease::parse(const QByteArray &data, const QString &suffix, ReleaseInfo &release, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (!document.isObject()) {
        // A document such as [] parses without an error yet is no object, so it needs a reason of
        // its own.
        const QString reason = parseError.error == QJsonParseError::NoError
            ? translated("发布信息不是 JSON 对象") : parseError.errorString();
        return fail(error, translated("发布信息不是有效的 JSON: %1").arg(reason));
    }
    const QJsonObject root = document.object();
    ReleaseInfo read;
    read.tag = root.value(QLatin1String("tag_name")).toString();
    // "v0.10.6" is read as "0.10.6". One letter is removed at most, and text after the numbers, as
    // in "v0.10.6-rc1", makes the whole document fail.
    QString versionText = read.tag;
    if (versionText.startsWith(QLatin1Char('v')) || versionText.startsWith(QLatin1Char('V')))
        versionText.remove(0, 1);
    if (!readWholeVersion(versionText, read.version))
        return fail(error, translated("无法识别的版本号: %1").arg(read.tag));
    read.notes = root.value(QLatin1String("body")).toString();
    read.pageUrl = QUrl(root.value(QLatin1String("html_url")).toString(), QUrl::TolerantMode);

    const QJsonArray assets = root.value(QLatin1String("assets")).toArray();
    // Each name ends with the empty string, so without this test an empty suffix would pick the
    // first asset that has a valid address.
    if (!suffix.isEmpty()) {
        for (const QJsonValue &value : assets) {
            const ReleaseAsset asset = releaseAsset(value);
            if (asset.name.endsWith(suffix) && asset.url.isValid() && !asset.url.isEmpty()) {
                // The name becomes a path in the staging folder: anything but a plain name means
                // no package at all rather than the next candidate.
                if (isPlainFileName(asset.name)) {
                    read.packageName = asset.name;
                    read.packageUrl = asset.url;
                    read.packageSize = asset.size;
                }
                break;
            }
        }
    }
    if (!read.packageName.isEmpty()) {
        // The checksum file must carry the package's full name plus ".sha256", so a digest file of
        // another package is not taken.
        const QString wanted = read.packageName + QStringLiteral(".sha256");
        for (const QJsonValue &value : assets) {
            const ReleaseAsset asset = releaseAsset(value);
            if (asset.name == wanted && asset.url.isValid() && !asset.url.isEmpty()) {
                read.checksumName = asset.name;
                read.checksumUrl = asset.url;
                read.checksumSize = asset.size;
                break;
            }
        }
    }
    release = std::move(read);
    return true;
}

bool UpdateRelease::isNewer(const ReleaseInfo &release, const QString &current)
{
    return QVersionNumber::compare(release.version, QVersionNumber::fromString(current)) > 0;
}

QString UpdateRelease::notesFor(const QString &notes, bool english)
{
    const QStringList lines = notes.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming lets the heading match in notes with CRLF line ends too. The first such line
        // splits the notes and belongs to neither half.
        if (lines[i].trimmed() != QLatin1String("## English"))
            continue;
        const QStringList taken = english ? lines.mid(i + 1) : lines.first(i);
        return taken.join(QLatin1Char('\n')).trimmed();
    }
    return notes;
}

QByteArray UpdateRelease::checksumFor(const QByteArray &data, const QString &fileName)
{
    // The form sha256sum writes: 64 hex digits, a space, then a second space or an asterisk, then
    // the name. Lines of another form are skipped.
    static const QRegularExpression line(QStringLiteral("^([0-9A-Fa-f]{64}) [ *](.+)$"));
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text.trimmed());
        if (match.hasMatch() && match.captured(2).trimmed() == fileName)
            return match.captured(1).toLower().toLatin1();
    }
    return {};
}

bool UpdateRelease::isPlainFileName(const QString &name)
{
    // A null character would end the name early once it is passed on as a C path.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.startsWith(QLatin1Char('.')) && !name.contains(QChar(0));
}

bool UpdateRelease::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress reads literal addresses and looks nothing up, so a host name other than
    // "localhost" gives a null address and is refused, even if it would resolve to 127.0.0.1.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace tmsl
