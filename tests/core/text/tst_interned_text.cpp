#include "core/text/interned_text.h"
#include "tests/support/test_main.h"

#include <QList>
#include <QTest>
#include <QThread>

#include <memory>

using namespace tmsl;

Q_DECLARE_METATYPE(tmsl::InternedText::Pool)

namespace {

// An interned string points at the store's copy and carries no reference count.
bool isInterned(QString text)
{
    return text.data_ptr().d_ptr() == nullptr && !text.isNull();
}

} // namespace

class TstInternedText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textsComeBackAsTheOrdinaryConversion_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("interned");
        QTest::newRow("key") << QByteArray("temp") << true;
        QTest::newRow("blanks inside") << QByteArray(" a b ") << true;
        QTest::newRow("latin-1 bytes") << QByteArray("\xe9t\xe9\xff\x80") << true;
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << true;
        QTest::newRow("longest") << QByteArray(InternedText::kLongest, 'k') << true;
        QTest::newRow("too long") << QByteArray(InternedText::kLongest + 1, 'k') << false;
    }
    void textsComeBackAsTheOrdinaryConversion()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, interned);
        const QLatin1StringView view(bytes.constData(), bytes.size());
        const QString first = InternedText::latin1(view);
        const QString second = InternedText::latin1(view);
        const QString ordinary(view);
        QCOMPARE(first, ordinary);
        QCOMPARE(first.isNull(), ordinary.isNull());
        QCOMPARE(first.size(), bytes.size());
        QCOMPARE(isInterned(first), interned);
        if (interned) {
            // One copy, ended by a zero as every QString's characters are.
            QCOMPARE(second.constData(), first.constData());
            QCOMPARE(first.constData()[first.size()], QChar(0));
            // A change to a copy makes its own characters and leaves the store alone.
            QString changed = second;
            changed[0] = QLatin1Char('#');
            QCOMPARE(InternedText::latin1(view), ordinary);
        }
    }

    void emptyTextsAsTheOrdinaryConversion()
    {
        const char *const bytes = "";
        QCOMPARE(InternedText::latin1(QLatin1StringView(bytes, qsizetype(0))).isNull(), QString(QLatin1StringView(bytes, qsizetype(0))).isNull());
        QVERIFY(InternedText::latin1(QLatin1StringView()).isNull());
    }

    void threadsShareOneCopy()
    {
        constexpr int kThreads = 4;
        constexpr int kTexts = 300;
        QList<QList<QString>> results(kThreads);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([&results, t] {
                for (int i = 0; i < kTexts; ++i) {
                    // Each thread walks the texts from another starting point.
                    const QByteArray bytes = "thread-key-" + QByteArray::number((i + t * 75) % kTexts);
                    results[t].append(InternedText::latin1(QLatin1StringView(bytes)));
                }
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            QVERIFY(thread->wait(30000));
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kTexts; ++i) {
                const QString &text = results[t][i];
                const QString &reference = results[0][(i + t * 75) % kTexts];
                QCOMPARE(text, QStringLiteral("thread-key-%1").arg((i + t * 75) % kTexts));
                QCOMPARE(text.constData(), reference.constData());
            }
        }
    }

    // Last: it fills the process-wide stores, the texts' first, so the keys' is still open then.
    void pastTheBudgetTextsAreOrdinary_data()
    {
        QTest::addColumn<InternedText::Pool>("pool");
        QTest::addColumn<InternedText::Pool>("other");
        QTest::addColumn<bool>("otherOpen"); // the other store is not full yet
        QTest::newRow("values") << InternedText::Pool::Values << InternedText::Pool::Keys << true;
        QTest::newRow("keys") << InternedText::Pool::Keys << InternedText::Pool::Values << false;
    }
    void pastTheBudgetTextsAreOrdinary()
    {
        QFETCH(InternedText::Pool, pool);
        QFETCH(InternedText::Pool, other);
        QFETCH(bool, otherOpen);
        const qsizetype otherStored = InternedText::storedCharacters(other);
        qsizetype made = 0;
        QString last;
        // Distinct texts until the store is full; each still reads back right.
        while (InternedText::storedCharacters(pool) + 11 <= InternedText::kBudget) {
            const QByteArray bytes = QByteArray::number(made++).rightJustified(10, 'x');
            last = InternedText::latin1(QLatin1StringView(bytes), pool);
            QCOMPARE(last, QString::fromLatin1(bytes));
            QVERIFY(isInterned(last));
        }
        const qsizetype stored = InternedText::storedCharacters(pool);
        QVERIFY(stored <= InternedText::kBudget);
        const QString overflow = InternedText::latin1(QLatin1StringView("a text past the budget"), pool);
        QCOMPARE(overflow, QStringLiteral("a text past the budget"));
        QVERIFY(!isInterned(overflow));
        QCOMPARE(InternedText::storedCharacters(pool), stored);
        // What the store holds is still handed out from it.
        const QByteArray again = QByteArray::number(made - 1).rightJustified(10, 'x');
        QCOMPARE(InternedText::latin1(QLatin1StringView(again), pool).constData(), last.constData());
        // The other store took none of it, and still keeps a new text.
        QCOMPARE(InternedText::storedCharacters(other), otherStored);
        if (otherOpen)
            QVERIFY(isInterned(InternedText::latin1(QLatin1StringView("a text after the other store filled"), other)));
    }
};

TMSL_TEST_GUILESS_MAIN(TstInternedText)
#include "tst_interned_text.moc"
