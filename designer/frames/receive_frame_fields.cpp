/*
 * Builds the rows that edit a text or HEX receive frame configuration and decides which of them
 * are shown. Each row fills its editor from a configuration read once at the start; after that, a
 * user change goes through a writer that fetches the latest configuration, replaces its key and
 * hands the result to the caller's setter. No configuration is kept here, so the caller owns the
 * state and calls the visibility update with the current format. The HEX field table is typed as
 * text and stored only when all its lines are valid, with a cache of lines already read. Editors
 * are filled before their signals are connected, so building the rows writes nothing back.
 */
#include "designer/frames/receive_frame_fields.h"

#include "core/protocol/hex_frame.h"
#include "core/protocol/line_parser.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/translation.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "widgets/ui_helpers.h"

#include <QColor>
#include <QHash>
#include <QJsonValue>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tmsl {

namespace {

constexpr QLatin1StringView framingFieldTopic("receive.framing");
constexpr QLatin1StringView framingLineMode("line");
constexpr QLatin1StringView framingHexMode("hex");
// These three values are also the item positions in the frame length box, so they must change
// together with the order in which its texts are added.
constexpr int framingLengthBoundary = 0;
constexpr int framingLengthFixed = 1;
constexpr int framingLengthField = 2;
// Used only in the text shown for a zero timeout; changing it here changes no timing.
constexpr int framingAutoTimeoutMs = 1000;

// An integral JSON number, clamped into the range; fallback for anything else.
int framingNumber(const QJsonValue &value, int fallback, int minimum, int maximum)
{
    // A number stored as a string counts as anything else and gives the fallback. With the range 0
    // to 65535, 70000 becomes 65535 and -1 becomes 0, while 1.5 gives the fallback.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // Infinity equals its own floor, so the floor test alone would let it through.
    if (!std::isfinite(number) || number != std::floor(number))
        return fallback;
    // Clamped while still a double, because converting a double outside the range of int is
    // undefined.
    return int(std::clamp(number, double(minimum), double(maximum)));
}

// An integral JSON number read without a range (fixedLength, lengthOffset, lengthSize), kept
// within int so huge values compare as huge.
int framingInteger(const QJsonValue &value, int fallback)
{
    return framingNumber(value, fallback, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The fallback stands in for a missing or non-string value only; a stored empty string stays
// empty.
QString framingText(const QJsonValue &value, const QString &fallback)
{
    return value.isString() ? value.toString() : fallback;
}

// What every row shares: the callbacks and the configuration read once at the start.
struct FramingRows {
    QWidget *parent = nullptr;
    FramingConfigGetter currentConfig;
    FramingConfigSetter applyConfig;
    FramingRowAdder addRow;
    // A snapshot for filling the editors. It goes stale with the first edit, so writers must not
    // start from it.
    QJsonObject initial;

    // Writes one key into the latest configuration.
    std::function<void(const QJsonValue &)> writer(const QString &key) const
    {
        // Captures copies of the two callbacks instead of this, because the rows object is a local
        // of addReceiveFrameFields and is gone when the editors send their signals. Fetching the
        // configuration on each write keeps what other rows have changed since. The key passed
        // along tells the setter which row changed.
        return [get = currentConfig, apply = applyConfig, key](const QJsonValue &value) {
            QJsonObject config = get();
            config.insert(key, value);
            apply(config, key);
        };
    }

    void place(const QString &key, const char *label, QWidget *editor, const QString &topic = QString()) const
    {
        addRow(key, translated(label), editor, topic);
    }

    // The fallback is only displayed: a key missing from the configuration stays missing until the
    // user edits the text. Every text change is written at once, without checking it.
    LumoraQt::LineEdit *textRow(const QString &key, const char *label, const QString &fallback,
                                const char *placeholder = nullptr) const
    {
        auto *edit = new LumoraQt::LineEdit(parent);
        edit->setText(framingText(initial.value(key), fallback));
        if (placeholder)
            edit->setPlaceholderText(translated(placeholder));
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [write = writer(key)](const QString &text) { write(text); });
        place(key, label, edit);
        return edit;
    }

    // The fallback covers a missing or non-integral value, while a stored number outside the range
    // moves to the nearest limit. For the fixed length row (1 to 65536, fallback 8) a missing key
    // shows 8 but a stored 0 shows 1. The stored number itself stays until the user changes the
    // box.
    LumoraQt::SpinBox *numberRow(const QString &key, const char *label, int minimum, int maximum,
                                 int fallback) const
    {
        auto *spin = new LumoraQt::SpinBox(parent);
        spin->setRange(minimum, maximum);
        // Without this, typing 1200 would write 1, 12 and 120 on the way; now the value is written
        // once the entry is finished.
        spin->setKeyboardTracking(false);
        spin->setValue(framingNumber(initial.value(key), fallback, minimum, maximum));
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [write = writer(key)](int value) { write(value); });
        place(key, label, spin);
        return spin;
    }

    // Selects the stored word whatever its case, without rewriting it. A missing or unknown word
    // selects nothing here and leaves the box as addValueItems set it up.
    LumoraQt::ComboBox *choiceRow(const QString &key, const char *label, const QStringList &words) const
    {
        auto *box = new LumoraQt::ComboBox(parent);
        addValueItems(box, words);
        const QString stored = initial.value(key).toString();
        for (int index = 0; index < words.size(); ++index) {
            if (words.at(index).compare(stored, Qt::CaseInsensitive) == 0) {
                box->setCurrentIndex(index);
                break;
            }
        }
        QObject::connect(box, &LumoraQt::ComboBox::currentIndexChanged, box,
                         [box, write = writer(key)](int) { write(selectedValue(box)); });
        place(key, label, box);
        return box;
    }
};

// The field table read line by line. A row depends only on the text of its line, so the rows of
// lines already read are kept: a keystroke reads only the line it changed.
class FieldTableRows {
public:
    // Returns the rows in text order, or nothing at the first bad line. The number in badLine
    // starts at 1 and counts blank and comment lines too, so a bad line after one comment and one
    // blank line is reported as 3. badLine may be null and is left alone on success. An empty text
    // is a valid, empty table.
    std::optional<QJsonArray> parse(QStringView text, int *badLine)
    {
        QJsonArray rows;
        int number = 0;
        for (const QStringView rawLine : text.split(u'\n')) {
            ++number;
            const QStringView line = rawLine.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const size_t hash = qHash(line);
            const QJsonArray *known = find(hash, line);
            if (!known) {
                const std::optional<QJsonArray> row = readRow(line);
                if (!row) {
                    if (badLine)
                        *badLine = number;
                    return std::nullopt;
                }
                // The pointer leads into the cache and holds only until the next insertion, so the
                // row is copied into the result before the next line is read.
                known = &m_known[hash].emplaceBack(KnownRow{line.toString(), *row}).row;
                ++m_count;
            }
            rows.append(*known);
        }
        // Rows of lines no longer in the table are dropped now and then, so the memory follows the
        // table.
        if (m_count > 2 * rows.size() + 64)
            forgetAllBut(text);
        // Rows are checked one by one only: two lines with the same name both pass here.
        return rows;
    }

private:
    // One trimmed line as a row: 4 or 5 parts split at commas (full-width ones too), a name, two
    // base-10 integers, and a field a HEX parser takes on its own.
    static std::optional<QJsonArray> readRow(QStringView line)
    {
        // One slot more than needed is enough to collect the parts; a seventh part ends the
        // reading early, and six parts are refused by the count check below.
        QStringView parts[6];
        qsizetype count = 0;
        qsizetype partStart = 0;
        // Runs one step past the last character so that the end of the line closes the last part
        // just as a comma does. The size test comes first in the condition, so no character is
        // read beyond the end.
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line.at(i) == u',' || line.at(i) == QChar(0xFF0C)) {
                if (count == 6)
                    return std::nullopt;
                parts[count++] = line.sliced(partStart, i - partStart).trimmed();
                partStart = i + 1;
            }
        }
        if (count != 4 && count != 5)
            return std::nullopt;
        bool offsetOk = false;
        bool lengthOk = false;
        // With base 10 given explicitly, "010" is ten and "0x10" is refused instead of being read
        // as hexadecimal.
        const int offset = parts[1].toInt(&offsetOk, 10);
        const int length = parts[2].toInt(&lengthOk, 10);
        if (parts[0].isEmpty() || !offsetOk || !lengthOk)
            return std::nullopt;
        // The fifth element is added only when it was written, so a line of four parts turns back
        // into a line of four parts.
        QJsonArray row{parts[0].toString(), offset, length, parts[3].toString()};
        if (count == 5)
            row.append(parts[4].toString());
        // The row as the list's one element: clang takes a lone array in braces for a copy of it.
        if (!createParser(QStringLiteral("hex"), QJsonObject{{QStringLiteral("fields"), QJsonArray{QJsonValue(row)}}}))
            return std::nullopt;
        return row;
    }

    // Holds its own copy of the line, because the views used while parsing point into a text that
    // does not outlive the call.
    struct KnownRow {
        QString line;
        QJsonArray row;
    };

    // Different lines can share a hash, so the text itself is compared as well. The returned
    // pointer is valid only until the cache changes.
    const QJsonArray *find(size_t hash, QStringView line) const
    {
        const auto bucket = m_known.constFind(hash);
        if (bucket == m_known.constEnd())
            return nullptr;
        for (const KnownRow &known : bucket.value()) {
            if (known.line == line)
                return &known.row;
        }
        return nullptr;
    }

    // Builds the reduced cache beside the old one and swaps them last, since find still reads the
    // old one during the loop. Blank and comment lines were never cached and drop out by
    // themselves.
    void forgetAllBut(QStringView text)
    {
        QHash<size_t, QList<KnownRow>> kept;
        m_count = 0;
        for (const QStringView rawLine : text.split(u'\n')) {
            const QStringView line = rawLine.trimmed();
            const size_t hash = qHash(line);
            const QJsonArray *known = find(hash, line);
            if (!known)
                continue;
            QList<KnownRow> &bucket = kept[hash];
            // A line that appears twice in the table is kept once, so the count stays a count of
            // distinct lines.
            if (std::none_of(bucket.cbegin(), bucket.cend(), [line](const KnownRow &row) { return row.line == line; })) {
                bucket.append(KnownRow{line.toString(), *known});
                ++m_count;
            }
        }
        m_known = std::move(kept);
    }

    // Valid rows by the hash of their trimmed line.
    QHash<size_t, QList<KnownRow>> m_known;
    // The number of cached rows over all buckets; m_known.size() would count hashes, which is
    // fewer when lines collide. The cleanup starts above twice the table size plus 64: with 10
    // rows, at the 85th cached line.
    qsizetype m_count = 0;
};

