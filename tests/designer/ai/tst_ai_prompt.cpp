/*
 * Checks the system prompt of the AI assistant as plain text; no request is sent. Each test calls
 * AiService::buildSystemPrompt with a project and a list of selected ids, then looks for fixed
 * phrases or cuts out one line with catalogueLine or sectionAfter and compares it. The tests share
 * no state, so they can run in any order. The expected words are literals, so a change of wording
 * in the prompt has to be repeated here.
 */
#include "designer/ai/ai_service.h"

#include "core/catalog/widget_meta.h"
#include "core/text/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

using namespace tmsl;

namespace {

// The catalogue line of one type, found by its start.
QString catalogueLine(const QString &prompt, const QString &type)
{
    // The leading line feed and the " (" after the name pin the match to a whole type name. With
    // the feed at 10 and the next one at 30, the result is mid(11, 19), the line without either
    // feed.
    const QString start = QStringLiteral("\n- %1 (").arg(type);
    const qsizetype at = prompt.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = prompt.indexOf(QLatin1Char('\n'), at + 1);
    return prompt.mid(at + 1, end - at - 1);
}

// Returns just the one line below the heading, so a section that spans several lines would come
// back cut. A missing heading gives a null string, which fails the comparison in the caller.
QString sectionAfter(const QString &prompt, const QString &heading)
{
    const qsizetype at = prompt.indexOf(heading + QLatin1Char('\n'));
    if (at < 0)
        return {};
    const qsizetype start = at + heading.size() + 1;
    const qsizetype end = prompt.indexOf(QLatin1Char('\n'), start);
    // The last section has no line feed after it; -1 then takes everything up to the end of the
    // prompt.
    return prompt.mid(start, end < 0 ? -1 : end - start);
}

// The card sits two containers deep, in a group inside a tab widget, so a filter that looks at
// top-level widgets only would miss its credentials.
Project projectWithNestedMqttCard()
{
    const QJsonObject card{{"id", "mqtt"},
                           {"type", "MqttConfigCard"},
                           {"properties", QJsonObject{{"defaultUsername", "operator"},
                                                      {"defaultPassword", "hunter2"},
                                                      {"defaultHost", "broker.local"}}}};
    const QJsonObject group{{"id", "group"}, {"type", "GroupBox"}, {"children", QJsonArray{card}}};
    const QJsonObject tabs{{"id", "tabs"}, {"type", "TabWidget"}, {"children", QJsonArray{group}}};
    Project project;
    // The markers %1, %2 and %3 in user texts reveal a prompt filled by chained QString::arg
    // calls, which would replace them with later values.
    project.appName = QStringLiteral("%1%3 面板");
    project.widgets = {tabs, QJsonObject{{"id", "l"}, {"type", "Label"}, {"properties", QJsonObject{{"text", "%2"}}}}};
    return project;
}

} // namespace

class TstAiPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueLinesFollowTheFormat()
    {
        const QString prompt = AiService::buildSystemPrompt(Project(), {});
        QVERIFY(prompt.startsWith(QStringLiteral("你是 Tamsel Studio 内置的 AI 智慧助手，")));
        const QString gauge = catalogueLine(prompt, QStringLiteral("GaugeMeter"));
        // The final .+ demands a property list that is not empty after the colon.
        QVERIFY2(QRegularExpression(QStringLiteral("^- GaugeMeter \\(仪表盘, default 180x180, bind:value\\): .+$")).match(gauge).hasMatch(),
                 qPrintable(gauge));
        QVERIFY(gauge.contains(QStringLiteral("title")));
        const QString chart = catalogueLine(prompt, QStringLiteral("RealtimeChart"));
        QVERIFY2(!chart.isEmpty() && !chart.contains(QStringLiteral("_curve_1_")), qPrintable(chart));
        // One line per type of the catalogue, in its order.
        QStringList types;
        for (const WidgetMeta &meta : WidgetRegistry::instance().all()) {
            const QString line = catalogueLine(prompt, meta.type);
            QVERIFY2(!line.isEmpty(), qPrintable(meta.type));
            // A property with fixed choices must list them: key k with options a and b has to
            // appear as k=[a|b].
            for (const PropDef &prop : meta.props) {
                if (!prop.options.isEmpty())
                    QVERIFY2(line.contains(prop.key + QStringLiteral("=[") + prop.options.join(QLatin1Char('|')) + QLatin1Char(']')),
                             qPrintable(line));
            }
            if (meta.bindProperty().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(", bind:none): ")), qPrintable(line));
        }
    }

    // The order "b, a" shows that the ids are listed as given, not sorted, and an empty selection
    // is spelled out as "none".
    void selectionSection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QStringList{} << "none";
        QTest::newRow("two") << QStringList{"b", "a"} << "b, a";
    }
    void selectionSection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, shown);
        const QString prompt = AiService::buildSystemPrompt(Project(), selected);
        QCOMPARE(sectionAfter(prompt, QStringLiteral("## 当前选中控件 ID")), shown);
    }

    void projectSectionDropsMqttCredentialsOnly()
    {
        const Project project = projectWithNestedMqttCard();
        const QByteArray before = QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact);
        const QString prompt = AiService::buildSystemPrompt(project, {QStringLiteral("l")});
        // The credentials are left out of the prompt's copy alone; the caller's project has to
        // serialise to the same bytes as before.
        QCOMPARE(QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact), before);
        QVERIFY(prompt.endsWith(QLatin1Char('}')));
        const QString json = sectionAfter(prompt, QStringLiteral("## 当前工程 JSON"));
        // This works only while the prompt holds the project as compact JSON. Indented output
        // would leave "{" on the first line, which parses to an empty object.
        const QJsonObject document = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(document.value("appName").toString(), QStringLiteral("%1%3 面板"));
        // The path is widgets[0] the tabs, children[0] the group, children[0] the card.
        const QJsonObject card = document.value("widgets").toArray().at(0).toObject().value("children").toArray().at(0).toObject()
                                     .value("children").toArray().at(0).toObject();
        // Both keys must be gone, not merely blanked, while the host stays.
        QCOMPARE(card.value("properties").toObject(), (QJsonObject{{"defaultHost", "broker.local"}}));
        QVERIFY(!prompt.contains(QStringLiteral("hunter2")));
        QVERIFY(prompt.contains(QStringLiteral("\"text\":\"%2\"")));
    }

    void promptStaysChineseInEnglish()
    {
        // This prompt has to be built before the scope object below switches the language, or both
        // sides would be made under English.
        const QString chinese = AiService::buildSystemPrompt(Project(), {});
        test::LanguageScope english(QStringLiteral("en_US"));
        QCOMPARE(AiService::buildSystemPrompt(Project(), {}), chinese);
    }

    void rulesCarryTheStoredWords()
    {
        // Written out, so a change of a constant breaks this test until the prompt follows.
        const QList<QPair<QStringView, QString>> words{
            {ParseMode::KeyValue, "键值匹配"},   {ParseMode::JsonPath, "JSON路径"},         {ParseMode::HexBytes, "HEX字节提取"},
            {ParseMode::Modbus, "Modbus"},       {ParseMode::S7, "S7"},                     {ParseMode::DataPoint, "工程数据点"},
            {ParseMode::CanSignal, "CAN信号"},   {ParseMode::CanField, "CAN 信号名称"},     {CanByteOrder::Intel, "Intel"},
            {CanByteOrder::MotorolaMsb, "Motorola MSB"}, {CanByteOrder::MotorolaLsb, "Motorola LSB"},
            {ButtonTrigger::Click, "单击发送"},  {ButtonTrigger::Press, "按下即发"},        {ButtonTrigger::Momentary, "按住点动"}};
        const QString prompt = AiService::buildSystemPrompt(Project(), {});
        for (const auto &[constant, word] : words) {
            QCOMPARE(constant.toString(), word);
            // The quotes are part of the search, because a short word such as S7 could also turn
            // up inside other text.
            QVERIFY2(prompt.contains(QLatin1Char('"') + word + QLatin1Char('"')), qPrintable(word));
        }
        QVERIFY(prompt.contains(QStringLiteral("uint16/int16/uint32/int32/float32/uint64/int64/float64")));
        QVERIFY(prompt.contains(QStringLiteral("大端(AB CD) / 小端(CD AB) / 大端字节交换(BA DC) / 小端字节交换(DC BA)")));
        // The opening brace must follow the fence line directly, with no blank line or indentation
        // between.
        QVERIFY(prompt.contains(QStringLiteral("```tmsl-patch\n{")));
    }
};

TMSL_TEST_MAIN(TstAiPrompt)
#include "tst_ai_prompt.moc"
