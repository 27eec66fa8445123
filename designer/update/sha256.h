#pragma once

// SHA-256 of a package as it streams or from its file. Hashes through libcrypto when the build
// has it, which uses the processor's SHA instructions and is several times faster than Qt's
// portable code; otherwise, or when libcrypto refuses to start a digest, through
// QCryptographicHash. Both give the same digest.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QIODevice;

namespace tmsl {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // Starts over, as a new hash.
    void reset();
    void addData(QByteArrayView bytes);
    // Reads device from its position to its end in large blocks. False when a read fails; what
    // was read before is hashed, so the caller discards the hash then.
    bool addData(QIODevice *device);
    // The 32 bytes of the digest of everything added since the last reset, the same at every call;
    // empty when libcrypto failed on the way (never a digest of other bytes). Ends the hash: add
    // nothing more before a reset.
    QByteArray result();

    // The digest of bytes in one call.
    static QByteArray hash(QByteArrayView bytes);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace tmsl