void addLineFramingRows(const FramingRows &rows)
{
    rows.textRow(QStringLiteral("separator"), "分隔符", QStringLiteral(","));

    const QString terminatorKey = QStringLiteral("terminator");
    // The terminator is shown in escaped form because line breaks cannot be seen or typed in a
    // single-line box. The list holds common choices, and other text can be entered.
    auto *terminator = new LumoraQt::EditableComboBox(rows.parent);
    for (const char *choice : {"\n", "\r\n", "\r", ";"})
        terminator->addItem(escapedTerminator(QString::fromLatin1(choice)));
    terminator->setCurrentText(escapedTerminator(framingText(rows.initial.value(terminatorKey), QStringLiteral("\n"))));
    QObject::connect(terminator, &LumoraQt::EditableComboBox::currentTextChanged, terminator,
                     [write = rows.writer(terminatorKey)](const QString &shown) {
                         const QString value = unescapedTerminator(shown);
                         // A cleared text keeps the stored terminator.
                         if (!value.isEmpty())
                             write(value);
                     });
    rows.place(terminatorKey, "行结束符", terminator);

    rows.choiceRow(QStringLiteral("kvSeparator"), "键值分隔符", LineOptions::kvSeparators());
    rows.choiceRow(QStringLiteral("encoding"), "编码", LineOptions::encodings());
}

