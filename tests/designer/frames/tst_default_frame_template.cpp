// The template a send gets from its inputs, and the CAN signal names that decide signal mode.
#include "designer/frames/default_frame_template.h"

#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace tmsl;

namespace {

// Checks two functions row by row: defaultFrameTemplate, which makes a template string from send
// properties, CAN sources and input samples, and signalNames, which gives the signal names a CAN
// send can use. The data functions describe a send with sendWith and name signal texts and labels
// as plain strings. The test bodies turn those into sources through sourcesOf and into samples
// through labelled just before the call. The signal text here defines speed before mode in message
// 100, and several rows depend on that order.
const QString kSpeedMode = QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"\n"
                                          "100 mode : 8|8@1+ (1,0) [0|255] \"\"\n");

// Each pair is inputId, variable (an empty variable is left out of the row).
QJsonObject sendWith(const QString &mode, const QList<QPair<QString, QString>> &inputs, const QString &canId = {})
{
    QJsonArray rows;
    for (const auto &[inputId, variable] : inputs) {
        QJsonObject row{{"inputId", inputId}};
        if (!variable.isEmpty())
            row.insert("variable", variable);
        rows.append(row);
    }
    // The flag is set whatever the mode, so the JSON rows use their inputs by default. The row
    // that needs it off overwrites it afterwards.
    QJsonObject properties{{"commandMode", mode}, {"commandInputs", rows}, {"jsonUseInputs", true}};
    if (!canId.isEmpty())
        properties.insert("canId", canId);
    return properties;
}

// An empty text gives a source without a signal set.
QList<CanPreviewSource> sourcesOf(const QStringList &inlineTexts)
{
    QList<CanPreviewSource> sources;
    for (const QString &text : inlineTexts) {
        CanPreviewSource source;
        // The number comes from the list size before the append, so a source without a signal set
        // also takes one: an empty text followed by kSpeedMode gives can1 without a set and can2
        // with one.
        source.cardId = QStringLiteral("can%1").arg(sources.size() + 1);
        if (!text.isEmpty()) {
            QString error;
            // A null result means the text did not build. That has to end the run, because a null
            // set would otherwise pass for the source without signals that an empty text asks for.
            source.signalSet = CanSignalSet::build(nullptr, text, &error);
            if (!source.signalSet)
                qFatal("fixture: %s", qPrintable(error));
        }
        sources.append(source);
    }
    return sources;
}

using Labels = QMap<QString, QString>;

// The value is 1 for each sample, since the rows vary the label alone.
CommandInputSamples labelled(const Labels &labels)
{
    CommandInputSamples samples;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        samples.insert(it.key(), CommandInputSample{QVariant(1), it.value(), std::nullopt});
    return samples;
}

using Inputs = QList<QPair<QString, QString>>;
// Neither the ids nor the variables match a signal in kSpeedMode, so in CAN mode these inputs show
// the unmatched case.
const Inputs kAB{{"pa", "a"}, {"pb", "b"}};

} // namespace

class DefaultFrameTemplateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void templateFollowsModeInputsAndSignals_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<Labels>("labels");
        QTest::addColumn<QString>("expected");

        const Labels none;
        const QStringList noSources;
        QTest::newRow("text") << sendWith("文本", kAB) << noSources << none << QString("a={a},b={b}");
        QTest::newRow("text by empty mode") << sendWith("", kAB) << noSources << none << QString("a={a},b={b}");
        QTest::newRow("json members without blanks") << sendWith("JSON", kAB) << noSources << none
                                                     << QString(R"({"a":{a},"b":{b}})");
        // Without inputs the JSON form must not shrink to an empty object "{}"; the result is an
        // empty string.
        QTest::newRow("json without inputs is empty, not braces") << sendWith("JSON", {}) << noSources << none
                                                                  << QString();
        // The inputs are those of the JSON row above and just the flag differs, so the empty
        // result can come from nothing else.
        QJsonObject jsonOff = sendWith("JSON", kAB);
        jsonOff.insert("jsonUseInputs", false);
        QTest::newRow("json not using inputs") << jsonOff << noSources << none << QString();
        QTest::newRow("text without inputs") << sendWith("文本", {}) << noSources << none << QString();
        QTest::newRow("hex tokens joined by a blank") << sendWith("HEX", kAB) << noSources << none
                                                      << QString("{a} {b}");
        QTest::newRow("hex without inputs") << sendWith("HEX", {}) << noSources << none << QString();
        QTest::newRow("can without signal set like hex") << sendWith("CAN", kAB, "100") << QStringList{QString()}
                                                         << none << QString("{a} {b}");
        // p1 matches by its variable speed. The variable x of p2 is no signal, but its label mode
        // is, so the label supplies the signal name while the placeholder keeps the variable:
        // mode={x}.
        QTest::newRow("can picks variable then label")
            << sendWith("CAN", {{"p1", "speed"}, {"p2", "x"}}, "100") << QStringList{kSpeedMode}
            << Labels{{"p2", "mode"}} << QString("speed={speed},mode={x}");
        // Unmatched inputs become bare placeholders. They are still joined by a comma, as the send
        // stays in signal mode, where raw bytes would be joined by a blank.
        QTest::newRow("can names without a match keep comma")
            << sendWith("CAN", kAB, "100") << QStringList{kSpeedMode} << none << QString("{a},{b}");
        // p1 takes speed. Both the variable and the label of p2 name that same signal, so nothing
        // is left for it and it ends as a bare {speed}.
        QTest::newRow("can signal taken once")
            << sendWith("CAN", {{"p1", "speed"}, {"p2", "speed"}}, "100") << QStringList{kSpeedMode}
            << Labels{{"p2", "speed"}} << QString("speed={speed},{speed}");
        // The variable of p2 names a signal already taken, so the search goes on to its label,
        // mode, which is still free.
        QTest::newRow("can second input moves on to its label")
            << sendWith("CAN", {{"p1", "speed"}, {"p2", "speed"}}, "100") << QStringList{kSpeedMode}
            << Labels{{"p2", "mode"}} << QString("speed={speed},mode={speed}");
        QTest::newRow("can picks by input id")
            << sendWith("CAN", {{"mode", "x"}}, "100") << QStringList{kSpeedMode} << none << QString("mode={x}");
        QTest::newRow("can signal names are case sensitive")
            << sendWith("CAN", {{"p1", "Speed"}}, "100") << QStringList{kSpeedMode} << none << QString("{Speed}");
        // kSpeedMode defines message 100 alone, so 300 has no signals and the inputs are joined by
        // a blank, as for HEX.
        QTest::newRow("can message without signals works on bytes")
            << sendWith("CAN", kAB, "300") << QStringList{kSpeedMode} << none << QString("{a} {b}");
        // The rows carry no variable, and the placeholders are numbered by position: {p1} and
        // {p2}, not the ids pa and pb.
        QTest::newRow("can default variables") << sendWith("CAN", {{"pa", ""}, {"pb", ""}}, "100")
                                               << noSources << none << QString("{p1} {p2}");
        QTest::newRow("modbus list") << sendWith("Modbus", kAB) << noSources << none << QString();
        QTest::newRow("unknown mode") << sendWith("串口", kAB) << noSources << none << QString();
        QTest::newRow("s7") << QJsonObject{{"commandMode", "S7"}, {"s7InputId", "pa"}} << noSources << none
                            << QString();
    }

    void templateFollowsModeInputsAndSignals()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, sources);
        QFETCH(Labels, labels);
        QFETCH(QString, expected);
        QCOMPARE(defaultFrameTemplate(properties, sourcesOf(sources), labelled(labels)), expected);
    }

    void modbusWriteListUsesNoTemplate()
    {
        QJsonObject properties = sendWith("Modbus", kAB);
        // Function 16 takes a list of values, and its inputs must not produce a template either.
        properties.insert("mbFunc", "16 写多个寄存器");
        QCOMPARE(defaultFrameTemplate(properties, {}, {}), QString());
    }

    void signalNamesIntersectSources_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("expected");

        // Holds the two signals of kSpeedMode in the opposite order and adds gear. As first source
        // it shows whose order is kept, and that a signal missing from another source is dropped.
        const QString modeSpeed = QStringLiteral("100 mode : 0|8@1+ (1,0) [0|255] \"\"\n"
                                                 "100 speed : 8|8@1+ (1,0) [0|255] \"\"\n"
                                                 "100 gear : 16|8@1+ (1,0) [0|255] \"\"\n");
        const QString otherMessage = QStringLiteral("200 level : 0|8@1+ (1,0) [0|255] \"\"\n");
        const QJsonObject can100 = sendWith("CAN", kAB, "100");

        QTest::newRow("one source in definition order") << can100 << QStringList{kSpeedMode}
                                                        << QStringList{"speed", "mode"};
        QTest::newRow("kept in the first source's order")
            << can100 << QStringList{modeSpeed, kSpeedMode} << QStringList{"mode", "speed"};
        QTest::newRow("sources without a set are skipped")
            << can100 << QStringList{QString(), kSpeedMode, QString()} << QStringList{"speed", "mode"};
        // This source has a signal set but no message 100, so it empties the intersection. A
        // source without a set is left out of it instead, as the row above shows.
        QTest::newRow("a message without signals gives none")
            << can100 << QStringList{kSpeedMode, otherMessage} << QStringList{};
        QTest::newRow("an id no source resolves gives none")
            << sendWith("CAN", kAB, "no such message") << QStringList{kSpeedMode} << QStringList{};
        // The blanks around the id must not stop it from finding message 100.
        QTest::newRow("trimmed id") << sendWith("CAN", kAB, " 100 ") << QStringList{kSpeedMode}
                                    << QStringList{"speed", "mode"};
        QTest::newRow("only for can") << sendWith("HEX", kAB, "100") << QStringList{kSpeedMode} << QStringList{};
        QTest::newRow("no sources") << can100 << QStringList{} << QStringList{};
    }

    void signalNamesIntersectSources()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, expected);
        QCOMPARE(signalNames(properties, sourcesOf(sources)), expected);
    }
};

TMSL_TEST_MAIN(DefaultFrameTemplateTest)
#include "tst_default_frame_template.moc"
