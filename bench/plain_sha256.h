#pragma once

// The floor of the update benchmarks: SHA-256 through plain libcrypto, the library the update
// hashes with when the build has it, else through Qt's QCryptographicHash as the update then does.

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#ifdef TMSL_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

class PlainSha256 {
public:
#ifdef TMSL_HAVE_OPENSSL
    PlainSha256() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr); }
    ~PlainSha256() { EVP_MD_CTX_free(m_context); }
    void addData(QByteArrayView bytes) { EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())); }
    QByteArray result()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QByteArray(reinterpret_cast<const char *>(digest), int(length));
    }
#else
    PlainSha256() = default;
    void addData(QByteArrayView bytes) { m_hash.addData(bytes); }
    QByteArray result() { return m_hash.result(); }
#endif
    PlainSha256(const PlainSha256 &) = delete;
    PlainSha256 &operator=(const PlainSha256 &) = delete;

    static QByteArray hash(QByteArrayView bytes)
    {
        PlainSha256 sha;
        sha.addData(bytes);
        return sha.result();
    }

private:
#ifdef TMSL_HAVE_OPENSSL
    EVP_MD_CTX *m_context;
#else
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
#endif
};
