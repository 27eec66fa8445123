#include "core/text/interned_text.h"

#include <QHash>
#include <QMutex>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace tmsl::InternedText {

namespace {

struct Store {
    static constexpr qsizetype kBlock = 4096;

    QMutex mutex;
    // Views into the blocks, which never move or go away.
    QHash<QStringView, QString> texts;
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    qsizetype blockUsed = kBlock;
    qsizetype stored = 0;

    // A copy of text, ended by a zero as a QString's characters are, or nullptr past the budget.
    const char16_t *keep(QStringView text)
    {
        const qsizetype needed = text.size() + 1;
        if (stored + needed > kBudget)
            return nullptr;
        if (blockUsed + needed > kBlock) {
            blocks.push_back(std::make_unique<char16_t[]>(kBlock));
            blockUsed = 0;
        }
        char16_t *const at = blocks.back().get() + blockUsed;
        std::copy(text.utf16(), text.utf16() + text.size(), at);
        at[text.size()] = 0;
        blockUsed += needed;
        stored += needed;
        return at;
    }
};

Store &store(Pool pool)
{
    // Never destroyed: the strings handed out may live until the very end of the process.
    static Store *const keys = new Store;
    static Store *const values = new Store;
    return pool == Pool::Keys ? *keys : *values;
}

} // namespace

QString latin1(QLatin1StringView text, Pool pool)
{
    if (text.isEmpty() || text.size() > kLongest)
        return QString(text);
    QVarLengthArray<char16_t, kLongest> wide(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        wide[i] = char16_t(uchar(text.data()[i]));
    const QStringView view(wide.constData(), wide.size());

    Store &shared = store(pool);
    const QMutexLocker lock(&shared.mutex);
    if (const auto found = shared.texts.constFind(view); found != shared.texts.constEnd())
        return found.value();
    const char16_t *const kept = shared.keep(view);
    if (!kept)
        return view.toString();
    QString interned = QString::fromRawData(reinterpret_cast<const QChar *>(kept), view.size());
    shared.texts.insert(QStringView(kept, view.size()), interned);
    return interned;
}

qsizetype storedCharacters(Pool pool)
{
    Store &shared = store(pool);
    const QMutexLocker lock(&shared.mutex);
    return shared.stored;
}

} // namespace tmsl::InternedText
