#pragma once

// A receipt whose every printed field holds the widest value it takes, and the overlay of what a
// printer was sent on the boxes of the paper form (the print view's own positions), for the tests
// and the overflow benchmark.

#include "platform/dataview/definition.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/print/print_settings.h"
#include "tests/platform/print/escp_reader.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace widest_receipt {

// One object of the print view: what the test puts into it (a column's value or a text's text;
// nothing for the marks, which their columns place) and what the paper shows, word by word.
struct Field {
    QString object;
    QVariant value;
    QStringList printed;
};

// Item names of six characters, one for each fee category (医药费, 诊查费, 治疗费, 其他).
inline QStringList itemNames()
{
    return {QStringLiteral("中药配方颗粒"), QStringLiteral("中医辨证论治"), QStringLiteral("针灸推拿治疗"),
            QStringLiteral("一次性材料费")};
}

// The widest values. Amounts reach 999,999.99, the most the eight capital places hold. Free texts
// are the longest that real clinics use:
//   serial       15 bytes, the column's size: a prefix of two Chinese characters, date, number
//   shbzh, zyh   the column's size (30 and 15 characters)
//   blh          an 18-character identity number, the longest record numbers in use
//   department   耳鼻咽喉头颈外科, the longest clinical department name
//   patient      a Uyghur name of eleven characters with its middle dot
//   hospital     社区卫生服务中心, the longest hospital type (eight characters)
//   settlement   six characters (城镇职工医保)
//   items        six characters in every category, beside amounts of 999,999.99
//   unit         sixteen characters: a township's community health centre with its county and
//                town
//   cashier, auditor  four characters: a compound surname and a given name of two
inline QList<Field> fields()
{
    const QString money = QStringLiteral("999,999.99");
    const QDateTime day(QDate(2026, 12, 31), QTime(0, 0));
    QList<Field> f{
        {"xlh", QStringLiteral("门诊26123199999"), {QStringLiteral("门诊26123199999")}},
        {"shbzh", QStringLiteral("330102198001011234567890123456"), {QStringLiteral("330102198001011234567890123456")}},
        {"blh", QStringLiteral("33010219800101123X"), {QStringLiteral("33010219800101123X")}},
        {"rq", day, {QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("31")}},
        {"zyks", QStringLiteral("耳鼻咽喉头颈外科"), {QStringLiteral("耳鼻咽喉头颈外科")}},
        {"zyh", QStringLiteral("ZY2026123100001"), {QStringLiteral("ZY2026123100001")}},
        {"yylx", QStringLiteral("社区卫生服务中心"), {QStringLiteral("社区卫生服务中心")}},
        {"lx", QStringLiteral("住院"), {}},
        {"xb", QStringLiteral("女"), {}},
        {"t_1", QVariant(), {QStringLiteral("√")}},
        {"t_4", QVariant(), {QStringLiteral("√")}},
        {"xm", QStringLiteral("阿不都热依木·艾合买提"), {QStringLiteral("阿不都热依木·艾合买提")}},
        {"zyrq", day.addDays(-1), {QStringLiteral("26/12/30")}},
        {"cyrq", day, {QStringLiteral("26/12/31")}},
        {"ybje", 999999.99, {money}},
        {"grje", 999999.99, {money}},
        {"jsfs", QStringLiteral("城镇职工医保"), {QStringLiteral("城镇职工医保")}},
        {"yjje", 999999.99, {money}},
        {"bsje", 999999.99, {money}},
        {"t_tkje", money, {money}},
        {"t_qkje", money, {money}},
        {"t_hzje", money, {money}},
        {"shy", QStringLiteral("欧阳建国"), {QStringLiteral("欧阳建国")}},
        {"sfy", QStringLiteral("司马文静"), {QStringLiteral("司马文静")}},
        {"sfdw", QStringLiteral("青石县青石镇东关社区卫生服务中心"), {QStringLiteral("青石县青石镇东关社区卫生服务中心")}},
    };
    for (int slot = 1; slot <= 12; ++slot) {
        const QString name = itemNames()[(slot - 1) % 4];
        f.append({QStringLiteral("t_sfxm2%1").arg(slot), name, {name}});
        f.append({QStringLiteral("t_xmje%1").arg(slot), money, {money}});
    }
    for (int i = 1; i <= 8; ++i)
        f.append({QStringLiteral("t_je%1").arg(i), QStringLiteral("玖"), {QStringLiteral("玖")}});
    return f;
}

// A print view (d_printsjmk) with one row holding the widest values.
inline void fill(platform::dataview::DataStore &print)
{
    const long row = print.rowCount() > 0 ? 1 : print.insertRow(0);
    QStringList texts;
    for (const Field &f : fields()) {
        if (!f.value.isValid())
            continue;
        if (f.object.startsWith(QLatin1String("t_")))
            texts << QStringLiteral("%1.Text=%2").arg(f.object, platform::dataview::quoteValue(f.value.toString()));
        else
            print.setItem(row, f.object, f.value);
    }
    print.modify(texts.join(QLatin1Char(' ')));
}

