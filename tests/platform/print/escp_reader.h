#pragma once

// Reads back the ESC/P that the receipt printer is sent: where the head puts each text. Only
// what the renderer writes is understood (ESC J, ESC $, FS & / FS ., CR, FF); any other control
// byte is reported, so a stray command shows up in a test.

#include "platform/text/gbk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>

namespace escp_reading {

struct Printed {
    int page = 0;
    int y180 = 0;   // paper fed so far, 1/180 inch
    int x60 = 0;    // head position, 1/60 inch
    QString text;
};

struct Reading {
    QList<Printed> texts;
    int pages = 0;
    QString unknown;   // the first byte not understood, in hex, with its offset
};

inline Reading read(const QByteArray &bytes)
{
    Reading r;
    int y = 0;
    Printed current;
    bool inText = false;
    bool chinese = false;
    QByteArray run;
    auto flushRun = [&] {
        if (run.isEmpty())
            return;
        current.text += chinese ? platform::text::fromGbk(run) : QString::fromLatin1(run);
        run.clear();
    };
    auto endText = [&] {
        flushRun();
        if (inText && !current.text.isEmpty())
            r.texts << current;
        inText = false;
        current = Printed{};
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b && i + 2 < bytes.size() && bytes[i + 1] == 'J') {
            endText();
            y += static_cast<unsigned char>(bytes[i + 2]);
            i += 2;
        } else if (c == 0x1b && i + 3 < bytes.size() && bytes[i + 1] == '$') {
            endText();
            inText = true;
            current.page = r.pages;
            current.y180 = y;
            current.x60 = static_cast<unsigned char>(bytes[i + 2]) + 256 * static_cast<unsigned char>(bytes[i + 3]);
            i += 3;
        } else if (c == 0x1c && i + 1 < bytes.size() && bytes[i + 1] == '&') {
            flushRun();
            chinese = true;
            ++i;
        } else if (c == 0x1c && i + 1 < bytes.size() && bytes[i + 1] == '.') {
            flushRun();
            chinese = false;
            ++i;
        } else if (c == '\r') {
            endText();
        } else if (c == '\f') {
            endText();
            ++r.pages;
            y = 0;
        } else if (c >= 0x20 || chinese) {
            run += char(c);
        } else if (r.unknown.isEmpty()) {
            r.unknown = QStringLiteral("%1 at %2").arg(c, 2, 16, QLatin1Char('0')).arg(i);
        }
    }
    endText();
    return r;
}

// A position of the print form (layout units) in the printer's units, as the renderer rounds it.
inline int across(double units) { return int(std::lround(units * 7.0 / 32.0 / 96.0 * 60.0)); }
inline int down(double units) { return int(std::lround(units / 4.0 / 96.0 * 180.0)); }

// The texts printed at a line, left to right.
inline QList<Printed> at(const Reading &r, int y180)
{
    QList<Printed> out;
    for (const Printed &p : r.texts)
        if (p.y180 == y180)
            out << p;
    return out;
}

// Every text printed with exactly this content.
inline QList<Printed> find(const Reading &r, const QString &text)
{
    QList<Printed> out;
    for (const Printed &p : r.texts)
        if (p.text == text)
            out << p;
    return out;
}

} // namespace escp_reading
