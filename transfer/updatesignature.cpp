/*
 * Checks Ed25519 detached signatures of downloaded files and keeps the maker's public key in one
 * function-local static, which makerPublicKey reads and setMakerPublicKey replaces. On Windows
 * libsodium is linked in; elsewhere it is loaded at the first check. signatureProblem checks the
 * key and signature sizes, loads and initialises libsodium, maps the file (or reads it whole) and
 * verifies it. Each failure returns a Turkish reason and success returns an empty string; a build
 * without RUDUZAV_HAVE_SODIUM always returns a reason.
 */
#include "transfer/updatesignature.h"

#include <QFile>

#ifdef RUDUZAV_HAVE_SODIUM
#include <sodium.h>
#ifndef Q_OS_WIN
#include "common/librarysymbols.h"

#include <QLibrary>
#endif
#endif

namespace ruduzav::update {

namespace {

#ifdef RUDUZAV_HAVE_SODIUM
/// The two libsodium entry points a signature check uses, loaded at the first check: the program starts
/// without the library. The Windows program links it.
struct SodiumApi
{
    decltype(&::sodium_init) init = nullptr;
    decltype(&::crypto_sign_verify_detached) verifyDetached = nullptr;
};

/// nullptr with the loader's reason in error when libsodium cannot be loaded (a later call tries again).
const SodiumApi* sodium(QString* error)
{
#ifdef Q_OS_WIN
    Q_UNUSED(error);
    static const SodiumApi api{&::sodium_init, &::crypto_sign_verify_detached};
    return &api;
#else
    return loadOnce<SodiumApi>(
        [](SodiumApi* api, QString* why) {
            // Static, so the QLibrary object outlives this lambda, whose resolved function
            // pointers are stored in api.
            static QLibrary library;
            // Short-circuits in order: a failed load or either missing symbol takes
            // library.errorString() as the reason.
            if (!loadBuiltAgainst(library, QStringLiteral("sodium"), QString::number(RUDUZAV_SODIUM_SOVERSION)) ||
                !resolveSymbol(library, "sodium_init", &api->init) ||
                !resolveSymbol(library, "crypto_sign_verify_detached", &api->verifyDetached)) {
                *why = library.errorString();
                return false;
            }
            return true;
        },
        error);
#endif
}
#endif

QByteArray& keyInUse()
{
#ifdef RUDUZAV_UPDATE_PUBLIC_KEY
    static QByteArray key = QByteArray::fromHex(RUDUZAV_UPDATE_PUBLIC_KEY);
#else
    static QByteArray key;
#endif
    return key;
}

} // namespace

bool signaturesSupported()
{
#ifdef RUDUZAV_HAVE_SODIUM
    return true;
#else
    return false;
#endif
}

QByteArray makerPublicKey()
{
    return keyInUse();
}

void setMakerPublicKey(const QByteArray& key)
{
    // Every later makerPublicKey call, and so every UpdateServer made afterwards, gets this key.
    keyInUse() = key;
}

QString signatureProblem(const QString& path, const QByteArray& signature, const QByteArray& key)
{
#ifdef RUDUZAV_HAVE_SODIUM
    if (key.size() != PublicKeyBytes) {
        return QStringLiteral("programdaki üretici anahtarı geçersiz");
    }
    if (signature.size() != SignatureBytes) {
        return QStringLiteral("imza dosyası bir imza değil (%1 bayt, %2 bayt olmalı)")
            .arg(signature.size())
            .arg(SignatureBytes);
    }
    QString loadError;
    const SodiumApi* api = sodium(&loadError);
    if (!api) {
        return QStringLiteral("imza denetimi kitaplığı yüklenemedi (%1)").arg(loadError);
    }
    // sodium_init returns a negative value only on failure; 1 (already initialised) proceeds like
    // 0.
    if (api->init() < 0) {
        return QStringLiteral("imza denetimi başlatılamadı");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
    }
    const qint64 size = file.size();
    QByteArray copy;
    static const uchar nothing = 0;
    // A zero-length map cannot be made, so an empty file points at a static byte and is verified
    // as a 0-byte message.
    const uchar* data = size > 0 ? file.map(0, size) : &nothing;
    // Mapping failed: read the whole file instead; fewer bytes than size refuses rather than
    // verifying a partial file.
    if (!data) {
        copy = file.readAll();
        if (copy.size() != size) {
            return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
        }
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    // Returns 0 only when signature matches the data under key; any other value refuses.
    const int verified =
        api->verifyDetached(reinterpret_cast<const uchar*>(signature.constData()), data,
                            static_cast<unsigned long long>(size), reinterpret_cast<const uchar*>(key.constData()));
    if (verified != 0) {
        return QStringLiteral("indirilen programın imzası üreticinin anahtarıyla doğrulanamadı");
    }
    return {};
#else
    Q_UNUSED(path);
    Q_UNUSED(signature);
    Q_UNUSED(key);
    return QStringLiteral("bu derleme imza denetleyemiyor (libsodium olmadan derlendi)");
#endif
}

} // namespace ruduzav::update
