/*
 * Reads a Modbus point table from JSON, checks it and writes it back by replacing the target file
 * atomically. Reading compares the JSON types with a template made from a default map, then fills
 * in defaults and brings register orders and access words to one spelling. The rules on values sit
 * in a diagnosis that goes through the device, the enum tables and then the points, remembering
 * the keys, names and register bits already taken. Without an issue list the first problem ends
 * reading and the finished map must pass the diagnosis; with a list, point problems are collected
 * and the map comes back for diagnose() to finish, given that list. Both save methods validate
 * before they open the target.
 */
#include "core/pointmap/modbus_map.h"

#include "core/io/save_file.h"
#include "core/encoder/command_encoder.h"
#include "core/text/error_text.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

#include <climits>
#include <map>
#include <utility>
#include <vector>
#include <cmath>

namespace tmsl {

namespace {

// toJson writes this text and fromJson demands exactly the same one, so changing it makes files
// already saved unreadable.
const QString kSchema = QStringLiteral("tamsel.modbus-map/v1");

// One register order in the three spellings modbusMapRegOrder accepts. The label is the form kept
// in memory, the code the form written to JSON.
struct OrderLabel {
    QString label;
    QString head; // the part before "("
    QString code; // the part inside the parentheses
};

// Built once from the encoder's labels, in their fixed order.
const QList<OrderLabel> &orderLabels()
{
    // A function-local static, so the encoder is asked on first use and not during static
    // initialisation. The positions matter: modbusMapRegOrder takes entries 0 and 1 for "BE" and
    // "LE".
    static const QList<OrderLabel> labels = [] {
        QList<OrderLabel> list;
        for (const QString &label : CommandEncoder::registerOrders()) {
            // Relies on labels of the form head(code) with ")" as the last character. For "AB(CD)"
            // open is 2 and the size 6, so the head is "AB" and the code is mid(3, 2) = "CD".
            const qsizetype open = label.indexOf(QLatin1Char('('));
            list.append({label, label.left(open), label.mid(open + 1, label.size() - open - 2)});
        }
        return list;
    }();
    return labels;
}

QString invalidFormatMessage()
{
    return translated("无效的 Modbus 点表格式");
}

QString fieldTypeMessage(const QString &key)
{
    return translated("点表字段 %1 的类型无效").arg(quotedInput(key));
}

// Integer keys: absent gives the default; present but not a whole 32-bit number gives INT_MIN,
// which the checks reject.
qint32 integerMember(const QJsonObject &object, QLatin1String key, qint32 fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fallback;
    // JSON has one number type, so 1.5 passes the type check of validFields and is only caught
    // here, by becoming INT_MIN.
    return wholeNumberOr<qint32>(it.value(), INT_MIN);
}

double realMember(const QJsonObject &object, QLatin1String key, double fallback)
{
    const QJsonValue value = object.value(key);
    // A value of the wrong type gives the fallback without a word; fromJson has already reported
    // it through validFields by then.
    return value.isDouble() ? value.toDouble() : fallback;
}

QString textMember(const QJsonObject &object, QLatin1String key, const QString &fallback = QString())
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// The type rule: every key of the template that the object holds has the template's JSON type.
// The first offender's key, or an empty text.
QString validFields(const QJsonObject &object, const QJsonObject &shape)
{
    // Walks the template, not the object: unknown keys in the file are ignored and missing ones
    // are accepted, to be given defaults later. QJsonObject iterates in key order, so with several
    // offenders the alphabetically first is named.
    for (auto it = shape.constBegin(); it != shape.constEnd(); ++it) {
        const auto found = object.constFind(it.key());
        if (found != object.constEnd() && found.value().type() != it.value().type())
            return it.key();
    }
    return QString();
}

QJsonObject pointJson(const ModbusMapPoint &point)
{
    // The keys and JSON types here are also the template fromJson checks points against, so a new
    // field belongs in both places. An empty regOrder is written as empty text, which keeps the
    // point on the device's default order.
    QJsonObject object{
        {QStringLiteral("key"), point.key},
        {QStringLiteral("name"), point.name},
        {QStringLiteral("group"), point.group},
        {QStringLiteral("area"), point.area},
        {QStringLiteral("address"), point.address},
        {QStringLiteral("bit"), point.bit},
        {QStringLiteral("dataType"), point.dataType},
        {QStringLiteral("regOrder"), modbusMapOrderCode(point.regOrder)},
        {QStringLiteral("access"), modbusAccessCode(point.access)},
        {QStringLiteral("writeFunction"), point.writeFunction},
        {QStringLiteral("scale"), point.scale},
        {QStringLiteral("offset"), point.offset},
        {QStringLiteral("decimals"), point.decimals},
        {QStringLiteral("unit"), point.unit},
        {QStringLiteral("enumTable"), point.enumTable},
        {QStringLiteral("pollMs"), point.pollMs},
        {QStringLiteral("description"), point.description},
    };
    // Unset numbers are left out instead of written as 0, so reading the file back leaves them
    // unset too.
    if (point.defaultValue)
        object.insert(QStringLiteral("defaultValue"), *point.defaultValue);
    if (point.min)
        object.insert(QStringLiteral("min"), *point.min);
    if (point.max)
        object.insert(QStringLiteral("max"), *point.max);
    return object;
}

// Atomic replacement: the bytes go to a temporary file beside the target first.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile touches the target only on commit, so a failed open or write leaves an existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    return writeSaveFile(file, bytes, error);
}

// An enum table given as an object: one "value=label" line per member, members in key order.
std::optional<QString> enumObjectText(const QJsonObject &table)
{
    // {"1":"On","0":"Off"} becomes "0=Off", line feed, "1=On". Keys sort as text, so "10" comes
    // before "2". One label that is not a string refuses the whole table; an empty object gives an
    // empty table.
    QStringList lines;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        lines.append(it.key() + QLatin1Char('=') + it.value().toString());
    }
    return lines.join(QLatin1Char('\n'));
}

