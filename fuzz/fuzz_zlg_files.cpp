// The files the ZLG loader reads from the operator's disk: library headers (PE images) and the
// kernel configuration dll_cfg.ini. The same bytes go to both readers.
#include "comm/can/zlg_library.h"

#include "fuzz_check.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const std::optional<zlg::PeInfo> info = zlg::readPe(bytes)) {
        check(size >= 64);
        // Every import entry takes 20 bytes of the input and every name lies inside it.
        check(qsizetype(info->imports.size()) * 20 <= qsizetype(size));
        for (const QString &name : info->imports)
            check(name.size() <= qsizetype(size));
    }

    const QString text = QString::fromLocal8Bit(bytes);
    const quint32 deviceType = size >= 1 ? quint32(data[0] % 80) : 4;
    if (const std::optional<QString> name = zlg::kernelDllName(text, deviceType)) {
        check(!name->isEmpty() && name->size() <= text.size());
        for (const QChar c : *name)
            check(!c.isSpace());
    }
    return 0;
}
