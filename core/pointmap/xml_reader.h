#pragma once

// A small, strict XML reader for the parts of an .xlsx package: one document in memory, read as a
// stream of start and end tags with their text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <string_view>

namespace tmsl {

// Documents nest at most 256 elements deep with at most 128 attributes a tag; DTDs are refused, so
// no entity can expand. Any error is final: every later call returns false.
class XmlReader {
public:
    explicit XmlReader(QByteArray bytes) : m_bytes(std::move(bytes)) { m_error = !prepare(); }

    // To the root element's start tag: false for a malformed prolog or a document without root.
    bool toRoot();

    // The next child start tag of the current element; false at the element's end or on an error.
    bool nextChild() { return next(nullptr) == Token::Start; }

    // From a start tag past its end tag.
    bool skipElement();

    // From a start tag past its end tag, appending its text; a child element is an error.
    bool readText(QString &text);

    // After the root element: only comments, processing instructions and white space may follow.
    bool finish();

    bool hasError() const { return m_error; }
    bool atStart() const { return m_atStart; }

    // Local name of the current start tag (namespace prefixes do not matter).
    QByteArrayView name() const;

    // An attribute of the current start tag by its name as written: decoded into storage when it
    // holds references or white space, else a view of the document. Null when absent.
    std::optional<QByteArrayView> attributeBytes(QByteArrayView qualifiedName, QByteArray &storage) const;

    QString attribute(QByteArrayView qualifiedName) const;

    // The last attribute whose local name is localName; namespace declarations do not count.
    std::optional<QString> lastAttributeByLocalName(QByteArrayView localName) const;

private:
    enum class Token { Start, End, EndOfDocument, Error };
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value; // raw
    };

    bool fail();

    static QByteArrayView valueOf(const Attribute &attribute, QByteArray &storage);

    // Brings the document to UTF-8, checks every character and normalises line ends, once.
    bool prepare();

    QByteArrayView readName();

    bool skipSpace();

    // After "<": the name, the attributes and "/>" or ">".
    bool readStartTag(bool &selfClosing);

    bool appendText(QByteArrayView raw, QString *text);

    bool skipPast(std::string_view terminator);

    Token error();

    Token next(QString *text);

    QByteArray m_bytes;
    std::string_view m_text;
    qsizetype m_pos = 0;
    QVarLengthArray<QByteArrayView, 16> m_open;
    QByteArrayView m_name;
    QVarLengthArray<Attribute, 16> m_attributes;
    bool m_pendingEnd = false;
    bool m_rootSeen = false;
    bool m_atStart = false;
    bool m_error = false;
};

} // namespace tmsl