// Returns the text box and its error label in one container, so the form can treat them as a
// single row. Both are children of the container, which keeps the pointers captured below valid
// while the box sends signals.
QWidget *framingFieldTable(const FramingRows &rows)
{
    auto *container = new QWidget(rows.parent);
    // As tall as the text box and the error under it, never stretched by the form.
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *edit = new LumoraQt::PlainTextEdit(container);
    edit->setFixedHeight(96);
    edit->setPlaceholderText(translated("每行一个：名字,偏移,长度,类型[,字节序]"));
    edit->setPlainText(receiveFieldTableText(rows.initial.value(QStringLiteral("fields"))));
    auto *error = new LumoraQt::CaptionLabel(container);
    error->setWordWrap(true);
    error->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    error->setHidden(true);
    layout->addWidget(edit);
    layout->addWidget(error);
    // Shared so that the cache lives on in the connection after this function returns; it goes
    // away with the connection.
    auto table = std::make_shared<FieldTableRows>();
    // Fills the cache with the stored lines, so the first keystroke has to read only the line it
    // changed. The result is ignored: a stored table with a bad line shows its error only after
    // the first edit.
    table->parse(edit->toPlainText(), nullptr);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [edit, error, table, write = rows.writer(QStringLiteral("fields"))] {
                         int badLine = 0;
                         const std::optional<QJsonArray> fields = table->parse(edit->toPlainText(), &badLine);
                         if (!fields) {
                             // The stored rows stay as they were until the text is valid again.
                             error->setText(translated("第 %1 行格式错误").arg(badLine));
                             error->setHidden(false);
                             return;
                         }
                         // isHidden reports the label's own flag; isVisible would also be false
                         // whenever the surrounding page is not on screen.
                         if (!error->isHidden()) {
                             error->clear();
                             error->setHidden(true);
                         }
                         // The complete list replaces the stored one, so deleting all lines stores
                         // an empty list.
                         write(*fields);
                     });
    return container;
}

