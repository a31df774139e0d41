#pragma once

#include <QByteArray>
#include <QString>

namespace ruduzav::update {

constexpr int PublicKeyBytes = 32; ///< an Ed25519 public key
constexpr int SignatureBytes = 64; ///< an Ed25519 detached signature

/// True when this build can check signatures (it was built with libsodium).
bool signaturesSupported();

/// The maker's public key this build carries (RUDUZAV_UPDATE_PUBLIC_KEY at configure time, or what the demo
/// build set at its start), empty when it carries none: then updates are not signed.
QByteArray makerPublicKey();
/// Used once at start by the demo builds, which carry the demo key made at build time.
void setMakerPublicKey(const QByteArray& key);

/// Why signature is not the maker's signature (key) of the file at path (the reason in Turkish, without a
/// closing mark); empty when it verifies.
QString signatureProblem(const QString& path, const QByteArray& signature, const QByteArray& key);

} // namespace ruduzav::update