// The keys or names a diagnosis has accepted, as views into the map's own strings. A map may hold
// hundreds of thousands of points, and Qt's seeded string hash with its growth rehashes was most
// of the time of a check; this set hashes each text once (FNV-1a over the UTF-16 units, from the
// process's random hash seed so a crafted table cannot aim at collisions) and keeps the hash for
// growing.
class ModbusMapTextSet {
public:
    bool contains(QStringView text) const
    {
        // Before the first insert there are no slots at all, and probing would index an empty
        // vector.
        if (m_slots.empty())
            return false;
        const quint64 hash = hashOf(text);
        // Linear probing, wrapping round through the mask. It ends because insert keeps at least
        // half of the slots free, so a null slot is always met.
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot &entry = m_slots[slot];
            if (entry.text.isNull())
                return false;
            // Comparing the stored hashes first spares the text comparison for nearly all occupied
            // slots that hold another text.
            if (entry.hash == hash && entry.text == text)
                return true;
        }
    }

    // text is not in the set yet and is not empty.
    void insert(QStringView text)
    {
        // Keeps the table at most half full: the first insert creates 64 slots, and the 33rd (33 ×
        // 2 = 66 > 64) doubles them to 128.
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        place({text, hashOf(text)});
        ++m_count;
    }

private:
    // A null text marks a free slot, which is why an empty text must not be inserted. The view
    // owns nothing, so the map's strings have to stay unchanged while the set is in use.
    struct Slot {
        QStringView text;
        quint64 hash = 0;
    };

    static quint64 hashOf(QStringView text)
    {
        // Fixed once per process, because stored hashes are compared with fresh ones and reused on
        // growing; a seed that changed in between would lose entries.
        static const quint64 seed = quint64(QHashSeed::globalSeed()) * 0x9E3779B97F4A7C15ull;
        quint64 hash = 0xcbf29ce484222325ull ^ seed;
        for (const QChar unit : text)
            hash = (hash ^ unit.unicode()) * 0x100000001b3ull;
        // The low bits pick the slot: fold the high bits in.
        hash ^= hash >> 29;
        hash *= 0xbf58476d1ce4e5b9ull;
        return hash ^ (hash >> 32);
    }

    void place(const Slot &entry)
    {
        // Neither counts nor looks for duplicates, so grow can reuse it for entries already
        // counted. It needs a free slot, or the search would not end.
        size_t slot = entry.hash & m_mask;
        while (!m_slots[slot].text.isNull())
            slot = (slot + 1) & m_mask;
        m_slots[slot] = entry;
    }

    void grow()
    {
        // The size must stay a power of two (64, then doubled), since slots are picked with "&
        // m_mask" instead of a division.
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(64, m_slots.size() * 2)));
        // Must be updated before the entries are placed again, because place picks slots with it.
        m_mask = m_slots.size() - 1;
        for (const Slot &entry : old) {
            if (!entry.text.isNull())
                place(entry);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// One pass over one map, which it holds by reference and whose strings its sets view, so the map
// must outlive it unchanged. Findings are gathered, not thrown: run() returns them all, and an
// empty list means the map is valid.
class Diagnosis {
public:
    Diagnosis(const ModbusMap &map, const QList<ModbusMapIssue> &earlier) : m_map(map), m_result(earlier)
    {
        // Points with an earlier finding are not checked again. They also claim no key, name or
        // register, so a half-read point cannot make a good one look like a duplicate. An index of
        // -1 matches no point and does no harm.
        for (const ModbusMapIssue &issue : earlier)
            m_skipped.insert(issue.index);
    }

    QList<ModbusMapIssue> run()
    {
        // The order shows in the result: device and table findings come before those of the
        // points, and validate reports the first one. Among points sharing a key or address the
        // earliest keeps it and the later ones are reported.
        checkDevice();
        checkEnums();
        for (qsizetype index = 0; index < m_map.points.size(); ++index) {
            if (!m_skipped.contains(index))
                checkPoint(index, m_map.points.at(index));
        }
        return m_result;
    }

private:
    void add(qint64 index, const QString &field, const QString &message)
    {
        // Index -1 stands for the device or the enum tables, any other index for a position in
        // points.
        m_result.append({index, field, message});
    }

    void checkDevice()
    {
        const ModbusMapDevice &device = m_map.device;
        if (device.defaultSlave < 1 || device.defaultSlave > 247)
            add(-1, QStringLiteral("defaultSlave"), translated("从站地址必须在 1 到 247 之间"));
        // An empty default order is refused here as well, since modbusMapRegOrder gives an empty
        // text for it. A point's own order may be empty, because it then falls back on this one.
        if (modbusMapRegOrder(device.defaultRegOrder).isEmpty())
            add(-1, QStringLiteral("defaultRegOrder"), translated("未知的 Modbus 寄存器序: %1").arg(quotedInput(device.defaultRegOrder)));
        // 0 is allowed as a value of its own; 1 to 19 are refused.
        if (device.defaultPollMs != 0 && device.defaultPollMs < 20)
            add(-1, QStringLiteral("defaultPollMs"), translated("默认采集周期必须为 0 或至少 20 毫秒"));
        if (device.maxGapRegisters < 0 || device.maxGapRegisters > 120)
            add(-1, QStringLiteral("maxGapRegisters"), translated("最大寄存器间隔必须在 0 到 120 之间"));
    }

    // Tables by name, so that the findings come in a stable order.
    void checkEnums()
    {
        QStringList names = m_map.enums.keys();
        names.sort();
        for (const QString &name : std::as_const(names)) {
            QString parseError;
            // Called only for its error text; the entries are dropped. A name with outer spaces
            // fails even if its table parses, and the message then ends without a parse error.
            orderedEnumEntries(m_map.enums.value(name), &parseError);
            if (!name.isEmpty() && name == name.trimmed() && parseError.isEmpty())
                continue;
            add(-1, QStringLiteral("enums"), translated("无效的枚举表 %1").arg(quotedInput(name)) + QLatin1Char(' ') + parseError);
        }
    }

    // Reports every rule the point breaks, then enters its key, name and register bits as taken,
    // but only if it broke none. The order of checks is the order in which a user sees the
    // findings.
    void checkPoint(qint64 index, const ModbusMapPoint &point)
    {
        const qsizetype findingsBefore = m_result.size();
        // Trimmed views into the map's own strings: " k1" and "k1" count as the same key, while
        // "K1" is a different one.
        const QStringView key = QStringView(point.key).trimmed();
        const QStringView name = QStringView(point.name).trimmed();
        if (key.isEmpty() || m_keys.contains(key))
            add(index, QStringLiteral("key"), translated("点表标识不能为空或重复"));
        if (name.isEmpty() || m_names.contains(name))
            add(index, QStringLiteral("name"), translated("数据点名称不能为空或重复"));

        // Lambdas, so that the translation is looked up only when there is something to report.
        const auto bitMessage = [] { return translated("只有寄存器可指定位号 0 到 15"); };
        const auto typeMessage = [] { return translated("数据类型与 Modbus 区域或位号不匹配"); };
        // Stays 1 for coils, discrete inputs and unknown areas, so the address checks below work
        // for them too.
        int registers = 1;
        if (point.area == u"hr" || point.area == u"ir") {
            // Bit -1 means the point takes whole registers, as many as its type needs. A count of
            // 0 is treated as a type that does not fit a register area.
            registers = point.bit == -1 ? CommandEncoder::registerCount(point.dataType) : 1;
            if (point.bit < -1 || point.bit > 15)
                add(index, QStringLiteral("bit"), bitMessage());
            // Bit 20 with type uint16 gives both a bit and a type finding. Bit -2 gives only the
            // bit finding: registers is 1 there, which passes as a fitting type.
            const bool typeFits = point.bit >= 0 ? point.dataType == u"bool" : registers != 0;
            if (!typeFits)
                add(index, QStringLiteral("dataType"), typeMessage());
        } else if (point.area == u"co" || point.area == u"di") {
            if (point.bit != -1)
                add(index, QStringLiteral("bit"), bitMessage());
            if (point.dataType != u"bool")
                add(index, QStringLiteral("dataType"), typeMessage());
        } else {
            add(index, QStringLiteral("area"), translated("无效的 Modbus 区域"));
            if (point.bit != -1) {
                add(index, QStringLiteral("bit"), bitMessage());
                // Without a known area only this mismatch is certain: a bit number goes with no
                // type but bool.
                if (point.bit >= 0 && point.dataType != u"bool")
                    add(index, QStringLiteral("dataType"), typeMessage());
            }
        }

        if (!point.regOrder.isEmpty() && modbusMapRegOrder(point.regOrder).isEmpty())
            add(index, QStringLiteral("regOrder"), translated("未知的 Modbus 寄存器序: %1").arg(quotedInput(point.regOrder)));

        // The last register must still exist: two registers at 65534 end at 65536 and fit, at
        // 65535 they come to 65537 and are refused.
        const bool addressInRange = point.address >= 0 && point.address <= 65535
            && qint64(point.address) + registers <= 65536;
        if (!addressInRange)
            add(index, QStringLiteral("address"), translated("寄存器地址或占用范围超出 0 到 65535"));

        if (modbusAccessCode(point.access).isEmpty())
            add(index, QStringLiteral("access"), translated("无效的 Modbus 访问权限"));
        if ((point.area == u"ir" || point.area == u"di") && point.access != ModbusAccess::R)
            add(index, QStringLiteral("access"), translated("输入寄存器和离散输入只允许读取"));
        // 0 is what an absent key gives and passes in any area; other codes are judged by the
        // encoder against area, bit and type.
        if (point.writeFunction != 0
            && !CommandEncoder::acceptsPointWriteFunction(point.area, point.bit, point.dataType, point.writeFunction))
            add(index, QStringLiteral("writeFunction"), translated("写入功能码与区域或寄存器宽度不匹配"));
        if (!std::isfinite(point.scale) || point.scale == 0.0)
            add(index, QStringLiteral("scale"), translated("缩放系数必须为有限非零数值"));
        if (!std::isfinite(point.offset))
            add(index, QStringLiteral("offset"), translated("偏移量必须为有限数值"));
        if (point.decimals < -1 || point.decimals > 6)
            add(index, QStringLiteral("decimals"), translated("小数位数必须在 -1 到 6 之间"));
        if (point.pollMs < 0)
            add(index, QStringLiteral("pollMs"), translated("采集周期不能为负数"));
        checkFinite(index, point.defaultValue, QStringLiteral("defaultValue"));
        checkFinite(index, point.min, QStringLiteral("min"));
        checkFinite(index, point.max, QStringLiteral("max"));
        // Equal bounds are allowed. A NaN bound compares false here and so gets only the finding
        // from checkFinite.
        if (point.min && point.max && *point.min > *point.max)
            add(index, QStringLiteral("min"), translated("最小值不能大于最大值"));
        if (!point.enumTable.isEmpty() && !m_map.enums.contains(point.enumTable))
            add(index, QStringLiteral("enumTable"), translated("枚举表不存在：%1").arg(quotedInput(point.enumTable)));

        // The code below indexes a table of 65536 registers and shifts by the bit number, so
        // neither may be out of range. The point already has its finding.
        if (!addressInRange || point.bit < -1 || point.bit > 15)
            return;
        // Bits 3 and 4 of one register give 0x0008 and 0x0010 and may live side by side; a
        // whole-register point has 0xFFFF and clashes with any bit already taken.
        const quint16 mask = point.bit == -1 ? 0xFFFF : quint16(1u << point.bit);
        // Overlap is judged within one area: hr 10 and ir 10 do not clash.
        std::vector<quint16> &used = registersOf(point.area);
        for (int offset = 0; offset < registers; ++offset) {
            if (used[size_t(point.address + offset)] & mask) {
                add(index, QStringLiteral("address"), translated("点表地址与其他数据点重叠"));
                // One overlap finding per point is enough, however many of its registers are
                // taken.
                break;
            }
        }
        // A faulty point claims nothing, so one mistake does not set off findings on later points.
        // It also ensures that the key and name inserted next are not empty and not yet in their
        // sets, as insert requires.
        if (m_result.size() != findingsBefore)
            return;
        m_keys.insert(key);
        m_names.insert(name);
        for (int offset = 0; offset < registers; ++offset)
            used[size_t(point.address + offset)] |= mask;
    }

    // Bits in use of every register of an area; points mostly come area by area.
    std::vector<quint16> &registersOf(const QString &area)
    {
        // The null test is needed besides the comparison: m_lastArea starts empty, and a point
        // with an empty area would match it before any table exists.
        if (!m_lastUsed || area != m_lastArea) {
            std::vector<quint16> &used = m_registers[area];
            // operator[] has just created an empty table for a new area; it is sized once, with
            // all bits free.
            if (used.empty())
                used.resize(65536);
            m_lastArea = area;
            m_lastUsed = &used;
        }
        return *m_lastUsed;
    }

    void checkFinite(qint64 index, const std::optional<double> &value, const QString &field)
    {
        if (value && !std::isfinite(*value))
            add(index, field, translated("点表字段 %1 必须为有限数值").arg(field));
    }

    const ModbusMap &m_map;
    QList<ModbusMapIssue> m_result;
    QSet<qint64> m_skipped;
    ModbusMapTextSet m_keys;
    ModbusMapTextSet m_names;
    // area -> register -> bits in use. std::map: its elements never move, so m_lastUsed stays valid.
    std::map<QString, std::vector<quint16>> m_registers;
    QString m_lastArea;
    std::vector<quint16> *m_lastUsed = nullptr;
};

} // namespace

