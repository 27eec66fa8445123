#pragma once

// The release document of the latest published release (a release object as the GitHub REST API
// writes it), its version and notes, and the digest lines of its checksum file. Pure functions:
// callers hand in the bytes they already fetched.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

namespace tmsl {

struct ReleaseInfo {
    QString tag;            // as published, usually with a leading "v"
    QVersionNumber version; // the tag without one leading "v"/"V"
    QString notes;          // Markdown
    QUrl pageUrl;
    QString packageName;    // a plain file name, or empty when the release has no package here
    QUrl packageUrl;
    qint64 packageSize = 0; // 0 when not published
    QString checksumName;
    QUrl checksumUrl;
    qint64 checksumSize = 0;
};

namespace UpdateRelease {

// "-linux-x64.deb"; empty would mean the platform has no installable package.
QString packageSuffix();

// Reads a release document. On failure returns false with "发布信息不是有效的 JSON: %1" or
// "无法识别的版本号: %1" in error and leaves release untouched. A release without a package (none
// ends with suffix, none has a valid address, or its name is not a plain file name) or without
// a checksum file still reads; the caller refuses it.
bool parse(const QByteArray &data, const QString &suffix, ReleaseInfo &release, QString *error = nullptr);

// Whether release's version is strictly greater than current ("0.10.6"; text after the numbers
// is ignored). On a common prefix the longer version is the greater, so 0.10.6.0 > 0.10.6.
bool isNewer(const ReleaseInfo &release, const QString &current);

// The notes before a "## English" line (english false) or after it, trimmed; without that line
// the notes unchanged for either language.
QString notesFor(const QString &notes, bool english);

// The lower-case 64-digit SHA-256 the checksum file lists for fileName (exact name), or empty.
QByteArray checksumFor(const QByteArray &data, const QString &fileName);

// Whether name can become a file in the staging folder: no separators, not "." or "..", no
// leading dot. It comes from the network.
bool isPlainFileName(const QString &name);

// Whether the update may fetch url: https anywhere, plain http only to a loopback host
// (127.0.0.0/8, ::1, "localhost"); every other scheme is refused.
bool isAllowedUrl(const QUrl &url);

} // namespace UpdateRelease

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::ReleaseInfo)
