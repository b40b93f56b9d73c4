#include "utility/password.h"

#include <crypt.h>

#include <cstring>

namespace utility {

bool isPasswordDigest(const QString &stored)
{
    // The method markers libxcrypt writes: yescrypt, gost-yescrypt, scrypt, bcrypt, sha512, sha256.
    static const char *markers[] = {"$y$", "$gy$", "$7$", "$2b$", "$2y$", "$6$", "$5$"};
    for (const char *m : markers)
        if (stored.startsWith(QLatin1String(m)))
            return true;
    return false;
}

QString digestPassword(const QString &password)
{
    // The hashing function reads a C string: a NUL would end the password early, and the digest
    // would stand for a shorter password than the one typed.
    if (password.contains(QChar(0)))
        return {};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        return {};
    crypt_data data;
    std::memset(&data, 0, sizeof data);
    const QByteArray phrase = password.toUtf8();
    const char *out = crypt_rn(phrase.constData(), salt, &data, sizeof data);
    if (!out || out[0] == '*')
        return {};
    return QString::fromLatin1(out);
}

bool passwordMatches(const QVariant &stored, const QString &entered)
{
    if (!stored.isValid() || stored.isNull())
        return entered.isEmpty();
    const QString value = stored.toString();
    if (!isPasswordDigest(value))
        return value == entered;
    // Whatever follows a NUL would go unchecked (see digestPassword).
    if (entered.contains(QChar(0)))
        return false;
    crypt_data data;
    std::memset(&data, 0, sizeof data);
    const QByteArray setting = value.toLatin1();
    const char *out = crypt_rn(entered.toUtf8().constData(), setting.constData(), &data, sizeof data);
    // Compare the whole digest; a failure token ("*0") never equals a stored digest.
    return out && out[0] != '*' && std::strlen(out) == std::size_t(setting.size())
           && std::memcmp(out, setting.constData(), std::size_t(setting.size())) == 0;
}

} // namespace utility