QString modbusMapRegOrder(QStringView text)
{
    // Compared in capitals, so "be" and " BE " both work; the encoder's labels are compared as
    // they are and must be in capitals to match.
    const QString wanted = text.trimmed().toString().toUpper();
    if (wanted.isEmpty())
        return QString();
    const QList<OrderLabel> &labels = orderLabels();
    if (wanted == u"BE")
        return labels.at(0).label;
    if (wanted == u"LE")
        return labels.at(1).label;
    for (const OrderLabel &order : labels) {
        if (wanted == order.label || wanted == order.head || wanted == order.code)
            return order.label;
    }
    // Empty and unknown input both give an empty text. Callers that have to tell them apart test
    // the input first, as checkPoint does.
    return QString();
}

QString modbusMapOrderCode(QStringView text)
{
    // Goes through the label, so any accepted spelling gives the code. An unknown order has an
    // empty label, which matches no entry, and gives an empty code.
    const QString label = modbusMapRegOrder(text);
    for (const OrderLabel &order : orderLabels()) {
        if (order.label == label)
            return order.code;
    }
    return QString();
}

QString modbusAccessCode(ModbusAccess access)
{
    switch (access) {
    case ModbusAccess::R:
        return QStringLiteral("R");
    case ModbusAccess::RW:
        return QStringLiteral("RW");
    case ModbusAccess::W:
        return QStringLiteral("W");
    }
    // Reached for a value outside the enumeration, such as one made by a cast; checkPoint uses the
    // empty text to detect it.
    return QString();
}

