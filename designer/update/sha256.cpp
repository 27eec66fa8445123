#include "designer/update/sha256.h"

#include <QCryptographicHash>
#include <QIODevice>

#ifdef TMSL_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace tmsl {

namespace {

// Blocks of a file read for hashing: large enough that a read costs little beside the hash, small
// enough to stay in the processor's cache between the copy and the hash.
constexpr qint64 kSha256FileBlock = qint64(256) << 10;

} // namespace

struct Sha256::Engine {
#ifdef TMSL_HAVE_OPENSSL
    EVP_MD_CTX *context = nullptr;
#endif
    // Set exactly when libcrypto is missing or could not start a digest.
    std::unique_ptr<QCryptographicHash> portable;
    // The digest once libcrypto finished it; empty while the hash takes bytes.
    QByteArray finished;
    // A refused update or end: the digest would be of other bytes, so none is given.
    bool broken = false;

    Engine()
    {
#ifdef TMSL_HAVE_OPENSSL
        context = EVP_MD_CTX_new();
#endif
        start();
    }
    ~Engine()
    {
#ifdef TMSL_HAVE_OPENSSL
        EVP_MD_CTX_free(context);
#endif
    }

    void start()
    {
        finished.clear();
        broken = false;
#ifdef TMSL_HAVE_OPENSSL
        if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) {
            portable.reset();
            return;
        }
#endif
        if (portable)
            portable->reset();
        else
            portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    }
};

Sha256::Sha256() : m_engine(std::make_unique<Engine>()) {}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    m_engine->start();
}

void Sha256::addData(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_engine->portable) {
        m_engine->portable->addData(bytes);
        return;
    }
#ifdef TMSL_HAVE_OPENSSL
    if (EVP_DigestUpdate(m_engine->context, bytes.data(), size_t(bytes.size())) != 1)
        m_engine->broken = true;
#endif
}

bool Sha256::addData(QIODevice *device)
{
    if (!device || !device->isReadable())
        return false;
    QByteArray block(kSha256FileBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device->read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            return device->atEnd();
        addData(QByteArrayView(block.constData(), got));
    }
}

QByteArray Sha256::result()
{
    if (m_engine->portable)
        return m_engine->portable->result();
#ifdef TMSL_HAVE_OPENSSL
    if (m_engine->finished.isEmpty() && !m_engine->broken) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_engine->context, digest, &length) == 1)
            m_engine->finished = QByteArray(reinterpret_cast<const char *>(digest), int(length));
        else
            m_engine->broken = true;
    }
#endif
    return m_engine->broken ? QByteArray() : m_engine->finished;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 sha;
    sha.addData(bytes);
    return sha.result();
}

} // namespace tmsl
