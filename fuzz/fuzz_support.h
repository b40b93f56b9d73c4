#pragma once

// What every fuzz target shares: the one Qt application object, a reader that cuts the input
// into the pieces a target feeds to its parser, and a check that stops the run loudly.

#include "platform/text/gbk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Stores, timers and the compiled-in views need an application object; one lives for the run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "quillon-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

// A failed invariant is a finding like a crash: libFuzzer keeps the input that caused it.
[[noreturn]] inline void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool ok, const char *what, const QString &detail = {})
{
    if (!ok)
        fail(what, detail);
}

// The input as pieces: a few bytes for choices, then texts separated by NUL bytes (the last
// piece takes the rest, NULs included), so a seed file reads as its texts.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_bytes(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    std::uint8_t byte()
    {
        if (m_pos >= m_bytes.size())
            return 0;
        return std::uint8_t(m_bytes[m_pos++]);
    }

    double number()
    {
        unsigned char raw[8] = {};
        for (unsigned char &b : raw)
            b = byte();
        double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }

    // The bytes up to the next NUL (dropped), or the rest.
    QByteArray piece()
    {
        const qsizetype end = m_bytes.indexOf('\0', m_pos);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        const QByteArray out = m_bytes.mid(m_pos, stop - m_pos);
        m_pos = end < 0 ? m_bytes.size() : end + 1;
        return out;
    }

    QByteArray rest()
    {
        const QByteArray out = m_bytes.mid(m_pos);
        m_pos = m_bytes.size();
        return out;
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// Outside text reaches the program as UTF-8 (definitions, XML, typed text) or as GBK (files of
// the code page): a target feeds its bytes both ways.
inline QStringList decodings(const QByteArray &bytes)
{
    return {QString::fromUtf8(bytes), platform::text::fromGbk(bytes)};
}

} // namespace fuzz
