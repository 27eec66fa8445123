#pragma once

// JSON as text in tests: parsed from what a test writes out, and written on one line to compare.
// Header only: every layer's tests link Qt Core. The text a test writes is its own fixture, so
// one that does not parse, or holds another kind of value than the caller asks for, stops the
// test with the text and the parser's message: an empty result would let a typo pass as an
// empty project, card or list.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace tmsl::test {

namespace json_text_detail {

inline QJsonDocument parsedDocument(const QByteArray &text, const QByteArray &written)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON %s: %s", written.constData(), qPrintable(error.errorString()));
    return document;
}

} // namespace json_text_detail

// The object the text holds.
inline QJsonObject objectFromJson(const QByteArray &text)
{
    const QJsonDocument document = json_text_detail::parsedDocument(text, text);
    if (!document.isObject())
        qFatal("test JSON is not an object: %s", text.constData());
    return document.object();
}

// The array the text holds.
inline QJsonArray arrayFromJson(const QByteArray &text)
{
    const QJsonDocument document = json_text_detail::parsedDocument(text, text);
    if (!document.isArray())
        qFatal("test JSON is not an array: %s", text.constData());
    return document.array();
}

// The one value the text holds, which may be a number, a string, true, false or null as well:
// Qt's reader takes only an object or an array as a whole document, so the value is read as the
// element of an array.
inline QJsonValue valueFromJson(const QByteArray &text)
{
    const QJsonArray wrapped = json_text_detail::parsedDocument("[" + text + "]", text).array();
    if (wrapped.size() != 1)
        qFatal("test JSON is not one value: %s", text.constData());
    return wrapped.at(0);
}

// The same for text written with single quotes where JSON has double ones, as _data() rows write
// it: moc reads those more reliably than raw strings. Every single quote becomes a double one.
inline QJsonObject objectFromSingleQuotedJson(QByteArray text)
{
    return objectFromJson(text.replace('\'', '"'));
}

inline QJsonArray arrayFromSingleQuotedJson(QByteArray text)
{
    return arrayFromJson(text.replace('\'', '"'));
}

// The object or array on one line, so QCOMPARE shows both documents when they differ; any other
// value is written as an empty object.
inline QByteArray compactJson(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace tmsl::test
