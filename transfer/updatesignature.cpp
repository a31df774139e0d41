#include "transfer/updatesignature.h"

#include <QFile>

#ifdef RUDUZAV_HAVE_SODIUM
#include <sodium.h>
#endif

namespace ruduzav::update {

namespace {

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
    if (sodium_init() < 0) {
        return QStringLiteral("imza denetimi başlatılamadı");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
    }
    const qint64 size = file.size();
    QByteArray copy;
    static const uchar nothing = 0;
    const uchar* data = size > 0 ? file.map(0, size) : &nothing;
    if (!data) {
        copy = file.readAll();
        if (copy.size() != size) {
            return QStringLiteral("indirilen dosya okunamadı (%1)").arg(file.errorString());
        }
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    const int verified = crypto_sign_verify_detached(reinterpret_cast<const uchar*>(signature.constData()), data,
                                                     static_cast<unsigned long long>(size),
                                                     reinterpret_cast<const uchar*>(key.constData()));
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