std::optional<ModbusAccess> parseModbusAccess(QStringView text)
{
    const QString word = text.trimmed().toString().toUpper();
    if (word == u"R" || word == u"RO" || word == u"只读")
        return ModbusAccess::R;
    if (word == u"RW" || word == u"R/W" || word == u"读写")
        return ModbusAccess::RW;
    if (word == u"W" || word == u"WO" || word == u"只写")
        return ModbusAccess::W;
    // An empty text is refused too. A missing "access" key still reads as R, because fromJson puts
    // that in before calling.
    return std::nullopt;
}

int ModbusMapPoint::registerCount() const
{
    // A bool takes one register here whether it is a coil or a bit of a register, so the encoder
    // is not asked about it.
    return dataType == u"bool" ? 1 : CommandEncoder::registerCount(dataType);
}

QString ModbusMapPoint::effectiveRegOrder(const ModbusMapDevice &device) const
{
    // Only an empty order falls back on the device. An own order that is not recognised gives an
    // empty text instead of the device's default.
    return modbusMapRegOrder(regOrder.isEmpty() ? device.defaultRegOrder : regOrder);
}

QList<ModbusMapIssue> ModbusMap::diagnose(const QList<ModbusMapIssue> &earlier) const
{
    return Diagnosis(*this, earlier).run();
}

