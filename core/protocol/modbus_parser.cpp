#include "core/protocol/modbus_parser.h"

#include "core/protocol/modbus_frames.h"
#include "core/text/hex_text.h"

#include <QMutex>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace tmsl {

namespace {

constexpr qsizetype kAsciiPartialLimit = 512;

bool isException(int function)
{
    return (function >= 0x81 && function <= 0x88) || (function >= 0x8F && function <= 0x91) || function == 0x96
           || function == 0x97;
}

// Whether a reply with a byte count N is acceptable for the function; -1 when the function has
// no byte count.
int countedReplyOk(int function, int count)
{
    switch (function) {
    case 1:
    case 2:
    case 17:
        return count >= 1 && count <= 250 ? 1 : 0;
    case 3:
    case 4:
    case 23:
        return count >= 1 && count <= 250 && count % 2 == 0 ? 1 : 0;
    default:
        return -1;
    }
}

bool crcMatches(QByteArrayView frame)
{
    return modbusCrc(frame.first(frame.size() - 2)) == frame.last(2);
}

QString areaCode(int function)
{
    switch (function) {
    case 1:
        return QStringLiteral("co");
    case 2:
        return QStringLiteral("di");
    case 4:
        return QStringLiteral("ir");
    default:
        return QStringLiteral("hr");
    }
}

// The key held for the rest of the process, so that a record copies and drops it without touching
// a reference count: a reply of ten registers copies 23 keys into its record, two atomic operations
// each otherwise. Only keys the parser makes itself are held, never configured names, so they are
// bounded by what a framed reply can address: "reg0" to "reg124", "coil0" to "coil1999" and the four
// area codes times the addresses 0 to 67,534, some 270,000 keys of at most 7 characters, below
// 15 MB if every address of every area were read once; a device's few blocks take kilobytes.
QString lastingKey(const QString &key)
{
    struct Held {
        QMutex mutex;
        QSet<QString> keys;
        std::vector<std::unique_ptr<char16_t[]>> blocks;
        char16_t *next = nullptr;
        qsizetype left = 0;
    };
    // Never destroyed: records may outlive the static objects.
    static Held *const held = new Held;
    const QMutexLocker locker(&held->mutex);
    if (const auto found = held->keys.constFind(key); found != held->keys.constEnd())
        return *found;
    constexpr qsizetype kBlockChars = 16 * 1024;
    if (held->left < key.size()) {
        const qsizetype size = std::max(kBlockChars, key.size());
        held->blocks.push_back(std::make_unique<char16_t[]>(size_t(size)));
        held->next = held->blocks.back().get();
        held->left = size;
    }
    char16_t *chars = std::exchange(held->next, held->next + key.size());
    std::copy_n(reinterpret_cast<const char16_t *>(key.constData()), key.size(), chars);
    held->left -= key.size();
    const QString lasting = QString::fromRawData(reinterpret_cast<const QChar *>(chars), key.size());
    held->keys.insert(lasting);
    return lasting;
}

// "reg%1" or "coil%1" for every index a framed reply can carry, each list made once when first
// needed: a program that reads registers alone never holds the 2,000 coil keys, whose making took
// as long as a hundred reads.
QStringList makeIndexedKeys(const QString &prefix, int count)
{
    QStringList keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.append(lastingKey(prefix + QString::number(i)));
    return keys;
}

const QStringList &indexedKeys(bool coil)
{
    if (coil) {
        static const QStringList coils = makeIndexedKeys(QStringLiteral("coil"), 250 * 8);
        return coils;
    }
    static const QStringList registers = makeIndexedKeys(QStringLiteral("reg"), 125);
    return registers;
}

// Value j under its name, else its shared indexed key; callers that hand modbusResponse longer
// data than a framed reply get their keys built on the spot.
void insertIndexed(Message &message, const QStringList &names, bool coil, qsizetype j, qint64 value)
{
    const QStringList &keys = indexedKeys(coil);
    if (j < names.size())
        message.insert(names.at(j), value);
    else if (j < keys.size())
        message.insert(keys.at(j), value);
    else
        message.insert(QString((coil ? QStringLiteral("coil") : QStringLiteral("reg")) + QString::number(j)), value);
}

// The area code followed by the decimal address, in one allocation.
QString addressKey(QStringView area, qint64 address)
{
    if (address < 0)
        return area + QString::number(address);
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + address % 10);
        address /= 10;
    } while (address > 0);
    QString key(area.size() + count, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (const QChar c : area)
        *out++ = c.unicode();
    while (count > 0)
        *out++ = digits[--count];
    return key;
}