void addHexFramingRows(const FramingRows &rows, bool withFieldTable)
{
    rows.textRow(QStringLiteral("header"), "帧头(HEX)", QStringLiteral("AA55"));
    rows.textRow(QStringLiteral("footer"), "帧尾(HEX)", QStringLiteral("55AA"));
    rows.textRow(QStringLiteral("matchBytes"), "匹配命令字(HEX)", QString(), "可选，如 10 或 A5 01");
    rows.numberRow(QStringLiteral("matchOffset"), "命令字整帧偏移", 0, 65535, 0);

    // The length mode is not stored under a key of its own: it is derived from fixedLength and
    // lengthOffset, and choosing a mode writes those two.
    auto *lengthMode = new LumoraQt::ComboBox(rows.parent);
    for (const char *text : {"按边界或空闲间隔", "固定长度", "读取长度字段"})
        lengthMode->addItem(translated(text));
    const QJsonObject &initial = rows.initial;
    const int storedFixed = framingInteger(initial.value(QStringLiteral("fixedLength")), 0);
    const int storedOffset = framingInteger(initial.value(QStringLiteral("lengthOffset")), -1);
    // A positive fixed length wins over a length field: fixedLength 12 with lengthOffset 2 selects
    // the fixed mode. updateReceiveFrameFields uses the same order and the same fallbacks, so the
    // two must be changed together.
    lengthMode->setCurrentIndex(storedFixed > 0    ? framingLengthFixed
                                : storedOffset >= 0 ? framingLengthField
                                                    : framingLengthBoundary);
    rows.place(QStringLiteral("lengthMode"), "帧长方式", lengthMode);

    auto *lengthOffset = rows.numberRow(QStringLiteral("lengthOffset"), "长度字段偏移", 0, 65535, 0);

    const QString lengthSizeKey = QStringLiteral("lengthSize");
    // Not a choiceRow, because the size is stored as a number and not as a word. Any stored value
    // other than 2 is shown as 1.
    auto *lengthSize = new LumoraQt::ComboBox(rows.parent);
    lengthSize->addItems({QStringLiteral("1"), QStringLiteral("2")});
    if (framingInteger(initial.value(lengthSizeKey), 1) == 2)
        lengthSize->setCurrentIndex(1);
    QObject::connect(lengthSize, &LumoraQt::ComboBox::currentTextChanged, lengthSize,
                     [write = rows.writer(lengthSizeKey)](const QString &text) { write(text.toInt()); });
    rows.place(lengthSizeKey, "长度字节数", lengthSize);

    rows.choiceRow(QStringLiteral("lengthEndian"), "长度字节序", HexOptions::byteOrders());
    rows.choiceRow(QStringLiteral("lengthCovers"), "长度含义", HexOptions::lengthCovers());
    auto *fixedLength = rows.numberRow(QStringLiteral("fixedLength"), "固定帧长", 1, 65536, 8);
    rows.numberRow(QStringLiteral("maxFrameLength"), "最大帧长(字节)", 1, 65536, 65536);
    auto *idleTimeout = rows.numberRow(QStringLiteral("idleTimeout"), "组帧超时(ms)", 0, 60000, 0);
    rows.choiceRow(QStringLiteral("checksum"), "校验算法", HexOptions::checksums());
    rows.numberRow(QStringLiteral("checksumStart"), "校验起始字节", 0, 65535, 0);
    rows.choiceRow(QStringLiteral("checksumEndian"), "校验值字节序", HexOptions::byteOrders());
    if (withFieldTable)
        rows.place(QStringLiteral("fields"), "字段表", framingFieldTable(rows), framingFieldTopic);

    // A spin box shows its special text in place of its minimum, here 0. A timeout of 0 therefore
    // reads as automatic when the length comes from a field and as switched off in the other
    // modes. Only the wording changes; the stored value stays 0.
    const auto showTimeoutText = [lengthMode, idleTimeout] {
        idleTimeout->setSpecialValueText(lengthMode->currentIndex() == framingLengthField
                                             ? translated("自动（%1 ms）").arg(framingAutoTimeoutMs)
                                             : translated("关闭超时"));
    };
    showTimeoutText();
    // Connected only now, so the initial choice wrote nothing.
    QObject::connect(lengthMode, &LumoraQt::ComboBox::currentIndexChanged, lengthMode,
                     [get = rows.currentConfig, apply = rows.applyConfig, fixedLength, lengthOffset,
                      showTimeoutText](int index) {
                         // Both keys go out in one call, so the setter never sees a half-switched
                         // mode. Going from a length field at offset 2 to a fixed length of 8
                         // writes fixedLength 8 and lengthOffset -1. The spin boxes keep their
                         // numbers, so switching back brings offset 2 back.
                         QJsonObject config = get();
                         config.insert(QStringLiteral("fixedLength"),
                                       index == framingLengthFixed ? fixedLength->value() : 0);
                         config.insert(QStringLiteral("lengthOffset"),
                                       index == framingLengthField ? lengthOffset->value() : -1);
                         apply(config, QStringLiteral("lengthMode"));
                         showTimeoutText();
                     });
}