bool ModbusMap::validate(QString *error) const
{
    const QList<ModbusMapIssue> findings = diagnose();
    if (findings.isEmpty())
        return true;
    const ModbusMapIssue &first = findings.first();
    // Device and table findings have index -1 and no point name to put in front.
    if (first.index < 0 || first.index >= points.size())
        return fail(error, first.message);
    // Both texts go into one arg call: with two chained calls, a "%2" inside a point's name would
    // be replaced by the message.
    return fail(error, translated("数据点 %1 · %2").arg(quotedInput(points.at(first.index).name), first.message));
}

// A wrong schema, a device field of the wrong type or a bad enum table ends reading in both modes.
// With an issue list, problems inside points are noted there, error stays untouched for them, and
// the point is kept with defaults in place of what could not be read.
std::optional<ModbusMap> ModbusMap::fromJson(const QJsonObject &document, QString *error, QList<ModbusMapIssue> *issues)
{
    if (issues)
        issues->clear();
    ModbusMap map;
    if (document.value(QLatin1String("schema")).toString() != kSchema
        || !document.value(QLatin1String("points")).isArray()) {
        fail(error, invalidFormatMessage());
        return std::nullopt;
    }
    // A default map's own output serves as the template, so a key added to toJson is type-checked
    // here without further work.
    const QJsonObject shape = ModbusMap().toJson();
    if (const QString key = validFields(document, shape); !key.isEmpty()) {
        fail(error, fieldTypeMessage(key));
        return std::nullopt;
    }
    // A missing device gives an empty object, which passes the type check and leaves every field
    // at its default.
    const QJsonObject device = document.value(QLatin1String("device")).toObject();
    if (const QString key = validFields(device, shape.value(QLatin1String("device")).toObject()); !key.isEmpty()) {
        fail(error, fieldTypeMessage(key));
        return std::nullopt;
    }

    map.device.name = textMember(device, QLatin1String("name"));
    map.device.vendor = textMember(device, QLatin1String("vendor"));
    map.device.defaultSlave = integerMember(device, QLatin1String("defaultSlave"), 1);
    const QString order = textMember(device, QLatin1String("defaultRegOrder"), map.device.defaultRegOrder);
    const QString orderLabel = modbusMapRegOrder(order);
    // An unknown order is kept as written, so that the diagnosis can quote it to the user.
    map.device.defaultRegOrder = orderLabel.isEmpty() ? order : orderLabel;
    map.device.defaultPollMs = integerMember(device, QLatin1String("defaultPollMs"), 0);
    map.device.maxGapRegisters = integerMember(device, QLatin1String("maxGapRegisters"), 8);

    const QJsonObject enums = document.value(QLatin1String("enums")).toObject();
    for (auto it = enums.constBegin(); it != enums.constEnd(); ++it) {
        std::optional<QString> table;
        // The template only covers "enums" itself, so the type of each table is checked here. An
        // object is turned into text lines, and that is how a later save writes it.
        if (it.value().isString())
            table = it.value().toString();
        else if (it.value().isObject())
            table = enumObjectText(it.value().toObject());
        if (!table) {
            fail(error, translated("无效的枚举表 %1").arg(quotedInput(it.key())));
            return std::nullopt;
        }
        map.enums.insert(it.key(), *table);
    }

    const QJsonObject pointShape = pointJson(ModbusMapPoint());
    const QJsonArray points = document.value(QLatin1String("points")).toArray();
    map.points.reserve(points.size());
    // A finding goes to the list, or ends reading when there is none.
    const auto report = [&](const QString &field, const QString &message) {
        // The point being read is appended at the end of its round, so points.size() is its index.
        // A false result tells the caller to give up.
        if (!issues)
            return fail(error, message);
        issues->append({map.points.size(), field, message});
        return true;
    };
    for (const QJsonValue &element : points) {
        // An element that is no object becomes an empty one and is still added as a point, so
        // indexes in the map stay equal to those in the file.
        const QJsonObject object = element.toObject();
        QString noted;
        if (!element.isObject())
            noted = invalidFormatMessage();
        else if (const QString key = validFields(object, pointShape); !key.isEmpty())
            noted = fieldTypeMessage(key);
        if (!noted.isEmpty() && !report(QStringLiteral("points"), noted))
            return std::nullopt;

        ModbusMapPoint point;
        point.key = textMember(object, QLatin1String("key"));
        point.name = textMember(object, QLatin1String("name"));
        point.group = textMember(object, QLatin1String("group"));
        point.area = textMember(object, QLatin1String("area"), QStringLiteral("hr")).toLower();
        // There is no usable default address: a missing one becomes -1, which the diagnosis
        // refuses.
        point.address = integerMember(object, QLatin1String("address"), -1);
        point.bit = integerMember(object, QLatin1String("bit"), -1);
        // Area and bit must be read first, as they decide the default type: "co", or "hr" with bit
        // 3, gives bool, while "hr" without a bit gives uint16.
        const bool bitArea = point.area == u"co" || point.area == u"di" || point.bit >= 0;
        point.dataType = textMember(object, QLatin1String("dataType"), bitArea ? QStringLiteral("bool") : QStringLiteral("uint16"))
                             .toLower();
        const QString ownOrder = textMember(object, QLatin1String("regOrder"));
        const QString ownLabel = modbusMapRegOrder(ownOrder);
        point.regOrder = ownLabel.isEmpty() ? ownOrder : ownLabel;
        const std::optional<ModbusAccess> access = parseModbusAccess(textMember(object, QLatin1String("access"), QStringLiteral("R")));
        if (!access && !report(QStringLiteral("access"), translated("无效的 Modbus 访问权限")))
            return std::nullopt;
        // R only fills the place of an unreadable access word, which is already in the issue list
        // by now.
        point.access = access.value_or(ModbusAccess::R);
        point.writeFunction = integerMember(object, QLatin1String("writeFunction"), 0);
        point.scale = realMember(object, QLatin1String("scale"), 1.0);
        point.offset = realMember(object, QLatin1String("offset"), 0.0);
        point.decimals = integerMember(object, QLatin1String("decimals"), -1);
        point.unit = textMember(object, QLatin1String("unit"));
        point.enumTable = textMember(object, QLatin1String("enumTable"));
        point.pollMs = integerMember(object, QLatin1String("pollMs"), 0);
        for (const auto &[key, target] : {std::pair{QLatin1String("defaultValue"), &point.defaultValue},
                                          std::pair{QLatin1String("min"), &point.min},
                                          std::pair{QLatin1String("max"), &point.max}}) {
            // An absent or null value leaves the number unset; anything else that is not a number
            // is reported under its own key.
            const QJsonValue value = object.value(key);
            if (value.isDouble())
                *target = value.toDouble();
            else if (!value.isNull() && !value.isUndefined() && !report(key, fieldTypeMessage(key)))
                return std::nullopt;
        }
        point.description = textMember(object, QLatin1String("description"));
        map.points.append(point);
    }

    // With a list the map is returned without the checks on ranges, duplicates and overlaps;
    // diagnose() supplies them, and passing it the list keeps points already noted from being
    // reported twice.
    if (!issues && !map.validate(error))
        return std::nullopt;
    return map;
}

