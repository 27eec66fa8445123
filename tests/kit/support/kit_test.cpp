#include "tests/kit/support/kit_test.h"

#include "kit/config.h"
#include "kit/theme.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

namespace LumoraQt::test {

void resetKit()
{
    // QTest forgets the pattern when the test function ends, so init() renews it every time.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse (application )?stylesheet")));
    LumoraConfig::instance()->reset();
    ThemeManager::instance()->setTheme(Theme::Light);
    ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
}

bool SignalRecorder::record(const QObject *sender, const QMetaMethod &signal)
{
    if (!sender || !signal.isValid() || signal.methodType() != QMetaMethod::Signal)
        return false;
    // Each hook answers as a method index past QObject's own, as QSignalSpy does.
    const int slot = QObject::staticMetaObject.methodCount() + int(m_hooks.size());
    if (!QMetaObject::connect(sender, signal.methodIndex(), this, slot, Qt::DirectConnection))
        return false;
    m_hooks.append({sender, signal});
    return true;
}

void SignalRecorder::recordAll(const QObject *sender)
{
    if (!sender)
        return;
    const QMetaObject *meta = sender->metaObject();
    for (int index = 0; index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        if (method.methodType() == QMetaMethod::Signal && method.access() != QMetaMethod::Private)
            record(sender, method);
    }
}

QStringList SignalRecorder::names() const
{
    QStringList result;
    for (const Emission &emission : m_emissions)
        result.append(QString::fromLatin1(emission.signal));
    return result;
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < m_hooks.size()) {
        const Hook &hook = m_hooks.at(id);
        Emission emission{hook.sender, hook.signal.name(), {}};
        for (int index = 0; index < hook.signal.parameterCount(); ++index)
            emission.arguments.append(QVariant(hook.signal.parameterMetaType(index), arguments[index + 1]));
        m_emissions.append(emission);
    }
    return -1;
}

QImage renderWidget(QWidget *widget)
{
    if (!widget)
        return QImage();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QImage renderPainted(QWidget *widget)
{
    if (!widget)
        return QImage();
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixelAt(QWidget *widget, const QPoint &point)
{
    const QImage image = renderWidget(widget);
    if (!image.valid(point))
        return QColor();
    return image.pixelColor(point);
}

bool sameColor(const QColor &actual, const QColor &expected, int tolerance)
{
    if (!actual.isValid() || !expected.isValid())
        return actual.isValid() == expected.isValid();
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QString colorText(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexRgb) + QStringLiteral("%1").arg(color.alpha(), 2, 16, QLatin1Char('0'))
                           : QStringLiteral("invalid");
}

} // namespace LumoraQt::test
