#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

// Bytes to text in one of the encodings "gbk" and "ascii", any other name meaning UTF-8 (names
// compared exactly; callers lower-case configured names first). Never fails: undecodable input
// becomes U+FFFD (for UTF-8 one per maximal ill-formed subpart). No state is carried between
// calls. LineParser::decode is this function.
QString decodeText(QByteArrayView bytes, QStringView encoding);

// Text to bytes: "gbk" writes "?" for a character the code page lacks (a surrogate pair gives
// one "?"); every other name, "ascii" included, writes UTF-8. Never fails.
QByteArray encodeText(QStringView text, QStringView encoding);

// Whether the text can be encoded in GBK without a "?".
bool isGbkEncodable(QStringView text);

// True when no character of the text is above U+007F.
bool isAscii(QStringView text);

// The terminator bytes of a line configuration ("terminator", default "\n", encoded in
// "encoding", default "utf-8", lower-cased). Nothing is validated.
QByteArray lineTerminator(const QJsonObject &config);

// One outgoing text line: the text and the terminator of the line configuration, encoded. Refuses,
// with no value and the reason in error, text or terminator that "ascii" or "gbk" cannot encode.
std::optional<QByteArray> buildLineFrame(const QString &text, const QJsonObject &config, QString *error = nullptr);

} // namespace tmsl
