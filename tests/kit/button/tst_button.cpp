#include "kit/button/button.h"
#include "kit/button/chip.h"
#include "kit/button/drop_down_button.h"
#include "kit/button/split_button.h"
#include "kit/button/status_button.h"
#include "kit/color.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::pixelAt;
using LumoraQt::test::sameColor;

namespace {

// One flat colour over 16 x 16, the icon size the kit's buttons start with, so a sample taken
// inside the icon shows either exactly this colour or what the button recoloured it to.
QIcon buttonTestSquare(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Records where and how the root paints its icon.
template <typename Base>
class IconRecorder : public Base {
public:
    using Base::Base;
    // Rectangle of the latest call, in the coordinates of the button.
    QRectF rect;
    // A painter's opacity lies between 0 and 1, so -1 tells a button that never painted its icon
    // from one that painted it transparent.
    qreal opacity = -1;
    int calls = 0;

protected:
    // Notes its values before handing on to the base, which may change the painter while drawing.
    // The button still paints its real icon, so recording does not alter its look. The parameter
    // hides the field of the same name, hence the explicit this.
    void drawIcon(QPainter *painter, const QRectF &rect) override
    {
        this->rect = rect;
        opacity = painter->opacity();
        ++calls;
        Base::drawIcon(painter, rect);
    }
};

using ButtonFactory = QAbstractButton *(*)(const QString &text, QWidget *parent);

// Each instance has the signature of ButtonFactory, so classes with a constructor taking text and
// parent fit in one table as plain function pointers. The parent owns the result.
template <typename Button>
QAbstractButton *makePushKind(const QString &text, QWidget *parent)
{
    return new Button(text, parent);
}

// Tool buttons are built from their parent alone and get the text afterwards, which gives them the
// same factory signature as the push buttons.
template <typename Button>
QAbstractButton *makeToolKind(const QString &text, QWidget *parent)
{
    auto *button = new Button(parent);
    button->setText(text);
    return button;
}

using IconButtonFactory = QAbstractButton *(*)(const QIcon &icon, const QString &text, QWidget *parent);

// Hands the icon to the constructor instead of calling setIcon later, because the two ways in are
// compared with each other further down.
template <typename Button>
QAbstractButton *makeIconPushKind(const QIcon &icon, const QString &text, QWidget *parent)
{
    return new Button(icon, text, parent);
}

// The shared push buttons built with their icon, by role.
const QList<std::pair<const char *, IconButtonFactory>> &iconBuiltKinds()
{
    // Each name here must also appear in sharedKinds, since the twin is looked up there under the
    // same name. The list is static, so the returned reference stays valid.
    static const QList<std::pair<const char *, IconButtonFactory>> kinds = {
        {"PushButton", makeIconPushKind<PushButton>},
        {"PrimaryPushButton", makeIconPushKind<PrimaryPushButton>},
        {"TransparentPushButton", makeIconPushKind<TransparentPushButton>},
        {"TogglePushButton", makeIconPushKind<TogglePushButton>},
        {"TransparentTogglePushButton", makeIconPushKind<TransparentTogglePushButton>},
        {"PillPushButton", makeIconPushKind<PillPushButton>},
    };
    return kinds;
}

// The buttons whose roles share their sheet through a stand-in, by role.
const QList<std::pair<const char *, ButtonFactory>> &sharedKinds()
{
    // The names do more than label rows. They are compared with the row's kind to find the
    // factory, and their beginnings and endings decide which states a kind is tested in, so a new
    // entry needs a name that fits those tests.
    static const QList<std::pair<const char *, ButtonFactory>> kinds = {
        {"PushButton", makePushKind<PushButton>},
        {"PrimaryPushButton", makePushKind<PrimaryPushButton>},
        {"TransparentPushButton", makePushKind<TransparentPushButton>},
        {"TogglePushButton", makePushKind<TogglePushButton>},
        {"TransparentTogglePushButton", makePushKind<TransparentTogglePushButton>},
        {"PillPushButton", makePushKind<PillPushButton>},
        {"DropDownPushButton", makePushKind<DropDownPushButton>},
        {"TransparentDropDownPushButton", makePushKind<TransparentDropDownPushButton>},
        {"PrimaryDropDownPushButton", makePushKind<PrimaryDropDownPushButton>},
        {"FilledPushButton", makePushKind<FilledPushButton>},
        {"OutlinedPushButton", makePushKind<OutlinedPushButton>},
        {"TextPushButton", makePushKind<TextPushButton>},
        {"LuminaPushButton", makePushKind<LuminaPushButton>},
        {"RoundPushButton", makePushKind<RoundPushButton>},
        {"HyperlinkButton", [](const QString &text, QWidget *parent) -> QAbstractButton * {
             // This constructor wants an address first, so the template does not fit. A lambda
             // without captures converts to the same function pointer type.
             return new HyperlinkButton(QStringLiteral("https://example.invalid/"), text, parent);
         }},
        {"Chip", makePushKind<Chip>},
        {"Tag", makePushKind<Tag>},
        {"ToolButton", makeToolKind<ToolButton>},
        {"PrimaryToolButton", makeToolKind<PrimaryToolButton>},
        {"TransparentToolButton", makeToolKind<TransparentToolButton>},
        {"ToggleToolButton", makeToolKind<ToggleToolButton>},
        {"TransparentToggleToolButton", makeToolKind<TransparentToggleToolButton>},
        {"PillToolButton", makeToolKind<PillToolButton>},
        {"DropDownToolButton", makeToolKind<DropDownToolButton>},
        {"TransparentDropDownToolButton", makeToolKind<TransparentDropDownToolButton>},
        {"PrimaryDropDownToolButton", makeToolKind<PrimaryDropDownToolButton>},
        {"FilledToolButton", makeToolKind<FilledToolButton>},
        {"OutlinedToolButton", makeToolKind<OutlinedToolButton>},
        {"TextToolButton", makeToolKind<TextToolButton>},
        {"RoundToolButton", makeToolKind<RoundToolButton>},
        {"HyperlinkToolButton", makeToolKind<HyperlinkToolButton>},
        {"SplitDropButton", makeToolKind<SplitDropButton>},
        {"PrimarySplitDropButton", makeToolKind<PrimarySplitDropButton>},
    };
    return kinds;
}

// Sends the enter event straight to the widget, so hovering does not depend on where the real
// pointer is. sendEvent returns only after the widget has handled it.
void buttonTestEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

// A paint device that keeps the texts painted on it, in painting order, and draws nothing: what a
// button shows of its text, whichever way it paints it (style sheet, own painter, elided or not).
class TextRecordingEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating parts of the drawing by other means, so
    // text arrives in drawTextItem as text.
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    // Pieces are joined without a separator, so a label drawn in several text items reads as one
    // string again. An elided label differs from the original text and is caught that way.
    QString texts;

    // QPainter does not start on an engine whose begin returns false.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    // A picture is dropped whole, so text that was first drawn into a pixmap never reaches the
    // record.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts += item.text(); }
    Type type() const override { return QPaintEngine::User; }
};

// Stands in for a picture of the given size when a widget is rendered. It owns its engine, so the
// recorded texts last as long as the device and can be read once rendering is over.
class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(const QSize &size)
        : m_size(size)
    {
    }
    QString texts() const { return m_engine.texts; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        // Logical and physical resolution are both 96 and the pixel ratio is 1, so no scaling
        // comes between the button's layout and what it paints here.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt asks for the ratio as a whole number multiplied by this scale, so a ratio of 1 is the
        // scale itself.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize m_size;
    // paintEngine is const but has to return a pointer through which the painter can change the
    // engine, hence mutable.
    mutable TextRecordingEngine m_engine;
};

// Every push-button role of the kit, built with or without an icon.
std::unique_ptr<PushButton> pushButtonOfRole(const QString &role, const QIcon &icon, const QString &text)
{
    // A generic lambda keeps the concrete type, so setText and setIcon are looked up on the role's
    // own class before the pointer is narrowed to PushButton. Without an icon setIcon is not
    // called at all, not even with a null one.
    const auto make = [&](auto *button) {
        button->setText(text);
        if (!icon.isNull())
            button->setIcon(icon);
        return std::unique_ptr<PushButton>(button);
    };
    if (role == QLatin1String("PushButton"))
        return make(new PushButton);
    if (role == QLatin1String("PrimaryPushButton"))
        return make(new PrimaryPushButton);
    if (role == QLatin1String("TransparentPushButton"))
        return make(new TransparentPushButton);
    if (role == QLatin1String("TogglePushButton"))
        return make(new TogglePushButton);
    if (role == QLatin1String("TransparentTogglePushButton"))
        return make(new TransparentTogglePushButton);
    if (role == QLatin1String("PillPushButton"))
        return make(new PillPushButton);
    if (role == QLatin1String("DropDownPushButton"))
        return make(new DropDownPushButton);
    if (role == QLatin1String("TransparentDropDownPushButton"))
        return make(new TransparentDropDownPushButton);
    if (role == QLatin1String("PrimaryDropDownPushButton"))
        return make(new PrimaryDropDownPushButton);
    if (role == QLatin1String("FilledPushButton"))
        return make(new FilledPushButton);
    if (role == QLatin1String("OutlinedPushButton"))
        return make(new OutlinedPushButton);
    if (role == QLatin1String("TextPushButton"))
        return make(new TextPushButton);
    if (role == QLatin1String("LuminaPushButton"))
        return make(new LuminaPushButton);
    if (role == QLatin1String("RoundPushButton"))
        return make(new RoundPushButton);
    if (role == QLatin1String("HyperlinkButton"))
        return make(new HyperlinkButton);
    if (role == QLatin1String("Chip"))
        return make(new Chip);
    if (role == QLatin1String("Tag"))
        return make(new Tag);
    // An unknown role gives null, which the calling test checks before it uses the button.
    return nullptr;
}

} // namespace

class TstButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and again before each data row. Several tests below set a theme and
    // leave it set, relying on this reset.
    void init() { LumoraQt::test::resetKit(); }

    void pushHintFollowsTextAndIcon()
    {
        PushButton button(QStringLiteral("Start 启动"));
        QCOMPARE(button.property("hasIcon").toBool(), false);
        const int textWidth = button.fontMetrics().horizontalAdvance(button.text());
        QSize hint = button.sizeHint();
        // At least 24 px must remain beside the text. Only a lower bound is checked, because the
        // sheet may ask for more.
        QVERIFY2(hint.width() >= textWidth + 24, qPrintable(QString::number(hint.width())));
        QCOMPARE(hint.height() >= 28, true);
        const int plainWidth = hint.width();

        button.setIcon(buttonTestSquare(Qt::red));
        QCOMPARE(button.property("hasIcon").toBool(), true);
        // The style sheet's own hint (1 px borders) may exceed the kit's; the icon adds 16 + 8 to both.
        QVERIFY(button.sizeHint().width() >= textWidth + 16 + 32);
        QCOMPARE(button.sizeHint().width(), plainWidth + 24);
        // The minimum equals the preferred size, so a layout short of room cannot squeeze the
        // button below its content.
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
        // The kit keeps the icon in a store of its own and leaves Qt's base class without one, so
        // Qt's style has no icon to draw a second time.
        QVERIFY(button.QAbstractButton::icon().isNull());

        // The hasIcon property has to follow in both directions: a null icon clears it, and a
        // later icon sets it again.
        button.setIcon(QIcon());
        QCOMPARE(button.property("hasIcon").toBool(), false);
        button.setIcon(buttonTestSquare(Qt::red));
        QCOMPARE(button.property("hasIcon").toBool(), true);
    }

    // Laid out at its hint, a button shows its whole text: the style sheet puts the text in the
    // button less its border and padding, and the hint has to leave that much room.
    void pushButtonsShowTheirTextWholeAtTheirHint_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<QString>("text");
        const char *const roles[] = {"PushButton", "PrimaryPushButton", "TransparentPushButton", "TogglePushButton",
                                     "TransparentTogglePushButton", "PillPushButton", "DropDownPushButton",
                                     "TransparentDropDownPushButton", "PrimaryDropDownPushButton", "FilledPushButton",
                                     "OutlinedPushButton", "TextPushButton", "LuminaPushButton", "RoundPushButton",
                                     "HyperlinkButton", "Chip", "Tag"};
        // Latin, Chinese and mixed texts, because their widths come from different glyphs, and a
        // single letter for the case where padding outweighs text. With 17 roles, each with and
        // without icon, five texts make 170 rows.
        const QString texts[] = {QStringLiteral("Delete selected"), QStringLiteral("Save as project data point"),
                                 QStringLiteral("删除所选数据点"), QStringLiteral("从 CAN 信号创建数据点…"),
                                 QStringLiteral("W")};
        for (const char *role : roles) {
            for (const bool withIcon : {false, true}) {
                for (const QString &text : texts)
                    QTest::addRow("%s %s %s", role, withIcon ? "icon" : "plain", qPrintable(text))
                        << QString::fromLatin1(role) << withIcon << text;
            }
        }
    }
    void pushButtonsShowTheirTextWholeAtTheirHint()
    {
        QFETCH(QString, role);
        QFETCH(bool, withIcon);
        QFETCH(QString, text);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // release gives up ownership because the layout makes the window the parent, and the
        // window then deletes the button.
        PushButton *button = pushButtonOfRole(role, withIcon ? buttonTestSquare(Qt::red) : QIcon(), text).release();
        QVERIFY(button);
        layout->addWidget(button);
        // Makes sure the helper built the role the row names, so that a wrong branch there cannot
        // pass unnoticed.
        QCOMPARE(button->property("lqw").toString(), role);
        // The stretch takes up the rest of the 800 px. Without it the button could be given more
        // than its hint, and a hint that is too small would not show.
        layout->addStretch(1);
        window.resize(800, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The order matters: the sheet comes first, since it changes the hint, and the layout is
        // activated after it so that it places the button by the final hint.
        StyleSheetManager::instance()->ensureUpdated(&window);
        layout->activate();
        QCOMPARE(button->width(), button->sizeHint().width());

        // The glow of a lumina button would be drawn through a pixmap, hiding the text it shows.
        if (QGraphicsEffect *glow = button->graphicsEffect())
            glow->setEnabled(false);
        TextRecordingDevice device(button->size());
        button->render(&device);
        // The whole text must have been painted, in order and with nothing else. A shortened label
        // fails here, and the message gives the width it happened at.
        QVERIFY2(device.texts() == text,
                 qPrintable(QStringLiteral("shows \"%1\" at %2 px").arg(device.texts()).arg(button->width())));
    }

    void qtIconIsTakenOverAtNextPaint()
    {
        IconRecorder<PushButton> push(QStringLiteral("Go"));
        IconRecorder<ToolButton> tool;
        // The two recorders have different types, so the list names their common base explicitly.
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{&push, &tool}) {
            button->resize(100, 32);
            // The qualified call reaches Qt's own setIcon, which is not virtual and passes the kit
            // by. This is what code does that knows the button only as a QAbstractButton.
            button->QAbstractButton::setIcon(buttonTestSquare(Qt::blue));
            LumoraQt::test::renderWidget(button);
            QVERIFY(button->QAbstractButton::icon().isNull());
        }
        QVERIFY(!push.icon().isNull());
        QVERIFY(!tool.icon().isNull());
        QCOMPARE(push.property("hasIcon").toBool(), true);
        // The icon is taken over and drawn within the same paint: a single call means that it was
        // neither missed the first time nor painted twice.
        QCOMPARE(push.calls, 1);
        QCOMPARE(tool.calls, 1);
    }

    void pushIconSitsBesideTheCentredContent()
    {
        IconRecorder<PushButton> button(buttonTestSquare(Qt::red), QStringLiteral("Run"), nullptr);
        button.resize(300, 40);
        LumoraQt::test::renderWidget(&button);
        const int hint = button.minimumSizeHint().width();
        // The content, as wide as the hint, is centred and the icon starts 12 px inside it. If the
        // hint were 100, x would be (300 - 100) / 2 + 12 = 112, and y is (40 - 16) / 2 = 12. The
        // divisions are whole-number ones.
        QCOMPARE(button.rect, QRectF((300 - hint) / 2 + 12, (40 - 16) / 2, 16, 16));

        button.setLayoutDirection(Qt::RightToLeft);
        LumoraQt::test::renderWidget(&button);
        // Mirrored within 300 px: the icon's right edge now keeps the distance its left edge had.
        // With a hint of 100 that gives 300 - 16 - 112 = 172.
        QCOMPARE(button.rect.x(), 300 - 16 - ((300 - hint) / 2 + 12));
    }

    void toolIconIsCentredAndStringIsAPath()
    {
        const QString path = QStringLiteral(":/qlumorawidgets/images/icons/Accept_black.svg");
        // A lone string given to a tool button names an icon file. It does not become the text,
        // unlike the lone string given to a push button.
        IconRecorder<ToolButton> button(path);
        QVERIFY(!button.icon().isNull());
        QVERIFY(button.text().isEmpty());
        button.resize(40, 30);
        LumoraQt::test::renderWidget(&button);
        // Centred both ways: (40 - 16) / 2 = 12 and (30 - 16) / 2 = 7.
        QCOMPARE(button.rect, QRectF(12, 7, 16, 16));
    }

    // Only the mouse dims the icon: holding the space bar presses the button too but leaves the
    // icon at full opacity. Push and tool buttons have different values for disabled and for
    // pressed.
    void iconOpacityTable_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("push idle") << false << QStringLiteral("idle") << 1.0;
        QTest::newRow("push disabled") << false << QStringLiteral("disabled") << 0.3628;
        QTest::newRow("push mouse held") << false << QStringLiteral("mouse") << 0.786;
        QTest::newRow("push dragged out") << false << QStringLiteral("dragged") << 0.786;
        QTest::newRow("push space held") << false << QStringLiteral("space") << 1.0;
        QTest::newRow("tool disabled") << true << QStringLiteral("disabled") << 0.43;
        QTest::newRow("tool mouse held") << true << QStringLiteral("mouse") << 0.63;
        QTest::newRow("tool space held") << true << QStringLiteral("space") << 1.0;
    }
    void iconOpacityTable()
    {
        QFETCH(bool, tool);
        QFETCH(QString, state);
        QFETCH(qreal, opacity);
        std::unique_ptr<QAbstractButton> button;
        if (tool)
            button = std::make_unique<IconRecorder<ToolButton>>(buttonTestSquare(Qt::red));
        else
            button = std::make_unique<IconRecorder<PushButton>>(buttonTestSquare(Qt::red), QStringLiteral("Go"), nullptr);
        button->resize(80, 32);
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button.get()));
        if (state == QLatin1String("disabled"))
            button->setEnabled(false);
        else if (state == QLatin1String("mouse"))
            QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(10, 10));
        else if (state == QLatin1String("dragged")) {
            QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(10, 10));
            // The point lies outside the 80 x 32 button, where Qt no longer counts it as down. The
            // icon stays dimmed all the same, so the dimming follows the held mouse button and not
            // isDown.
            QTest::mouseMove(button.get(), QPoint(200, 200));
        } else if (state == QLatin1String("space")) {
            button->setFocus();
            QTest::keyPress(button.get(), Qt::Key_Space);
            // Proves that the key press arrived. Otherwise the expected opacity of 1.0 would also
            // fit a button that was never pressed.
            QVERIFY(button->isDown());
        }
        LumoraQt::test::renderWidget(button.get());
        // Only the recorder types have the opacity field, so the pointer is cast back to the type
        // chosen by the same flag above.
        const qreal recorded = tool ? static_cast<IconRecorder<ToolButton> *>(button.get())->opacity
                                    : static_cast<IconRecorder<PushButton> *>(button.get())->opacity;
        QVERIFY2(qAbs(recorded - opacity) < 1e-6, qPrintable(QString::number(recorded)));
        // Ends the press, so that the next row starts with no mouse button held.
        if (state == QLatin1String("mouse") || state == QLatin1String("dragged"))
            QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(10, 10));
    }

    void primaryIconsAreSilhouettes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("light") << int(Theme::Light) << true << QColor(255, 255, 255);
        QTest::newRow("dark") << int(Theme::Dark) << true << QColor(0, 0, 0);
        // White at 0.9 tint × 0.9 painter over rgb(205, 205, 205); black at 0.43 × 0.786 over 52.
        QTest::newRow("light disabled") << int(Theme::Light) << false << QColor(245, 245, 245);
        // Worked out for dark: 0.43 * 0.786 is about 0.338, and 52 * (1 - 0.338) is about 34. For
        // light: 0.9 * 0.9 = 0.81, and 205 + 0.81 * (255 - 205) = 245.5, within the tolerance of
        // 245.
        QTest::newRow("dark disabled") << int(Theme::Dark) << false << QColor(34, 34, 34);
    }
    void primaryIconsAreSilhouettes()
    {
        QFETCH(int, theme);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        ThemeManager::instance()->setTheme(Theme(theme));
        PrimaryPushButton button(buttonTestSquare(Qt::red), QString(), nullptr);
        button.setEnabled(enabled);
        button.resize(80, 32);
        // The hint read next depends on the sheet, and the sample point depends on the hint, so
        // the sheet must be current first.
        StyleSheetManager::instance()->ensureUpdated(&button);
        const int hint = button.minimumSizeHint().width();
        // The icon's left edge lies 12 px inside the centred content, and 8 more px reach the
        // middle of its 16. Row 16 is half the height of 32.
        const QPoint centre((80 - hint) / 2 + 12 + 8, 16);
        const QColor pixel = pixelAt(&button, centre);
        // The source icon is red, so white or black here shows that just the icon's shape is used
        // and its own colour is replaced.
        QVERIFY2(sameColor(pixel, expected, 3), qPrintable(colorText(pixel)));

        PrimaryToolButton tool(buttonTestSquare(Qt::red));
        tool.setEnabled(enabled);
        tool.resize(40, 30);
        StyleSheetManager::instance()->ensureUpdated(&tool);
        const QColor toolPixel = pixelAt(&tool, QPoint(20, 15));
        QVERIFY2(sameColor(toolPixel, expected, 3), qPrintable(colorText(toolPixel)));
    }

    void toggleRecoloursOnlyWhileChecked()
    {
        TogglePushButton button(buttonTestSquare(Qt::red), QString(), nullptr);
        button.resize(80, 32);
        StyleSheetManager::instance()->ensureUpdated(&button);
        // The 20 is the 12 px inset plus half the icon. The button has no text, so its content is
        // as wide as the icon and padding need.
        const QPoint centre((80 - button.minimumSizeHint().width()) / 2 + 20, 16);
        QVERIFY(sameColor(pixelAt(&button, centre), QColor(255, 0, 0)));
        button.setChecked(true);
        QVERIFY(sameColor(pixelAt(&button, centre), QColor(255, 255, 255)));
        // Unchecking has to bring the red back, so the recoloured icon must never overwrite the
        // original one.
        button.setChecked(false);
        QVERIFY(sameColor(pixelAt(&button, centre), QColor(255, 0, 0)));

        ToggleToolButton tool(buttonTestSquare(Qt::red));
        tool.resize(40, 30);
        tool.setChecked(true);
        QVERIFY(tool.isCheckable());
        QVERIFY(sameColor(pixelAt(&tool, QPoint(20, 15)), QColor(255, 255, 255)));
    }

    // Some variants differ in role but not in meta-object: a primary push button reports the class
    // name LumoraQt::PushButton. Code that needs the kind must therefore read the lqw property.
    // ToggleButton is the reverse case, with a class name of its own and the role of
    // TogglePushButton.
    void variantsKeepTheirRoleAndClassName_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("checkable");
        // Qt Test stores plain string literals in a data row as QString, so they match the columns
        // declared above.
        QTest::newRow("push") << "push" << "PushButton" << "LumoraQt::PushButton" << false;
        QTest::newRow("primary push") << "primaryPush" << "PrimaryPushButton" << "LumoraQt::PushButton" << false;
        QTest::newRow("primary tool") << "primaryTool" << "PrimaryToolButton" << "LumoraQt::ToolButton" << false;
        QTest::newRow("transparent push") << "transparentPush" << "TransparentPushButton" << "LumoraQt::PushButton" << false;
        QTest::newRow("transparent tool") << "transparentTool" << "TransparentToolButton" << "LumoraQt::ToolButton" << false;
        QTest::newRow("toggle push") << "togglePush" << "TogglePushButton" << "LumoraQt::TogglePushButton" << true;
        QTest::newRow("toggle button") << "toggleButton" << "TogglePushButton" << "LumoraQt::ToggleButton" << true;
        QTest::newRow("transparent toggle tool")
            << "transparentToggleTool" << "TransparentToggleToolButton" << "LumoraQt::TransparentToggleToolButton" << true;
        QTest::newRow("pill push") << "pillPush" << "PillPushButton" << "LumoraQt::PillPushButton" << true;
        QTest::newRow("pill tool") << "pillTool" << "PillToolButton" << "LumoraQt::PillToolButton" << true;
    }
    void variantsKeepTheirRoleAndClassName()
    {
        QFETCH(QString, which);
        QFETCH(QString, role);
        QFETCH(QString, className);
        QFETCH(bool, checkable);
        // The last branch has no test of its own and stands for "pillTool", so a new row also
        // needs its own branch here or it would be built as a PillToolButton.
        std::unique_ptr<QAbstractButton> button;
        if (which == QLatin1String("push"))
            button = std::make_unique<PushButton>();
        else if (which == QLatin1String("primaryPush"))
            button = std::make_unique<PrimaryPushButton>(QStringLiteral("OK"));
        else if (which == QLatin1String("primaryTool"))
            button = std::make_unique<PrimaryToolButton>();
        else if (which == QLatin1String("transparentPush"))
            button = std::make_unique<TransparentPushButton>();
        else if (which == QLatin1String("transparentTool"))
            button = std::make_unique<TransparentToolButton>();
        else if (which == QLatin1String("togglePush"))
            button = std::make_unique<TogglePushButton>();
        else if (which == QLatin1String("toggleButton"))
            button = std::make_unique<ToggleButton>();
        else if (which == QLatin1String("transparentToggleTool"))
            button = std::make_unique<TransparentToggleToolButton>();
        else if (which == QLatin1String("pillPush"))
            button = std::make_unique<PillPushButton>();
        else
            button = std::make_unique<PillToolButton>();
        QCOMPARE(button->property("lqw").toString(), role);
        QCOMPARE(QString::fromLatin1(button->metaObject()->className()), className);
        QCOMPARE(button->isCheckable(), checkable);
        // Cursor, icon size and font size are the same for every variant in the table, so a
        // constructor that skips the common setup is noticed here.
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QCOMPARE(button->font().pixelSize(), 14);
    }

    void transparentButtonsNeverShowABorder_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("state");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char *state : {"normal", "held down", "disabled"})
                QTest::addRow("%s %s", theme == Theme::Dark ? "dark" : "light", state) << int(theme) << QString::fromLatin1(state);
        }
    }
    void transparentButtonsNeverShowABorder()
    {
        QFETCH(int, theme);
        QFETCH(QString, state);
        ThemeManager::instance()->setTheme(Theme(theme));
        TransparentPushButton button(QStringLiteral("Go"));
        button.resize(80, 32);
        if (state == QLatin1String("held down"))
            button.setDown(true);
        else if (state == QLatin1String("disabled"))
            button.setEnabled(false);
        StyleSheetManager::instance()->ensureUpdated(&button);
        // The test needs the button's own alpha at the edge, so it reads the rendered picture
        // directly instead of a blended colour.
        const QImage image = LumoraQt::test::renderPainted(&button);
        // The left edge column, clear of the corner rounding: a border would be drawn there.
        const QColor edge = image.pixelColor(0, 16);
        // Alpha is out of 255. A very faint fill may reach the edge, but a visible border line
        // must not.
        QVERIFY2(edge.alpha() < 12, qPrintable(colorText(edge)));
    }

    void pillColourTable_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("expected");
        // Rows with an accent shade compare with that shade of the row's theme accent.
        QTest::addColumn<int>("accentShade");
        // Marks rows whose expected colour is used as written. It has to be negative, since the
        // test treats zero and above as an accent shade.
        const int fixed = -1;
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const bool dark = theme == Theme::Dark;
            const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QTest::addRow("%s unchecked normal", qPrintable(name)) << int(theme) << false << QStringLiteral("normal")
                << (dark ? QColor(255, 255, 255, 15) : QColor(243, 243, 243, 194)) << fixed;
            QTest::addRow("%s unchecked hover", qPrintable(name)) << int(theme) << false << QStringLiteral("hover")
                << (dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128)) << fixed;
            QTest::addRow("%s unchecked pressed", qPrintable(name)) << int(theme) << false << QStringLiteral("pressed")
                << (dark ? QColor(255, 255, 255, 21) : QColor(249, 249, 249, 128)) << fixed;
            QTest::addRow("%s unchecked disabled", qPrintable(name)) << int(theme) << false << QStringLiteral("disabled")
                << (dark ? QColor(255, 255, 255, 11) : QColor(249, 249, 249, 75)) << fixed;
            QTest::addRow("%s checked normal", qPrintable(name)) << int(theme) << true << QStringLiteral("normal")
                << QColor() << int(ThemeColor::Primary);
            QTest::addRow("%s checked hover", qPrintable(name)) << int(theme) << true << QStringLiteral("hover")
                << QColor() << int(ThemeColor::Dark1);
            QTest::addRow("%s checked pressed", qPrintable(name)) << int(theme) << true << QStringLiteral("pressed")
                << QColor() << int(ThemeColor::Dark2);
            QTest::addRow("%s checked disabled", qPrintable(name)) << int(theme) << true << QStringLiteral("disabled")
                << (dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 55)) << fixed;
        }
    }
    void pillColourTable()
    {
        QFETCH(int, theme);
        QFETCH(bool, checked);
        QFETCH(QString, state);
        QFETCH(QColor, expected);
        QFETCH(int, accentShade);
        ThemeManager::instance()->setTheme(Theme(theme));
        // Accent rows carry an invalid QColor that is replaced here, once the row's theme is set.
        // Primary is the theme colour itself, and the other shades are derived from it for that
        // theme.
        if (accentShade == int(ThemeColor::Primary))
            expected = themeColor();
        else if (accentShade >= 0)
            expected = derivedThemeColor(themeColor(), ThemeColor(accentShade), Theme(theme));
        PillPushButton button;
        button.resize(60, 30);
        button.setChecked(checked);
        // Hover needs an enter event, whereas pressed and disabled are plain properties. The sheet
        // is brought up to date after the state is set and before the pixel is read.
        if (state == QLatin1String("hover"))
            buttonTestEnter(&button);
        else if (state == QLatin1String("pressed"))
            button.setDown(true);
        else if (state == QLatin1String("disabled"))
            button.setEnabled(false);
        StyleSheetManager::instance()->ensureUpdated(&button);
        // The middle of 60 x 30. The pill has neither text nor icon, so only its fill is there.
        const QColor pixel = pixelAt(&button, QPoint(30, 15));
        QVERIFY2(sameColor(pixel, expected, 3), qPrintable(colorText(pixel) + QLatin1String(" want ") + colorText(expected)));
        // Checked pills reach the edge; unchecked ones are inset by one pixel.
        if (checked)
            QVERIFY(sameColor(pixelAt(&button, QPoint(30, 0)), expected, 3));
    }

    // A tool button built as a child of a widget that carries a sheet is styled by Qt before it
    // takes its own role; once shown it must look as it does after a full repolish.
    void toolButtonsInAStyledParentLookFullyRepolished_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        const char *const kinds[] = {"ToolButton", "TransparentToolButton", "PrimaryToolButton",
                                     "TransparentToggleToolButton", "PillToolButton"};
        const char *const states[] = {"normal", "hover", "pressed", "checked", "disabled"};
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char *kind : kinds) {
                for (const char *state : states)
                    QTest::addRow("%s %s %s", theme == Theme::Dark ? "dark" : "light", kind, state)
                        << int(theme) << QString::fromLatin1(kind) << QString::fromLatin1(state);
            }
        }
    }
    void toolButtonsInAStyledParentLookFullyRepolished()
    {
        QFETCH(int, theme);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        window.resize(120, 60);
        auto *host = new QFrame(&window);
        host->setObjectName(QStringLiteral("host"));
        // The selector names the host alone, so the button gets no rule from it. Having a sheet
        // above it is enough to make Qt style the button while it is being constructed.
        host->setStyleSheet(QStringLiteral("QFrame#host { background-color: rgb(200, 210, 220); }"));
        host->setGeometry(0, 0, 120, 60);
        const QIcon glyph = LumoraQt::icon(LumoraIcon::Accept, Theme::Auto);
        ToolButton *button = nullptr;
        if (kind == QLatin1String("ToolButton"))
            button = new ToolButton(glyph, host);
        else if (kind == QLatin1String("TransparentToolButton"))
            button = new TransparentToolButton(glyph, host);
        else if (kind == QLatin1String("PrimaryToolButton"))
            button = new PrimaryToolButton(glyph, host);
        else if (kind == QLatin1String("TransparentToggleToolButton"))
            button = new TransparentToggleToolButton(glyph, host);
        else
            button = new PillToolButton(glyph, host);
        button->setGeometry(10, 10, 60, 33);
        window.show();
        QCoreApplication::processEvents();
        if (state == QLatin1String("hover"))
            buttonTestEnter(button);
        else if (state == QLatin1String("pressed"))
            button->setDown(true);
        else if (state == QLatin1String("checked")) {
            // A plain ToolButton is not checkable, and setChecked does nothing on such a button,
            // so this comes first.
            button->setCheckable(true);
            button->setChecked(true);
        } else if (state == QLatin1String("disabled"))
            button->setEnabled(false);
        // Taken before the repolish below, which would cover up anything left over from the early
        // styling.
        const QImage built = LumoraQt::test::renderWidget(button);
        button->style()->unpolish(button);
        button->style()->polish(button);
        const QImage repolished = LumoraQt::test::renderWidget(button);
        // Guards the comparison that follows: two empty pictures would also be equal.
        QCOMPARE(built.size(), QSize(60, 33));
        QCOMPARE(built, repolished);
    }

    // A push button measures itself against its sheet only once polished; it then looks, measures
    // and sits in its layout as after a style change and a full repolish.
    void pushButtonsMeasureAsAfterAStyleChange_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("disabled");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char *kind : {"PushButton", "PrimaryPushButton", "TransparentPushButton"}) {
                for (const bool disabled : {false, true})
                    QTest::addRow("%s %s%s", theme == Theme::Dark ? "dark" : "light", kind, disabled ? " disabled" : "")
                        << int(theme) << QString::fromLatin1(kind) << disabled;
            }
        }
    }
    void pushButtonsMeasureAsAfterAStyleChange()
    {
        QFETCH(int, theme);
        QFETCH(QString, kind);
        QFETCH(bool, disabled);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        PushButton *button = nullptr;
        if (kind == QLatin1String("PrimaryPushButton"))
            button = new PrimaryPushButton(QStringLiteral("温度 Start"), &window);
        else if (kind == QLatin1String("TransparentPushButton"))
            button = new TransparentPushButton(QStringLiteral("温度 Start"), &window);
        else
            button = new PushButton(QStringLiteral("温度 Start"), &window);
        button->setEnabled(!disabled);
        layout->addWidget(button);
        window.show();
        QCoreApplication::processEvents();
        // Position, hint, layout rectangle and look are all saved before the style change, because
        // the checks afterwards compare the same button with its earlier self.
        const QRect placed = button->geometry();
        const QSize hint = button->sizeHint();
        // The item gives the rectangle as a layout sees it, which can differ from the widget's own
        // by margins the style sets. It does not own the button, so having both an item and a
        // layout for it does no harm.
        QWidgetItem item(button);
        const QRect itemRect = item.geometry();
        const QImage built = LumoraQt::test::renderWidget(button);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(button, &styleChange);
        // Checked straight after the event and before the repolish, so a shift in the layout
        // rectangle is traced to the style change alone.
        QCOMPARE(item.geometry(), itemRect);
        QCOMPARE(LumoraQt::test::renderFullyRepolished(button), built);
        QCOMPARE(button->sizeHint(), hint);
        // Forces the layout to place the button again. Without it the geometry would be the old
        // one and the comparison would prove little.
        layout->activate();
        QCOMPARE(button->geometry(), placed);
    }

    // A button of a shared role measured after another of the same kind that differs in one thing
    // measures as its twin that carries the sheet on itself, never as the one measured before.
    void sharedButtonsMeasureAsAloneAfterAnother_data()
    {
        QTest::addColumn<QString>("difference");
        for (const char *difference : {"none", "text", "font size", "right to left", "disabled", "checked", "primary",
                                       "icon", "icon size", "menu"})
            QTest::addRow("%s", difference) << QString::fromLatin1(difference);
    }
    void sharedButtonsMeasureAsAloneAfterAnother()
    {
        QFETCH(QString, difference);
        // Builds the button inside the given parent and changes one thing if differs is set. The
        // row "none" changes nothing, so both buttons are equal then.
        const auto make = [&](QWidget *parent, bool differs) {
            PushButton *button = differs && difference == QLatin1String("primary")
                                     ? new PrimaryPushButton(QStringLiteral("温度 Start"), parent)
                                     : new PushButton(QStringLiteral("温度 Start"), parent);
            // Set on each button, so that in the "checked" row the buttons differ in being checked
            // and not also in being checkable.
            button->setCheckable(true);
            if (differs) {
                if (difference == QLatin1String("text"))
                    button->setText(QStringLiteral("温度 Start and stop"));
                else if (difference == QLatin1String("font size"))
                    button->setFont([&] { QFont font = button->font(); font.setPixelSize(20); return font; }());
                else if (difference == QLatin1String("right to left"))
                    button->setLayoutDirection(Qt::RightToLeft);
                else if (difference == QLatin1String("disabled"))
                    button->setEnabled(false);
                else if (difference == QLatin1String("checked"))
                    button->setChecked(true);
                else if (difference == QLatin1String("icon"))
                    button->setIcon(buttonTestSquare(Qt::red));
                else if (difference == QLatin1String("icon size"))
                    button->setIconSize(QSize(28, 28));
                else if (difference == QLatin1String("menu"))
                    button->setMenu(new QMenu(button));
            }
            auto *layout = new QHBoxLayout(parent);
            layout->addWidget(button);
            layout->addStretch();
            return button;
        };
        QWidget firstWindow;
        // Must be built, shown and measured before the others, so that anything kept from its
        // measurement already exists when the second button asks.
        PushButton *first = make(&firstWindow, false);
        firstWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&firstWindow));
        // If the first button carried its own sheet nothing would be shared, and the comparison
        // below would pass without testing anything.
        QVERIFY(LumoraStyleSheet::styledAs(first) != first);
        const QSize firstHint = first->sizeHint();

        QWidget window;
        PushButton *button = make(&window, true);
        // The twin's window carries a sheet that matches nothing, so the twin keeps its own.
        QWidget twinWindow;
        twinWindow.setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        PushButton *twin = make(&twinWindow, true);
        for (QWidget *each : {&window, &twinWindow}) {
            each->show();
            QVERIFY(QTest::qWaitForWindowExposed(each));
        }
        if (difference != QLatin1String("menu"))
            QVERIFY(LumoraStyleSheet::styledAs(button) != button);
        QVERIFY(LumoraStyleSheet::styledAs(twin) == twin);
        QCOMPARE(button->sizeHint(), twin->sizeHint());
        // These make the button larger, so a hint kept from the first would show.
        const bool larger = difference == QLatin1String("text") || difference == QLatin1String("font size")
                            || difference == QLatin1String("icon") || difference == QLatin1String("icon size");
        // The remaining rows are compared with the twin alone, because being disabled, checked,
        // mirrored, primary or given a menu need not change the size.
        if (larger)
            QVERIFY(button->sizeHint() != firstHint);
        else if (difference == QLatin1String("none"))
            QCOMPARE(button->sizeHint(), firstHint);
        // The first button must not pick up the second one's size either.
        QCOMPARE(first->sizeHint(), firstHint);
    }

    // Buttons of a shared role go without a sheet of their own where nothing but their role's
    // rules apply, and look, measure and react as a twin that carries the sheet on itself.
    void sharedButtonsLookAsWithTheirOwnSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        for (const bool dark : {false, true}) {
            for (const auto &[kind, factory] : sharedKinds()) {
                for (const char *state : {"normal", "hovered", "pressed", "disabled", "checked", "icon", "focused",
                                          "empty text", "theme switched", "switched while shown", "accent changed", "text beside icon",
                                          "status", "application font", "built with its icon"}) {
                    // Goes by the ending of the name, so SplitDropButton and
                    // PrimarySplitDropButton are left out although they are built as tool kinds.
                    if (QByteArrayView(state) == "text beside icon" && !QByteArrayView(kind).endsWith("ToolButton"))
                        continue;
                    // Looks the kind up in the list of icon constructors, since the other kinds
                    // have no factory that takes an icon.
                    if (QByteArrayView(state) == "built with its icon"
                        && std::none_of(iconBuiltKinds().cbegin(), iconBuiltKinds().cend(),
                                        [&](const auto &each) { return QByteArrayView(each.first) == kind; }))
                        continue;
                    // These prefixes and Chip cover the classes that the status branch in the test
                    // knows. For any other kind the row would just repeat the normal state.
                    if (QByteArrayView(state) == "status" && !QByteArrayView(kind).startsWith("Filled")
                        && !QByteArrayView(kind).startsWith("Outlined") && !QByteArrayView(kind).startsWith("Text")
                        && QByteArrayView(kind) != "Chip")
                        continue;
                    QTest::addRow("%s %s %s", dark ? "dark" : "light", kind, state)
                        << dark << QString::fromLatin1(kind) << QString::fromLatin1(state);
                }
            }
        }
    }
    void sharedButtonsLookAsWithTheirOwnSheet()
    {
        const LumoraQt::test::TwinRow row;
        // The names are bound by position, so they have to follow the order of the members in
        // TwinRow.
        const auto &[dark, kind, state, theme, switched, switchedShown, applicationFont] = row;
        const auto make = [&](QWidget *parent, bool twin) -> QAbstractButton * {
            const QString text = state == QLatin1String("empty text") ? QString() : QStringLiteral("温度 Start");
            QAbstractButton *button = nullptr;
            // Built with its icon, the button looks as its twin that takes the icon afterwards.
            const bool builtWithIcon = state == QLatin1String("built with its icon");
            // Only the button under test gets its icon through the constructor. The twin goes down
            // the other branch and gets the same icon from setIcon.
            if (builtWithIcon && !twin) {
                for (const auto &[name, factory] : iconBuiltKinds()) {
                    if (kind == QLatin1String(name))
                        button = factory(buttonTestSquare(QColor(0x30, 0x60, 0x90)), text, parent);
                }
            } else {
                for (const auto &[name, factory] : sharedKinds()) {
                    if (kind == QLatin1String(name))
                        button = factory(text, parent);
                }
                // The cast is valid because rows with this state exist only for the kinds in
                // iconBuiltKinds, which are all push buttons.
                if (builtWithIcon)
                    static_cast<PushButton *>(button)->setIcon(buttonTestSquare(QColor(0x30, 0x60, 0x90)));
            }
            // A tool button shows its text only in a style other than the icon-only one it starts in.
            if (auto *tool = qobject_cast<QToolButton *>(button)) {
                if (state == QLatin1String("text beside icon")) {
                    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    // Called through QToolButton this is Qt's own setIcon. The kit takes such an
                    // icon over at the next paint, as qtIconIsTakenOverAtNextPaint checks.
                    tool->setIcon(buttonTestSquare(QColor(0x30, 0x60, 0x90)));
                }
            }
            auto *layout = new QHBoxLayout(parent);
            layout->setContentsMargins(7, 5, 7, 5);
            layout->addWidget(button);
            layout->addStretch();
            return button;
        };
        // The twin's window carries a sheet that matches nothing, so the twin keeps its own.
        QWidget twinWindow;
        twinWindow.setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        QWidget window;
        QAbstractButton *button = make(&window, false);
        // Its place matters: the button already exists at this point and the twin does not yet.
        row.afterFirstWidget();
        QAbstractButton *twin = make(&twinWindow, true);
        // Both get the same changes in the same order, so any difference found later comes from
        // where the sheet sits.
        for (QAbstractButton *each : {button, twin}) {
            if (state == QLatin1String("disabled"))
                each->setEnabled(false);
            if (state == QLatin1String("checked"))
                each->setChecked(true);
            if (state == QLatin1String("status")) {
                // dynamic_cast goes by the real C++ class. qobject_cast goes by the meta-object,
                // which some variants share with their base class. Each family gets another
                // status, so several colours are covered.
                if (auto *filled = dynamic_cast<FilledPushButton *>(each))
                    filled->setStatus(ButtonStatus::Error);
                else if (auto *filledTool = dynamic_cast<FilledToolButton *>(each))
                    filledTool->setStatus(ButtonStatus::Error);
                else if (auto *outlined = dynamic_cast<OutlinedPushButton *>(each))
                    outlined->setStatus(ButtonStatus::Success);
                else if (auto *outlinedTool = dynamic_cast<OutlinedToolButton *>(each))
                    outlinedTool->setStatus(ButtonStatus::Success);
                else if (auto *textButton = dynamic_cast<TextPushButton *>(each))
                    textButton->setStatus(ButtonStatus::Warning);
                else if (auto *textTool = dynamic_cast<TextToolButton *>(each))
                    textTool->setStatus(ButtonStatus::Warning);
                else if (auto *chip = dynamic_cast<Chip *>(each))
                    chip->setStatus(ButtonStatus::Attention);
            }
            if (state == QLatin1String("icon")) {
                const QIcon square = buttonTestSquare(QColor(0x30, 0x60, 0x90));
                // The kit's setIcon is not reachable through QAbstractButton, so the concrete
                // family has to be found first. What is not a PushButton is taken to be a
                // ToolButton.
                if (auto *push = qobject_cast<PushButton *>(each))
                    push->setIcon(square);
                else
                    static_cast<ToolButton *>(each)->setIcon(square);
            }
            // Apart, so that the pointer can be over either.
            each->window()->setGeometry(each == button ? 20 : 320, 200, 260, 60);
            each->window()->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&twinWindow));
        // Laid out in the other theme first, as a theme switch finds a form.
        row.afterShown();
        // Settles the premise before anything is compared: the button has no sheet and is styled
        // through another widget, while the twin has one. If both were styled the same way, the
        // comparisons below would say nothing.
        QVERIFY(button->styleSheet().isEmpty());
        QVERIFY(LumoraStyleSheet::styledAs(button) != button);
        QVERIFY(!twin->styleSheet().isEmpty());
        // Hovered, pressed and focused are not set in the loop above, so the state name is handed
        // on to the rendering helper. Button and twin are rendered one after the other, since only
        // one can be under the pointer or have the focus.
        const QImage looks = LumoraQt::test::renderButtonInState(button, state);
        QCOMPARE(looks, LumoraQt::test::renderButtonInState(twin, state));
        // Geometry is relative to the window, so the different places on screen do not matter.
        // Both windows have the same size and the same layout.
        QCOMPARE(button->geometry(), twin->geometry());
        QCOMPARE(button->sizeHint(), twin->sizeHint());
        QCOMPARE(button->minimumSizeHint(), twin->minimumSizeHint());
        QCOMPARE(button->font(), twin->font());
        const QString paletteDifference = LumoraQt::test::paletteDifference(button, twin);
        // The helper returns a description of the difference, which doubles as the failure
        // message. Empty means that the palettes agree.
        QVERIFY2(paletteDifference.isEmpty(), qPrintable(paletteDifference));
        // Hover colours need these two settings. A button without its own sheet could look right
        // at rest and still not react to the pointer.
        QCOMPARE(button->testAttribute(Qt::WA_Hover), twin->testAttribute(Qt::WA_Hover));
        QCOMPARE(button->hasMouseTracking(), twin->hasMouseTracking());
    }

    // A new object name gives a shared button a sheet of its own only when its rules ask for it.
    void sharedButtonTakesItsSheetOnlyForANameItsRulesAskFor()
    {
        QWidget window;
        auto *button = new PushButton(QStringLiteral("Start"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QWidget *standIn = LumoraStyleSheet::styledAs(button);
        QVERIFY(standIn != button);
        // Copied before the renaming, to show that a name which no rule mentions changes neither
        // colours nor font.
        const QPalette palette = button->palette();
        const QFont font = button->font();
        button->setObjectName(QStringLiteral("startButton"));
        QVERIFY(button->styleSheet().isEmpty());
        QCOMPARE(LumoraStyleSheet::styledAs(button), standIn);
        QCOMPARE(button->palette(), palette);
        QCOMPARE(button->font(), font);
        button->setObjectName(QStringLiteral("splitPushButton"));
        QVERIFY(button->styleSheet().contains(QLatin1String("#splitPushButton")));
        QCOMPARE(LumoraStyleSheet::styledAs(button), button);
    }

    // A sheet above a shared button, a custom text or a sheet of other code give it its own sheet
    // again, so every rule ranks over it as before.
    void sharedButtonsTakeTheirSheetWhereOtherRulesApply_data()
    {
        QTest::addColumn<QString>("situation");
        for (const char *situation : {"window sheet", "application sheet", "custom sheet", "moved under a sheet"})
            QTest::newRow(situation) << QString::fromLatin1(situation);
    }
    void sharedButtonsTakeTheirSheetWhereOtherRulesApply()
    {
        QFETCH(QString, situation);
        QWidget window;
        QWidget styled;
        // Holds a sheet before the button arrives, so the last situation tests a change of parent
        // and not a change of sheet.
        styled.setStyleSheet(QStringLiteral("QPushButton { color: rgb(200, 20, 20); }"));
        auto *button = new PushButton(QStringLiteral("Start"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(button->styleSheet().isEmpty());
        QCOMPARE(LumoraStyleSheet::styledAs(button)->property("lqw").toString(), QStringLiteral("PushButton"));
        QVERIFY(LumoraStyleSheet::styledAs(button) != button);
        // The application sheet matches no widget, so its mere presence must be enough. The custom
        // sheet repeats the role's own selector and is given twice with the same colour.
        if (situation == QLatin1String("window sheet"))
            window.setStyleSheet(QStringLiteral("QPushButton { color: rgb(200, 20, 20); }"));
        else if (situation == QLatin1String("application sheet"))
            qApp->setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        else if (situation == QLatin1String("custom sheet"))
            LumoraStyleSheet::setCustomStyleSheet(button, QStringLiteral("QPushButton[lqw=\"PushButton\"] { color: rgb(200, 20, 20); }"),
                                                  QStringLiteral("QPushButton[lqw=\"PushButton\"] { color: rgb(200, 20, 20); }"));
        else
            button->setParent(&styled);
        // Lets events that the change has posted run before the result is read.
        QCoreApplication::processEvents();
        QVERIFY(!button->styleSheet().isEmpty());
        QCOMPARE(LumoraStyleSheet::styledAs(button), button);
        // The role's rules on the button itself rank above the inherited ones, as they did.
        const QColor text = button->palette().color(QPalette::ButtonText);
        // The window's and the new parent's sheet ask for red as well, yet the text stays black
        // there. Only the custom text, which belongs to the button itself, wins.
        QCOMPARE(text, situation == QLatin1String("custom sheet") ? QColor(200, 20, 20) : QColor(Qt::black));
        // The application outlives this slot, so its sheet is removed here and cannot reach the
        // buttons of later tests.
        qApp->setStyleSheet(QString());
    }
};

TMSL_TEST_MAIN(TstButton)
#include "tst_button.moc"
