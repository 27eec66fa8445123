// Project logic as project files give it, through configuration, readings, parameters and the
// evaluation pass. Text that is not a JSON object becomes the expression of a calculated point.
#include "fuzz_check.h"
#include "runtime/project_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>

namespace {

// A JSON array at the top level is no object either, so its text also becomes an expression.
QJsonObject logicOf(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        return document.object();
    // Points a and k give the expression something to refer to: the input a+k becomes the
    // expression of c, with k starting at 2.
    const QJsonArray points{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("k")}, {QStringLiteral("initialValue"), 2}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("c")}, {QStringLiteral("expression"), QString::fromUtf8(bytes)}},
    };
    return QJsonObject{{QStringLiteral("points"), points}};
}

// Every point publishes its value exactly when it is Valid.
void checkPublished(const tmsl::ProjectData &data)
{
    const auto &points = data.points();
    for (auto it = points.cbegin(); it != points.cend(); ++it) {
        // A missing key yields a null QVariant, so a point that is not Valid passes whether it is
        // absent or stored as null. That is why the Valid case tests contains as well.
        const QVariant published = data.values().value(it.key());
        if (it->current.quality == tmsl::DataQuality::Valid)
            check(data.values().contains(it.key()) && published == it->current.value);
        else
            check(published.isNull());
    }
    // Calculated points may have only these two qualities, after invalidating a stream and
    // clearing values just as after an evaluation.
    for (const tmsl::ProjectData::DerivedPoint &derived : data.derivedPoints()) {
        const tmsl::DataQuality quality = data.sample(derived.name).quality;
        check(quality == tmsl::DataQuality::Valid || quality == tmsl::DataQuality::Invalid);
    }
}

} // namespace

// Drives one ProjectData through its life: configure, evaluate, feed samples and parameters, lose
// the stream, clear. The published values are checked after each evaluation and each of the last
// two steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tmsl::ProjectData projectData;
    // A clock that stands still keeps the result independent of how fast the run is.
    projectData.setMonotonicClock([] { return qint64(0); });
    projectData.configure(logicOf(bytes), QString());
    projectData.evaluate();
    checkPublished(projectData);

    tmsl::DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = tmsl::nextDataStream();
    // Names of the points with an expression, collected up front for the exception in the
    // parameter check below.
    QSet<QString> calculated;
    for (const tmsl::ProjectData::DerivedPoint &derived : projectData.derivedPoints())
        calculated.insert(derived.name);
    // The names are copied out first because the loop body changes the points it would otherwise
    // be iterating over.
    const QStringList names = projectData.points().keys();
    for (const QString &name : names) {
        projectData.setSample(name, QStringLiteral("42"), source, tmsl::DataQuality::Valid);
        for (const QString &text : {QStringLiteral("1"), QStringLiteral("on"), QStringLiteral("-1.5")}) {
            // Refusing a text is allowed for any point; only an accepted one has to leave the
            // parameter Valid.
            const bool set = projectData.setParameter(name, text, tmsl::ProjectData::ParameterErrors::Report);
            // A parameter that also has an expression is recomputed at once and may turn Invalid.
            check(!set || calculated.contains(name) || projectData.parameterSample(name).quality == tmsl::DataQuality::Valid);
        }
    }
    projectData.evaluate();
    checkPublished(projectData);
    // This is the stream all samples above were given, so the loss concerns every point whose
    // sample was accepted.
    projectData.invalidateStream(source.streamId);
    checkPublished(projectData);
    projectData.clearValues();
    checkPublished(projectData);
    return 0;
}
