#pragma once

#include <QString>
#include <QStringView>

namespace tmsl {

// A stored word of the project vocabulary: a view of a static UTF-16 literal, constant-initialised,
// so it is ready before any static initialiser runs. Turning it into a QString shares the literal
// (QString::fromRawData), so making, copying and comparing never allocate.
struct Word : QStringView {
    template <qsizetype N>
    constexpr Word(const char16_t (&text)[N]) noexcept : QStringView(text, N - 1) {}

    operator QString() const { return QString::fromRawData(reinterpret_cast<const QChar *>(data()), size()); }
    QString toString() const { return *this; }

    friend bool operator==(const QString &a, Word b) noexcept { return QStringView(a) == QStringView(b); }
    friend bool operator==(Word a, const QString &b) noexcept { return QStringView(a) == QStringView(b); }
    friend bool operator!=(const QString &a, Word b) noexcept { return !(a == b); }
    friend bool operator!=(Word a, const QString &b) noexcept { return !(a == b); }
    friend QString operator+(const QString &a, Word b) { return a + QStringView(b); }
    friend QString operator+(Word a, const QString &b) { return QStringView(a) + b; }
};

} // namespace tmsl
