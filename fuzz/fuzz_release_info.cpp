// A release document and a checksum file as a hostile server may send them: the reader never
// crashes, fails without touching its output, and never hands back a package name that could
// leave the staging folder. The same bytes are read as a checksum file.
#include "designer/update/release_info.h"

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReleaseInfo release;
    release.tag = QStringLiteral("untouched");
    QString error;
    if (!UpdateRelease::parse(bytes, UpdateRelease::packageSuffix(), release, &error)) {
        check(release.tag == QStringLiteral("untouched") && !error.isEmpty());
    } else {
        check(!release.version.isNull());
        check(release.packageName.isEmpty() || UpdateRelease::isPlainFileName(release.packageName));
        check(release.packageName.isEmpty() == !release.packageUrl.isValid());
        check(release.checksumName.isEmpty()
              || release.checksumName == release.packageName + QStringLiteral(".sha256"));
        check(release.packageSize >= 0 && release.checksumSize >= 0);
        UpdateRelease::isNewer(release, QStringLiteral("0.10.6"));
        UpdateRelease::notesFor(release.notes, true);
        UpdateRelease::notesFor(release.notes, false);
    }
    const QByteArray digest = UpdateRelease::checksumFor(bytes, QStringLiteral("p-linux-x64.deb"));
    check(digest.isEmpty() || (digest.size() == 64 && digest == digest.toLower()));
    return 0;
}