// The text is the untranslated source, translated when it is shown. It is null for the first
// entry, which stands for no checksum and must not be passed to the translation.
struct ChecksumRule {
    const char *text;
};
// One explanation per checksum word, in the order of the checksum list.
constexpr ChecksumRule checksumRules[] = {
    {nullptr},
    {"逐字节求和，保留低 8 位。"},
    {"逐字节异或，结果占 1 字节。"},
    {"多项式 0x07，初值 0x00，高位先算。"},
    {"反射多项式 0xA001，初值 0xFFFF，低位先算。"},
    {"CCITT-FALSE，多项式 0x1021，初值 0xFFFF，高位先算。"},
};

} // namespace

// The backslash is escaped too, otherwise a terminator made of a real backslash and the letter n
// would read back as a line feed.
QString escapedTerminator(const QString &terminator)
{
    QString shown;
    shown.reserve(terminator.size() * 2);
    for (const QChar c : terminator) {
        switch (c.unicode()) {
        case u'\t': shown += QLatin1StringView("\\t"); break;
        case u'\n': shown += QLatin1StringView("\\n"); break;
        case u'\r': shown += QLatin1StringView("\\r"); break;
        case u'\\': shown += QLatin1StringView("\\\\"); break;
        default: shown += c;
        }
    }
    return shown;
}

// Reverses escapedTerminator. An unknown pair such as \x keeps both characters, and a lone
// backslash at the end stays a backslash, so half-typed input loses nothing.
QString unescapedTerminator(QStringView shown)
{
    QString value;
    value.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c == u'\\' && i + 1 < shown.size()) {
            const char16_t next = shown.at(i + 1).unicode();
            const char16_t plain = next == u'n' ? u'\n' : next == u'r' ? u'\r' : next == u't' ? u'\t'
                                 : next == u'\\'                   ? u'\\'
                                                                   : 0;
            if (plain) {
                value += QChar(plain);
                // Skips the second character of the pair, so that in \\n the second backslash does
                // not start another escape: the result is a backslash followed by n.
                ++i;
                continue;
            }
        }
        value += c;
    }
    return value;
}

// A single reading with a cache that lasts only for this call; badLine follows the same rules as
// in FieldTableRows::parse.
std::optional<QJsonArray> parseReceiveFieldTable(const QString &text, int *badLine)
{
    return FieldTableRows().parse(text, badLine);
}

// The reverse of the parsing: the row ["a", 3, 2, "t"] becomes the line a,3,2,t. Going through a
// variant turns numbers and strings into text alike. A value that is not an array gives an empty
// text.
QString receiveFieldTableText(const QJsonValue &fields)
{
    QStringList lines;
    for (const QJsonValue &row : fields.toArray()) {
        QStringList parts;
        for (const QJsonValue &element : row.toArray())
            parts.append(element.toVariant().toString());
        lines.append(parts.join(u','));
    }
    return lines.join(u'\n');
}

