// The in-place comparisons of the receive dispatch, each against the plain comparison it stands for.
#include "runtime/same_bits.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <limits>
#include <vector>

using namespace tmsl;

namespace {

// The texts a record or a source may carry: owned, over raw data, literal, null.
enum class Held { Owned, Raw, Literal, Null };

} // namespace

class TestSameBits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every length up to past the two-word compare, the texts equal or apart in one character at
    // every position, each side owned, over raw data or the same characters.
    void sameCharactersIsTextEquality_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("changedAt");
        QTest::addColumn<int>("leftHeld");
        QTest::addColumn<int>("rightHeld");
        QTest::addColumn<bool>("sameBuffer");
        const QList<std::pair<Held, Held>> holds{{Held::Owned, Held::Owned},
                                                 {Held::Raw, Held::Owned},
                                                 {Held::Owned, Held::Raw},
                                                 {Held::Raw, Held::Raw}};
        for (int size = 0; size <= 20; ++size) {
            for (int changedAt = -1; changedAt < size; ++changedAt) {
                for (const auto &[left, right] : holds) {
                    QTest::addRow("%d chars, changed at %d, held %d/%d", size, changedAt, int(left), int(right))
                        << size << changedAt << int(left) << int(right) << false;
                }
            }
            // One buffer on both sides: the same characters at the same place.
            QTest::addRow("%d chars, one raw buffer", size) << size << -1 << int(Held::Raw) << int(Held::Raw) << true;
        }
    }

    void sameCharactersIsTextEquality()
    {
        QFETCH(int, size);
        QFETCH(int, changedAt);
        QFETCH(int, leftHeld);
        QFETCH(int, rightHeld);
        QFETCH(bool, sameBuffer);
        // Buffers exactly as long as the texts, so that a read past either end shows under a sanitizer.
        std::vector<char16_t> leftChars(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            leftChars[size_t(i)] = char16_t(u'a' + (i * 7) % 26);
        std::vector<char16_t> rightChars = leftChars;
        if (changedAt >= 0)
            rightChars[size_t(changedAt)] = char16_t(leftChars[size_t(changedAt)] ^ 0x0100);
        const auto make = [size](std::vector<char16_t> &chars, int held) {
            const auto *data = reinterpret_cast<const QChar *>(chars.data());
            return Held(held) == Held::Raw ? QString::fromRawData(data, size) : QString(data, size);
        };
        const QString left = make(leftChars, leftHeld);
        const QString right = sameBuffer ? left : make(rightChars, rightHeld);
        QCOMPARE(sameCharacters(left, right), left == right);
        QCOMPARE(sameCharacters(right, left), left == right);
        QVERIFY(sameCharacters(left, left));
    }

    // Texts of other lengths, null and empty ones, literals and the characters past a text's end.
    void sameCharactersTellsTextsOfOtherShapes_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        const QString word = QStringLiteral("temperature");
        QTest::newRow("null and null") << QString() << QString();
        QTest::newRow("null and empty") << QString() << QString("");
        QTest::newRow("empty and a character") << QString("") << QString("t");
        QTest::newRow("literal and owned") << QStringLiteral("temp") << QString::fromLatin1("temp");
        QTest::newRow("literal and other") << QStringLiteral("temp") << QString::fromLatin1("tamp");
        QTest::newRow("prefix of one buffer") << QString::fromRawData(word.constData(), 4)
                                              << QString::fromRawData(word.constData(), 5);
        QTest::newRow("same start, other end") << QString::fromRawData(word.constData(), 4) << QString("temx");
        QTest::newRow("shared, one shorter") << word << word.left(10);
        QTest::newRow("eight alike, ninth apart") << QString("abcdefghi") << QString("abcdefghj");
        QTest::newRow("four alike, fifth apart") << QString("abcde") << QString("abcdx");
        QTest::newRow("long alike") << QString(40, QChar(u'k')) << QString(40, QChar(u'k'));
        QTest::newRow("long, last apart") << QString(40, QChar(u'k')) << QString(39, QChar(u'k')) + u'j';
        QTest::newRow("wide characters") << QString::fromUtf8("温度") << QString::fromUtf8("温度");
        QTest::newRow("wide characters apart") << QString::fromUtf8("温度") << QString::fromUtf8("湿度");
    }

    void sameCharactersTellsTextsOfOtherShapes()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(sameCharacters(left, right), left == right);
        QCOMPARE(sameCharacters(right, left), left == right);
    }

    // A kept result stands for a new one only for one value of one type, bit for bit.
    void sameScalarBitsIsOneValueOfOneType_data()
    {
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("right");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal reals") << QVariant(2.5) << QVariant(2.5) << true;
        QTest::newRow("zero and minus zero") << QVariant(0.0) << QVariant(-0.0) << false;
        QTest::newRow("real and integer") << QVariant(2.0) << QVariant(2) << false;
        QTest::newRow("equal integers") << QVariant(-7) << QVariant(-7) << true;
        QTest::newRow("other integers") << QVariant(7) << QVariant(8) << false;
        QTest::newRow("equal unsigned") << QVariant(7u) << QVariant(7u) << true;
        QTest::newRow("int and unsigned") << QVariant(7) << QVariant(7u) << false;
        QTest::newRow("long long") << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40) << true;
        QTest::newRow("long long apart") << QVariant(qlonglong(1) << 40) << QVariant((qlonglong(1) << 40) + 1)
                                         << false;
        QTest::newRow("unsigned long long") << QVariant(std::numeric_limits<qulonglong>::max())
                                            << QVariant(std::numeric_limits<qulonglong>::max()) << true;
        QTest::newRow("truths") << QVariant(true) << QVariant(true) << true;
        QTest::newRow("truths apart") << QVariant(true) << QVariant(false) << false;
        QTest::newRow("texts") << QVariant(QString("1")) << QVariant(QString("1")) << false;
        QTest::newRow("invalid") << QVariant() << QVariant() << false;
        QTest::newRow("null reals") << QVariant(QMetaType::fromType<double>()) << QVariant(QMetaType::fromType<double>())
                                    << false;
    }

    void sameScalarBitsIsOneValueOfOneType()
    {
        QFETCH(QVariant, left);
        QFETCH(QVariant, right);
        QFETCH(bool, same);
        QCOMPARE(sameScalarBits(left, right), same);
        QCOMPARE(sameScalarBits(right, left), same);
        // The typed form says the same for values of one interface that are not null.
        const QVariant::Private &x = left.data_ptr();
        const QVariant::Private &y = right.data_ptr();
        if (x.packedType == y.packedType && x.packedType != 0 && !x.is_null && !y.is_null)
            QCOMPARE(sameScalarBytes(x, y, left.typeId()), same);
    }
};

TMSL_TEST_APPLESS_MAIN(TestSameBits)
#include "tst_same_bits.moc"
