#pragma once
// Small OpenSSL wrappers shared by the panel envelope and brand checks.
// None of them throws; failures give an empty optional or false.

#include <QByteArray>
#include <QString>

#include <optional>

QByteArray sha256Of(const QByteArray &bytes);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);
// Bytes from the operating system's secure random source.
QByteArray secureRandomBytes(int count);
// AES-256-CBC with PKCS#7 padding; the key is 32 bytes, the vector 16.
std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain);
std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher);
// Standard base64 in its one canonical form (padding required, no stray bits).
std::optional<QByteArray> decodeStrictBase64(const QByteArray &text);
// Equal texts, in a time that depends only on the lengths.
bool constantTimeSame(const QString &a, const QString &b);
