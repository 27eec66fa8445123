// A JSON object that counts the calls that may change it. The canvas items' stored properties and
// bindings are edited in place by many callers that announce nothing; with the count an item tells
// in a few instructions that an object is still the one it wrote out last, instead of comparing it.
#pragma once

#include <QJsonObject>

#include <utility>

namespace tmsl {

class CountedJsonObject : public QJsonObject {
public:
    CountedJsonObject() = default;
    // Explicit, so that a choice between such an object and a plain one reads as the plain one.
    explicit CountedJsonObject(const QJsonObject &other) : QJsonObject(other) {}
    explicit CountedJsonObject(QJsonObject &&other) noexcept : QJsonObject(std::move(other)) {}
    CountedJsonObject(const CountedJsonObject &other) : QJsonObject(other) {}
    CountedJsonObject(CountedJsonObject &&other) noexcept : QJsonObject(std::move(other)) {}
    ~CountedJsonObject() = default;

    // Every assignment counts, whatever it brings: the count belongs to this object, not to the
    // content, so that a count never comes back after a change.
    CountedJsonObject &operator=(const QJsonObject &other)
    {
        QJsonObject::operator=(other);
        ++m_edits;
        return *this;
    }
    CountedJsonObject &operator=(QJsonObject &&other) noexcept
    {
        QJsonObject::operator=(std::move(other));
        ++m_edits;
        return *this;
    }
    CountedJsonObject &operator=(const CountedJsonObject &other)
    {
        return *this = static_cast<const QJsonObject &>(other);
    }
    CountedJsonObject &operator=(CountedJsonObject &&other) noexcept
    {
        return *this = static_cast<QJsonObject &&>(other);
    }

    // Changes a number that no earlier state of this object had; equal numbers mean no call that
    // could change the object came in between. Writes through an iterator or a value reference
    // count when the iterator or reference is taken.
    quint64 edits() const { return m_edits; }

    using QJsonObject::begin;
    using QJsonObject::end;
    using QJsonObject::find;
    using QJsonObject::operator[];

    void swap(QJsonObject &other) noexcept
    {
        QJsonObject::swap(other);
        ++m_edits;
    }
    iterator insert(const QString &key, const QJsonValue &value) { return counted().QJsonObject::insert(key, value); }
    iterator insert(QStringView key, const QJsonValue &value) { return counted().QJsonObject::insert(key, value); }
    iterator insert(QLatin1StringView key, const QJsonValue &value)
    {
        return counted().QJsonObject::insert(key, value);
    }
    void remove(const QString &key) { counted().QJsonObject::remove(key); }
    void remove(QStringView key) { counted().QJsonObject::remove(key); }
    void remove(QLatin1StringView key) { counted().QJsonObject::remove(key); }
    QJsonValue take(const QString &key) { return counted().QJsonObject::take(key); }
    QJsonValue take(QStringView key) { return counted().QJsonObject::take(key); }
    QJsonValue take(QLatin1StringView key) { return counted().QJsonObject::take(key); }
    iterator erase(iterator it) { return counted().QJsonObject::erase(it); }
    iterator begin() { return counted().QJsonObject::begin(); }
    iterator end() { return counted().QJsonObject::end(); }
    iterator find(const QString &key) { return counted().QJsonObject::find(key); }
    iterator find(QStringView key) { return counted().QJsonObject::find(key); }
    iterator find(QLatin1StringView key) { return counted().QJsonObject::find(key); }
    QJsonValueRef operator[](const QString &key) { return counted().QJsonObject::operator[](key); }
    QJsonValueRef operator[](QStringView key) { return counted().QJsonObject::operator[](key); }
    QJsonValueRef operator[](QLatin1StringView key) { return counted().QJsonObject::operator[](key); }

private:
    CountedJsonObject &counted()
    {
        ++m_edits;
        return *this;
    }

    quint64 m_edits = 0;
};

} // namespace tmsl