void insertAddresses(Message &message, int function, qint32 start, const QList<qint64> &values)
{
    message.insert(QStringLiteral("start"), qint64(start));
    const QString area = areaCode(function);
    for (qsizetype j = 0; j < values.size(); ++j)
        message.insert(addressKey(area, qint64(start) + j), values.at(j));
}

// One shape of register or bit reply: the function, the value count and the addressed start and
// count (count 0: not addressed). The value names are compared apart, see replyShape.
struct ReplyShapeKey {
    int function = 0;
    qsizetype values = 0;
    qint32 start = 0;
    qsizetype addressed = 0;
};

// A reply shape's keys in order, held by a message with one zero per key, or an empty message when
// two keys coincide (a name equal to another key): such a reply is decoded key by key.
struct ReplyShape {
    QStringList names;
    Message keys;
    // Every key is a literal or a lasting key and every value a number: a record copies the fields
    // as they lie and writes its numbers over them.
    bool trivial = false;
};

// Bounds the keys the shapes of one thread hold: a long key with its hash node takes about 100
// bytes, so 32,768 keys stay near 3 MB, and the largest shape (2,000 coils, addressed: 4,003
// keys) fits eight times. Past the bound the shapes are dropped and made anew.
constexpr qsizetype kShapeKeyLimit = 32768;

// Counts of 12 bits cover every framed reply (125 registers, 2,000 bits); a shape is then one
// word, so a look-up hashes one integer instead of four fields and a copy of the names.
constexpr qsizetype kShapeCountLimit = 0xFFF;

// The keys of a reply of that shape and those names, or null when the reply goes key by key (too
// long for a framed reply). The message fills its pairs in the shape's order and takes its index,
// so that a poll of the same block neither builds nor hashes its keys again. The result lives until
// the next call on the thread.
const ReplyShape *replyShape(const ReplyShapeKey &key, const QStringList &names)
{
    if (key.values > kShapeCountLimit || key.addressed > kShapeCountLimit)
        return nullptr;
    // One block is usually read with one list of names; other lists sit beside it in the word's
    // list and are told apart by comparing them, which is quick for the parser's own list.
    // One thread-local object, so that a look-up passes one guard of its first use, not two.
    struct Shapes {
        QHash<quint64, std::vector<ReplyShape>> byWord;
        qsizetype heldKeys = 0;
    };
    thread_local Shapes held;
    auto &shapes = held.byWord;
    qsizetype &heldKeys = held.heldKeys;
    const quint64 word = quint64(quint32(key.start)) << 32 | quint64(quint8(key.function)) << 24
                         | quint64(key.values) << 12 | quint64(key.addressed);
    const auto found = shapes.constFind(word);
    if (found != shapes.constEnd()) {
        for (const ReplyShape &shape : *found) {
            if (shape.names == names)
                return &shape;
        }
    }
    const bool coil = key.function == 1 || key.function == 2;
    const QString area = areaCode(key.function);
    Message keys;
    qsizetype count = 2 + key.values + (key.addressed > 0 ? 1 + key.addressed : 0);
    keys.reserve(count);
    keys.insert(QStringLiteral("slave"), qint64(0));
    keys.insert(QStringLiteral("fc"), qint64(0));
    for (qsizetype j = 0; j < key.values; ++j)
        insertIndexed(keys, names, coil, j, 0);
    if (key.addressed > 0) {
        keys.insert(QStringLiteral("start"), qint64(0));
        for (qsizetype j = 0; j < key.addressed; ++j)
            keys.insert(lastingKey(addressKey(area, qint64(key.start) + j)), qint64(0));
    }
    if (keys.size() != count)
        keys = Message();
    if (heldKeys + count > kShapeKeyLimit) {
        shapes.clear();
        heldKeys = 0;
    }
    heldKeys += count;
    const bool trivial = std::all_of(keys.pairs.cbegin(), keys.pairs.cend(), MessagePairs::isTrivialField);
    std::vector<ReplyShape> &sameWord = shapes[word];
    sameWord.push_back(ReplyShape{names, std::move(keys), trivial});
    return &sameWord.back();
}