void addReceiveFrameFields(QWidget *parent, const FramingConfigGetter &currentConfig,
                           const FramingConfigSetter &applyConfig, const FramingRowAdder &addRow, bool withFieldTable,
                           QStringView format)
{
    // The rows need all three callbacks, so with one missing nothing is added at all.
    if (!currentConfig || !applyConfig || !addRow)
        return;
    const FramingRows rows{parent, currentConfig, applyConfig, addRow, currentConfig()};
    // An empty format gets both groups of rows, "line" only the text rows, and any other word only
    // the HEX rows.
    if (format.isEmpty() || format == framingLineMode)
        addLineFramingRows(rows);
    if (format != framingLineMode)
        addHexFramingRows(rows, withFieldTable);
}

void updateReceiveFrameFields(const LinkParser::Format &format, const FramingRowVisibility &setRowVisible)
{
    if (!setRowVisible)
        return;
    const bool line = format.parser == framingLineMode;
    const bool hex = format.parser == framingHexMode;
    // Whole groups are switched first and single HEX rows refined afterwards; the later calls
    // override the earlier ones, so the order matters. A parser that is neither "line" nor "hex"
    // hides both groups.
    for (const QLatin1StringView key : kLineFrameKeys)
        setRowVisible(key, line);
    for (const QLatin1StringView key : kHexFrameKeys)
        setRowVisible(key, hex);
    if (!hex)
        return;
    const QJsonObject &config = format.config;
    const int fixedLength = framingInteger(config.value(QStringLiteral("fixedLength")), 0);
    const int lengthOffset = framingInteger(config.value(QStringLiteral("lengthOffset")), -1);
    const bool lengthField = fixedLength <= 0 && lengthOffset >= 0;
    // Case-sensitive on purpose: the parser takes only the exact words.
    const qsizetype checksum = HexOptions::checksums().indexOf(config.value(QStringLiteral("checksum")).toString());
    setRowVisible(QStringLiteral("matchOffset"), !config.value(QStringLiteral("matchBytes")).toString().trimmed().isEmpty());
    setRowVisible(QStringLiteral("lengthOffset"), lengthField);
    setRowVisible(QStringLiteral("lengthSize"), lengthField);
    // The byte order has a meaning only for a length of two bytes.
    setRowVisible(QStringLiteral("lengthEndian"),
                  lengthField && framingInteger(config.value(QStringLiteral("lengthSize")), 1) == 2);
    setRowVisible(QStringLiteral("lengthCovers"), lengthField);
    setRowVisible(QStringLiteral("fixedLength"), fixedLength > 0);
    // A fixed length already sets the frame size, so the limit is offered only in the other two
    // modes.
    setRowVisible(QStringLiteral("maxFrameLength"), fixedLength <= 0);
    // An unknown word gives index -1 and is treated like the first entry, no checksum: both rows
    // are hidden.
    setRowVisible(QStringLiteral("checksumStart"), checksum > 0);
    // Depends on the order of the checksum list: entries 1 to 3 produce one byte, the later ones
    // two bytes and so need a byte order. A new one-byte checksum placed further down would
    // wrongly show this row.
    setRowVisible(QStringLiteral("checksumEndian"), checksum > 3);
}

// Without a box the label is still created but stays empty and hidden.
LumoraQt::CaptionLabel *createChecksumRuleHint(LumoraQt::ComboBox *checksumBox, QWidget *parent)
{
    auto *hint = new LumoraQt::CaptionLabel(parent);
    hint->setWordWrap(true);
    const auto follow = [hint, checksumBox] {
        const int index = checksumBox ? checksumBox->currentIndex() : -1;
        // The upper bound keeps a checksum list longer than the rule table from reading past its
        // end; such an entry simply shows no hint.
        const bool shown = index > 0 && index < int(std::size(checksumRules));
        hint->setText(shown ? translated(checksumRules[index].text) + QLatin1Char(' ')
                                  + translated("整帧字节从 0 编号。校验覆盖起始字节到校验字段前一字节。")
                            : QString());
        // Without a parent a shown label would open as a window of its own.
        hint->setHidden(!shown || !hint->parentWidget());
    };
    // Run once by hand, because the signal arrives only on a later change. The connection has the
    // label as its context, so it ends when the label is destroyed.
    follow();
    if (checksumBox)
        QObject::connect(checksumBox, &LumoraQt::ComboBox::currentIndexChanged, hint, follow);
    return hint;
}

} // namespace tmsl
