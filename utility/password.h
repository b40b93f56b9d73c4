#pragma once

#include <QString>
#include <QVariant>

namespace utility {

// Stored passwords: a salted digest marked by its method ("$y$…", yescrypt), a password kept in
// plain form from before digests, or null (no password).
bool isPasswordDigest(const QString &stored);
// A new digest of `password` with a fresh random salt; empty when the system cannot make one.
QString digestPassword(const QString &password);
// Whether an entered password matches a stored value (null: only an empty entry matches).
bool passwordMatches(const QVariant &stored, const QString &entered);

} // namespace utility