// The reply decoded into the pairs of its shape, value j read by valueAt(j); false, with nothing
// done, when there is no shape or its keys coincide.
template <typename ValueAt>
bool fillShaped(Message &message, const ReplyShape *replyShape, int slave, int function, const ReplyShapeKey &key,
                ValueAt valueAt)
{
    if (!replyShape || replyShape->keys.isEmpty())
        return false;
    const Message &shape = replyShape->keys;
    message.reserve(shape.size());
    const auto fill = [&](auto put) {
        put(slave);
        put(function);
        for (qsizetype j = 0; j < key.values; ++j)
            put(valueAt(j));
        if (key.addressed > 0) {
            put(key.start);
            for (qsizetype j = 0; j < key.addressed; ++j)
                put(valueAt(j));
        }
    };
    if (replyShape->trivial) {
        message.pairs.appendTrivialFields(shape.pairs.constData(), shape.size());
        MessagePairs::value_type *field = message.pairs.data();
        fill([&field](qint64 value) { MessagePairs::setNumber(*field++, value); });
    } else {
        fill([&](qint64 value) { message.pairs.appendNumber(shape.keyAt(message.pairs.size()), value); });
    }
    // A shape of a few keys has no table to share: the message compares them in place as well.
    if (shape.size() > MessageIndex::kLinearKeys)
        message.takeKeysOf(shape);
    return true;
}

} // namespace

bool isModbusParser(QStringView mode)
{
    return mode == u"modbus" || mode == u"modbus_tcp" || mode == u"modbus_ascii";
}