QJsonObject ModbusMap::toJson() const
{
    QJsonArray pointArray;
    for (const ModbusMapPoint &point : points)
        pointArray.append(pointJson(point));
    QJsonObject enumObject;
    for (auto it = enums.constBegin(); it != enums.constEnd(); ++it)
        enumObject.insert(it.key(), it.value());
    // Besides being the saved form, this sets the type rule for reading: giving a key another JSON
    // type here makes fromJson refuse files that hold the old type.
    return QJsonObject{
        {QStringLiteral("schema"), kSchema},
        {QStringLiteral("device"),
         QJsonObject{
             {QStringLiteral("name"), device.name},
             {QStringLiteral("vendor"), device.vendor},
             {QStringLiteral("defaultSlave"), device.defaultSlave},
             {QStringLiteral("defaultRegOrder"), modbusMapOrderCode(device.defaultRegOrder)},
             {QStringLiteral("defaultPollMs"), device.defaultPollMs},
             {QStringLiteral("maxGapRegisters"), device.maxGapRegisters},
         }},
        {QStringLiteral("points"), pointArray},
        {QStringLiteral("enums"), enumObject},
    };
}

QByteArray ModbusMap::toJsonBytes() const
{
    // Indented output already ends with a line feed.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

std::optional<QByteArray> readModbusMapFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    // Read one byte more than allowed: a pipe or special file may not know its size.
    QByteArray bytes = file.read(kMaxModbusMapFileBytes + 1);
    // Tested before the error state, so an oversized input is reported as such. Exactly
    // kMaxModbusMapFileBytes bytes are still accepted.
    if (bytes.size() > kMaxModbusMapFileBytes) {
        fail(error, translated("文件太大"));
        return std::nullopt;
    }
    // A failed read can give empty bytes just as an empty file does, and only the error state
    // tells them apart. An empty file succeeds here and fails later in the JSON parser.
    if (file.error() != QFileDevice::NoError) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

std::optional<ModbusMap> ModbusMap::load(const QString &path, QString *error, QList<ModbusMapIssue> *issues)
{
    const std::optional<QByteArray> bytes = readModbusMapFile(path, error);
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, parseError.errorString());
        return std::nullopt;
    }
    // A document whose top level is an array gives an empty object here, which fromJson refuses
    // for its missing schema.
    return fromJson(document.object(), error, issues);
}

std::optional<ModbusMap> ModbusMap::loadAttachment(const QString &baseDir, const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // "m.json" with base "/a/b" gives "/a/b/m.json". A relative base is resolved against the
    // current directory, and an empty one is replaced by it.
    const QString path = QFileInfo(name).isAbsolute()
        ? name
        : QFileInfo(baseDir.isEmpty() ? QDir::currentPath() : baseDir).absoluteFilePath() + QLatin1Char('/') + name;
    // Loads without an issue list, so the map has to be fully valid; any failure gives none,
    // without a reason.
    return load(path);
}

bool ModbusMap::save(const QString &path, QString *error) const
{
    // Checked before the file is opened, so an invalid map leaves an existing file untouched.
    if (!validate(error))
        return false;
    return writeFile(path, toJsonBytes(), error);
}

bool ModbusMap::saveCsv(const QString &path, QString *error) const
{
    if (!validate(error))
        return false;
    return writeFile(path, toCsv(), error);
}

} // namespace tmsl