// One printed word over the box of the object that prints it (inches, offsets included).
struct Placed {
    QString object;
    int alignment = 0;
    double boxLeft = 0, boxRight = 0;
    escp_reading::Printed printed;
    // How far the word runs past its box on either side, in millimetres. The reader adds up
    // character widths that the layout multiplies: what differs in the last bits is no distance.
    double beyondMm() const
    {
        const double mm = 25.4 * std::max({0.0, boxLeft - printed.left, printed.right - boxRight});
        return mm < 1e-6 ? 0 : mm;
    }
};

// Where a printed word stands in its box against the view's alignment: empty when the printer put
// it as close to the aligned place as it comes, one head step (1/60 inch). An image is read by
// its ink, which starts and ends inside its glyphs' own side bearings: two dots more.
inline QString alignmentFault(const Placed &p)
{
    const double step = 1 / 60.0 + (p.printed.image.isNull() ? 0 : 2 / 180.0) + 1e-9;
    double off = 0;
    if (p.alignment == 0)
        off = p.printed.left - p.boxLeft;
    else if (p.alignment == 1)
        off = p.boxRight - p.printed.right;
    else
        off = std::abs((p.printed.left + p.printed.right) / 2 - (p.boxLeft + p.boxRight) / 2);
    return off < step ? QString() : QStringLiteral("%1 stands %2 inch from its aligned place").arg(p.object).arg(off);
}

struct Overlay {
    QList<Placed> placed;
    QStringList missing;   // "object: word" the paper should show on the object's line and does not
    QStringList extra;     // printed texts that no object accounts for
    double worstMm() const
    {
        double worst = 0;
        for (const Placed &p : placed)
            worst = std::max(worst, p.beyondMm());
        return worst;
    }
    // Texts that share paper: "left / right". The head's 24 dots print a text's line; lines
    // closer than that overlap.
    QStringList collisions() const
    {
        QStringList out;
        for (qsizetype i = 0; i < placed.size(); ++i)
            for (qsizetype j = i + 1; j < placed.size(); ++j) {
                const auto &a = placed[i].printed;
                const auto &b = placed[j].printed;
                if (a.page == b.page && std::abs(a.y180 - b.y180) < 24 && a.left < b.right - 1e-9 && b.left < a.right - 1e-9)
                    out << placed[i].object + QStringLiteral(" / ") + placed[j].object;
            }
        return out;
    }
};

// Lays the first page of what was read over the boxes of the receipt's fields (these widest ones
// unless others are given): each expected word takes the printed text of its content on its
// object's line whose middle is nearest the box's.
inline Overlay overlay(const escp_reading::Reading &r, const platform::dataview::DataStore &print,
                       const platform::print::PrintOffsets &offsets = {}, const QList<Field> &expected = fields())
{
    using escp_reading::inchesAcross;
    Overlay out;
    QList<bool> used(r.texts.size(), false);
    const platform::dataview::ViewDef &def = print.definition();
    for (const Field &f : expected) {
        if (f.printed.isEmpty())
            continue;
        const int index = def.objectIndex(f.object);
        if (index < 0) {
            out.missing << f.object + QStringLiteral(": no such object");
            continue;
        }
        const auto &attrs = def.objects[index].attrs;
        auto number = [&](const char *key) {
            return platform::dataview::rowProperty(print, attrs, QString::fromLatin1(key), 1).toDouble();
        };
        Placed p;
        p.object = f.object;
        p.alignment = int(number("alignment"));
        p.boxRight = inchesAcross(number("x") + number("width")) + offsets.acrossMm / 25.4;
        // The part of the box on the paper: the head reaches no further left than its edge.
        p.boxLeft = std::max(0.0, inchesAcross(number("x")) + offsets.acrossMm / 25.4);
        const int line = int(std::lround((number("y") / 4.0 / 96.0 + offsets.downMm / 25.4) * 180.0));
        const double middle = (p.boxLeft + p.boxRight) / 2;
        for (const QString &word : f.printed) {
            // The word in the printer's characters; else a bit image on the box's line that
            // reaches into the box, which shows it drawn.
            qsizetype best = -1;
            double distance = std::numeric_limits<double>::max();
            for (int pass = 0; pass < 2 && best < 0; ++pass)
                for (qsizetype k = 0; k < r.texts.size(); ++k) {
                    const escp_reading::Printed &t = r.texts[k];
                    if (used[k] || t.page != 0 || t.y180 != line)
                        continue;
                    if (pass == 0 ? t.text != word : (t.image.isNull() || t.right <= p.boxLeft || t.left >= p.boxRight))
                        continue;
                    const double d = std::abs((t.left + t.right) / 2 - middle);
                    if (d < distance) {
                        distance = d;
                        best = k;
                    }
                }
            if (best < 0) {
                out.missing << f.object + QStringLiteral(": ") + word;
                continue;
            }
            used[best] = true;
            p.printed = r.texts[best];
            out.placed << p;
        }
    }
    for (qsizetype k = 0; k < r.texts.size(); ++k)
        if (!used[k])
            out.extra << QStringLiteral("%1 at %2/60 on %3/180")
                             .arg(r.texts[k].image.isNull() ? r.texts[k].text : QStringLiteral("an image"))
                             .arg(r.texts[k].x60)
                             .arg(r.texts[k].y180);
    return out;
}

} // namespace widest_receipt