namespace {

// As modbusResponse, into an empty message.
void fillModbusResponse(Message &message, int slave, int function, QByteArrayView data, const QStringList &names,
                        std::optional<ModbusRequests::Range> request)
{
    // Register and bit replies go by their shape's keys; the key-by-key inserts below stay for
    // every other reply and for shapes whose keys coincide.
    if (function == 3 || function == 4 || function == 23) {
        const qsizetype registers = data.isEmpty() ? 0 : (data.size() - 1) / 2;
        const bool addressed = request && request->second == registers;
        if (registers > 0) {
            const ReplyShapeKey key{function, registers, addressed ? request->first : 0, addressed ? registers : 0};
            const auto word = [&](qsizetype j) -> qint64 { return modbusWord(data, 1 + 2 * j); };
            if (fillShaped(message, replyShape(key, names), slave, function, key, word))
                return;
        }
    } else if (function == 1 || function == 2) {
        const qsizetype bits = data.isEmpty() ? 0 : (data.size() - 1) * 8;
        const bool addressed = request && request->second > 0 && (qint64(request->second) + 7) / 8 == bits / 8;
        if (bits > 0) {
            const qsizetype addressedBits = addressed ? std::min<qsizetype>(request->second, bits) : 0;
            const ReplyShapeKey key{function, bits, addressed ? request->first : 0, addressedBits};
            const auto bit = [&](qsizetype k) -> qint64 { return (quint8(data[1 + k / 8]) >> (k % 8)) & 1; };
            if (fillShaped(message, replyShape(key, names), slave, function, key, bit))
                return;
        }
    }
    message.insert(QStringLiteral("slave"), qint64(slave));
    message.insert(QStringLiteral("fc"), qint64(function));
    const auto insertNumber = [&](const char *key, qint64 value) { message.insert(QLatin1String(key), value); };

    if (function == 3 || function == 4 || function == 23) {
        const qsizetype registers = data.isEmpty() ? 0 : (data.size() - 1) / 2;
        const bool addressed = request && request->second == registers;
        message.reserve(2 + registers * (addressed ? 2 : 1) + 1);
        QList<qint64> values;
        values.reserve(registers);
        for (qsizetype j = 0; j < registers; ++j) {
            const qint64 value = modbusWord(data, 1 + 2 * j);
            values.append(value);
            insertIndexed(message, names, false, j, value);
        }
        if (addressed)
            insertAddresses(message, function, request->first, values);
    } else if (function == 1 || function == 2) {
        const qsizetype bytes = data.isEmpty() ? 0 : data.size() - 1;
        QList<qint64> values;
        values.reserve(bytes * 8);
        for (qsizetype k = 0; k < bytes * 8; ++k) {
            const qint64 bit = (quint8(data[1 + k / 8]) >> (k % 8)) & 1;
            values.append(bit);
            insertIndexed(message, names, true, k, bit);
        }
        // A count from -7 to -1 matches an empty reply too; it addresses no bit.
        if (request && (qint64(request->second) + 7) / 8 == bytes)
            insertAddresses(message, function, request->first,
                            values.first(std::clamp<qsizetype>(request->second, 0, values.size())));
    } else if (function >= 128) {
        insertNumber("error", data.isEmpty() ? 0 : quint8(data[0]));
        if (request)
            insertNumber("start", request->first);
    } else if (function == 7) {
        if (!data.isEmpty())
            insertNumber("status", quint8(data[0]));
    } else if (function == 8) {
        if (data.size() >= 4) {
            insertNumber("subfunction", modbusWord(data, 0));
            insertNumber("data", modbusWord(data, 2));
        }
    } else if (function == 17) {
        if (data.size() >= 2) {
            const QByteArrayView identity = data.sliced(1);
            insertNumber("id", quint8(identity[0]));
            insertNumber("run", identity.size() >= 2 && quint8(identity[1]) == 0xFF ? 1 : 0);
            message.insert(QStringLiteral("extra"),
                           QString::fromLatin1(identity.size() > 2 ? identity.sliced(2).toByteArray().toHex() : QByteArray()));
        }
    } else if (function == 22) {
        if (data.size() >= 6) {
            insertNumber("address", modbusWord(data, 0));
            insertNumber("andMask", modbusWord(data, 2));
            insertNumber("orMask", modbusWord(data, 4));
        }
    } else if (data.size() >= 4) {
        insertNumber("address", modbusWord(data, 0));
        insertNumber("value", modbusWord(data, 2));
    }
    return;
}

// The reply decoded straight into a record made in place in the list: a message is two dozen
// fields, each move of it a walk through them.
void appendRecord(QList<DecodedRecord> &records, int slave, int function, QByteArrayView data,
                  const QStringList &names, std::optional<ModbusRequests::Range> request, const QByteArray &input,
                  qsizetype held, QByteArrayView frame)
{
    // A read that is exactly one frame, a master's usual reply, shares the read instead of a copy.
    const bool wholeInput = frame.size() == input.size()
                            && (frame.data() == input.constData() || frame == QByteArrayView(input));
    QByteArray frameBytes = wholeInput ? input : frame.toByteArray();
    // Qt 6.4 makes a record for a full list aside and moves it in; a list with room makes it in
    // place, so room is made first, growing by doubling as the list would.
    if (records.size() == records.capacity())
        records.reserve(std::max<qsizetype>(1, records.size() * 2));
    DecodedRecord &record = records.emplaceBack();
    fillModbusResponse(record.message, slave, function, data, names, request);
    record.end = qint64(input.size()) - qint64(held);
    record.frame = std::move(frameBytes);
}

} // namespace

