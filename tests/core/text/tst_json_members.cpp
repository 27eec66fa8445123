/*
 * Checks that JsonMembers gives the same answers as the QJsonObject it is built from, for present
 * and missing keys and for objects of different sizes. The generated objects mix all JSON types,
 * so an answer taken from a neighbouring key shows up as a wrong type or value.
 */
#include "core/text/json_members.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

namespace {

// An object of count members "k0" … whose values take every JSON type in turn.
QJsonObject membersObject(int count)
{
    QJsonObject object;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        // The type repeats every six members, and the number i inside most values tells members of
        // the same type apart.
        switch (i % 6) {
        case 0: object.insert(key, QStringLiteral("文本 %1").arg(i)); break;
        case 1: object.insert(key, i * 1.5); break;
        // Here i is 2, 8, 14, 20 and so on, so the result alternates between false and true.
        case 2: object.insert(key, i % 4 == 0); break;
        case 3: object.insert(key, QJsonValue::Null); break;
        case 4: object.insert(key, QJsonArray{i, QStringLiteral("a")}); break;
        default: object.insert(key, QJsonObject{{QStringLiteral("inner"), i}}); break;
        }
    }
    return object;
}

} // namespace

class TstJsonMembers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyGetsTheObjectsOwnAnswer_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("a binding") << 7;
        QTest::newRow("the most read out") << 24;
        // Larger objects are asked directly.
        QTest::newRow("large") << 40;
    }
    void everyKeyGetsTheObjectsOwnAnswer()
    {
        QFETCH(int, count);
        const QJsonObject object = membersObject(count);
        const JsonMembers members(object);
        // Goes three keys past the end, so each size, the empty object included, is also asked for
        // keys it lacks.
        for (int i = 0; i < count + 3; ++i) {
            // The view below does not own its characters, so the bytes need a variable that
            // outlives it.
            const QByteArray key = QStringLiteral("k%1").arg(i).toLatin1();
            const QLatin1StringView name(key);
            QCOMPARE(members.value(name), object.value(name));
            QCOMPARE(members.contains(name), object.contains(name));
        }
        // A missing key, as QJsonObject answers it: undefined, not null.
        QVERIFY(members.value(QLatin1StringView("missing")).isUndefined());
        QVERIFY(!members.contains(QLatin1StringView("")));
    }

    void keysAreComparedExactly()
    {
        // The keys differ only in case or by a trailing blank, so a lookup that folds case or
        // trims would return the wrong member.
        const QJsonObject object =
            QJsonDocument::fromJson(R"({"canId": "1A0", "canid": 5, "canId ": true, "é": "x"})").object();
        const JsonMembers members(object);
        QCOMPARE(members.value(QLatin1StringView("canId")), QJsonValue(QStringLiteral("1A0")));
        QCOMPARE(members.value(QLatin1StringView("canid")), QJsonValue(5));
        QCOMPARE(members.value(QLatin1StringView("canId ")), QJsonValue(true));
        QVERIFY(members.value(QLatin1StringView("CANID")).isUndefined());
        // The same letter in two encodings: two UTF-8 bytes in the JSON source, the single Latin-1
        // byte E9 in the name asked for.
        QCOMPARE(members.value(QLatin1StringView("\xe9")), QJsonValue(QStringLiteral("x")));
    }
};

TMSL_TEST_GUILESS_MAIN(TstJsonMembers)
#include "tst_json_members.moc"