Message modbusResponse(int slave, int function, QByteArrayView data, const QStringList &names,
                       std::optional<ModbusRequests::Range> request)
{
    Message message;
    fillModbusResponse(message, slave, function, data, names, request);
    return message;
}

// ---- RTU ----

ModbusRtuParser::ModbusRtuParser(QStringList names, std::shared_ptr<ModbusRequests> requests)
    : m_names(std::move(names))
    , m_requests(requests ? std::move(requests) : std::make_shared<ModbusRequests>())
{
}

int ModbusRtuParser::frameLength(QByteArrayView bytes, qsizetype position)
{
    if (bytes.size() - position < 3)
        return -1;
    const int slave = quint8(bytes[position]);
    if (slave == 0 || slave > 247)
        return 0;
    const int function = quint8(bytes[position + 1]);
    const int count = quint8(bytes[position + 2]);
    const int counted = countedReplyOk(function, count);
    if (counted >= 0)
        return counted == 1 ? count + 5 : 0;
    switch (function) {
    case 5:
    case 6:
    case 8:
    case 15:
    case 16:
        return 8;
    case 7:
        return 5;
    case 22:
        return 10;
    default:
        return isException(function) ? 5 : 0;
    }
}

QList<DecodedRecord> ModbusRtuParser::decodeRecords(const QByteArray &bytes)
{
    QList<DecodedRecord> records;
    m_buffer.append(bytes);
    const QByteArrayView buffer(m_buffer);
    const qsizetype size = buffer.size();
    qsizetype pos = 0;
    while (size - pos > 4) {
        const int length = frameLength(buffer, pos);
        if (length <= 0) {
            ++pos;
            continue;
        }
        if (length <= size - pos) {
            const QByteArrayView frame = buffer.sliced(pos, length);
            if (!crcMatches(frame)) {
                ++pos;
                continue;
            }
            pos += length;
            const int slave = quint8(frame[0]);
            const int function = quint8(frame[1]);
            const auto request = m_requests->take(slave, function, -1, &m_answered);
            appendRecord(records, slave, function, frame.sliced(2, length - 4), m_names, request, bytes, size - pos,
                         frame);
            continue;
        }
        if (size - pos <= 5)
            break;
        // The head is incomplete: it is noise when a whole, CRC-correct reply lies behind it.
        qsizetype skip = 0;
        for (qsizetype i = 1; i < size - pos - 4; ++i) {
            const int candidate = frameLength(buffer, pos + i);
            if (candidate > 0 && candidate <= size - pos - i && crcMatches(buffer.sliced(pos + i, candidate))) {
                skip = i;
                break;
            }
        }
        if (skip == 0)
            break;
        pos += skip;
    }
    m_buffer.remove(0, pos);
    return records;
}

void ModbusRtuParser::reset()
{
    m_buffer.clear();
}

// ---- ASCII ----

ModbusAsciiParser::ModbusAsciiParser(QStringList names, std::shared_ptr<ModbusRequests> requests)
    : m_names(std::move(names))
    , m_requests(requests ? std::move(requests) : std::make_shared<ModbusRequests>())
{
}

QList<DecodedRecord> ModbusAsciiParser::decodeRecords(const QByteArray &bytes)
{
    QList<DecodedRecord> records;
    m_buffer.append(bytes);
    const QByteArrayView buffer(m_buffer);
    const qsizetype size = buffer.size();
    qsizetype pos = 0;
    // The first CR LF after the last search start; positions only grow, so a run of ":" without
    // any CR LF after them is searched once, not once per ":".
    qsizetype crlf = -1;
    bool crlfKnown = false;
    while (pos < size) {
        const qsizetype colon = buffer.indexOf(':', pos);
        if (colon < 0) {
            pos = size;
            break;
        }
        pos = colon;
        if (!crlfKnown || (crlf >= 0 && crlf < pos + 1)) {
            crlf = buffer.indexOf("\r\n", pos + 1);
            crlfKnown = true;
        }
        if (crlf < 0) {
            if (size - pos >= kAsciiPartialLimit) {
                ++pos;
                continue;
            }
            break;
        }
        const QByteArrayView frame = buffer.sliced(pos, crlf + 2 - pos);
        const auto body = modbusAsciiBody(frame);
        if (!body || ModbusRtuParser::frameLength(QByteArray(*body).append(2, '\0'), 0) != body->size() + 2) {
            ++pos;
            continue;
        }
        pos = crlf + 2;
        const int slave = quint8(body->at(0));
        const int function = quint8(body->at(1));
        const auto request = m_requests->take(slave, function, -1, &m_answered);
        appendRecord(records, slave, function, QByteArrayView(*body).sliced(2), m_names, request, bytes, size - pos,
                     frame);
    }
    m_buffer.remove(0, pos);
    return records;
}

void ModbusAsciiParser::reset()
{
    m_buffer.clear();
}

// ---- TCP ----

ModbusTcpParser::ModbusTcpParser(QStringList names, std::shared_ptr<ModbusRequests> requests)
    : m_names(std::move(names))
    , m_requests(requests ? std::move(requests) : std::make_shared<ModbusRequests>())
{
}

int ModbusTcpParser::frameLength(QByteArrayView bytes)
{
    if (bytes.size() < 9 || bytes[2] != 0 || bytes[3] != 0)
        return 0;
    const int length = modbusWord(bytes, 4);
    const int function = quint8(bytes[7]);
    const int count = quint8(bytes[8]);
    const int counted = countedReplyOk(function, count);
    bool ok = false;
    if (counted >= 0) {
        ok = counted == 1 && count + 3 == length;
    } else {
        switch (function) {
        case 5:
        case 6:
        case 8:
        case 15:
        case 16:
            ok = length == 6;
            break;
        case 22:
            ok = length == 8;
            break;
        default:
            ok = (function == 7 || isException(function)) && length == 3;
            break;
        }
    }
    return ok ? length + 6 : 0;
}

QList<DecodedRecord> ModbusTcpParser::decodeRecords(const QByteArray &bytes)
{
    QList<DecodedRecord> records;
    // With nothing held, the read is decoded where it lies and only what is left of it is kept.
    const bool held = !m_buffer.isEmpty();
    if (held)
        m_buffer.append(bytes);
    const QByteArrayView buffer = held ? QByteArrayView(m_buffer) : QByteArrayView(bytes);
    const qsizetype size = buffer.size();
    qsizetype pos = 0;
    while (size - pos > 8) {
        const int length = frameLength(buffer.sliced(pos));
        if (length == 0) {
            ++pos;
            continue;
        }
        if (length > size - pos)
            break;
        const QByteArrayView frame = buffer.sliced(pos, length);
        pos += length;
        const int transactionId = modbusWord(frame, 0);
        if (m_requests->expiredTcpReply(transactionId))
            continue;
        const int unit = quint8(frame[6]);
        const int function = quint8(frame[7]);
        const auto request = m_requests->take(unit, function, transactionId, nullptr);
        appendRecord(records, unit, function, frame.sliced(8), m_names, request, bytes, size - pos, frame);
    }
    if (held)
        m_buffer.remove(0, pos);
    else if (pos < size)
        m_buffer = bytes.sliced(pos);
    return records;
}

void ModbusTcpParser::reset()
{
    m_buffer.clear();
}

} // namespace tmsl
