#include "receipts/receipt_print.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/format.h"
#include "platform/os/installation_settings.h"
#include "platform/print/paper.h"
#include "platform/print/placement.h"

#include <QHash>

#include <algorithm>

namespace receipts {

using platform::dataview::DataStore;
using platform::print::PrintJob;
using platform::print::PrintSettings;

QString receiptJobName() { return QStringLiteral("Pellamy2013"); }

QByteArray receiptSetUpBytes() { return QByteArray("\x1b\x43\x18", 3); }

void keepMarksInTheirBoxes(DataStore &print)
{
    print.modify(QStringLiteral("t_1.Visible=\"0~tif(lx = '门诊' or lx = '急诊' or lx = '住院', 1, 0)\" "
                                "t_4.Visible=\"0~tif(xb = '男' or xb = '女', 1, 0)\""));
}

PrintSettings receiptPrintSettings()
{
    return platform::print::printSettingsFrom(platform::os::InstallationSettings());
}

PrintOutcome printReceipt(DataStore &print, PrintJob &job)
{
    keepMarksInTheirBoxes(print);
    PrintOutcome out;
    const bool done = job.open(receiptJobName()) == 1 && job.sendRaw(receiptSetUpBytes()) == 1
                      && job.printView(print) == 1 && job.close() == 1;
    out.printed = done;
    out.error = done ? QString() : job.lastError();
    out.jobId = job.jobId();
    return out;
}

PrintOutcome printReceipt(DataStore &print, const PrintSettings &settings)
{
    PrintJob job(settings);
    return printReceipt(print, job);
}

QString money(const QVariant &amount) { return platform::dataview::formatValue(amount, displayFormat(2)); }


namespace {

// One text object's new text, as a modify assignment.
QString textAssignment(const QString &object, const QString &text)
{
    return QStringLiteral("%1.Text=%2").arg(object, platform::dataview::quoteValue(text));
}

// What the paper prints in `object` when it holds `text`, on the print form as it is with a date
// and the widest amounts beside the item names, and `beside` on the box's line when it is given
// (an item name's own amount; the patient's visit type, whose mark stands on the name's line):
// the text whole, or cut with the paper's mark.
PrintedText layOutBox(const QString &object, const QString &text, const QString &beside = QString())
{
    DataStore print(QStringLiteral("d_printsjmk"));
    if (!print.hasDefinition())
        return {text, false};
    keepMarksInTheirBoxes(print);
    const long row = print.insertRow(0);
    print.setItem(row, QStringLiteral("rq"), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    if (object == QLatin1String("xm") && !beside.isNull())
        print.setItem(row, QStringLiteral("lx"), beside);
    QStringList texts;
    for (int i = 1; i <= kSlots; ++i)
        texts << textAssignment(slotAmountBox(i), !beside.isNull() && object == slotNameBox(i) ? beside : money(999999.99));
    if (object.startsWith(QLatin1String("t_")))
        texts << textAssignment(object, text);
    else
        print.setItem(row, object, text);
    print.modify(texts.join(QLatin1Char(' ')));
    const platform::print::Paper paper = platform::print::layOutPaper(platform::print::placeTexts(print));
    PrintedText out{text, false};
    QString printed;
    for (const platform::print::PaperWord &w : paper.words) {
        if (paper.texts[w.source].object != object)
            continue;
        printed += w.text;
        out.cut = out.cut || w.cut;
    }
    if (!out.cut)
        return out;
    // The paper writes a character it lacks as "?": the screen keeps the text's own characters,
    // as many as the paper kept, and the paper's mark after them.
    const QString mark(QChar(0x2026));
    const qsizetype kept = printed.endsWith(mark) ? QStringView(printed).chopped(1).toUcs4().size() : 0;
    const QList<uint> points = text.toUcs4();
    out.text = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), std::min<qsizetype>(kept, points.size()))
               + mark;
    return out;
}

} // namespace

PrintedText printedText(const QString &object, const QString &text, const QString &beside)
{
    // The form does not change while the program runs, and the screen asks at every paint. The
    // names are those of the reference tables; should ever so many differ, they are laid out anew.
    static QHash<QString, PrintedText> known;
    if (known.size() > 4096)
        known.clear();
    const QString key = object + QLatin1Char('\n') + text + QLatin1Char('\n') + (beside.isNull() ? QStringLiteral("-") : beside);
    auto it = known.constFind(key);
    if (it == known.constEnd())
        it = known.insert(key, layOutBox(object, text, beside));
    return *it;
}

ReceiptFit receiptFit(const QString &object, const QString &text)
{
    // Each box is measured once.
    static QHash<QString, int> characters;
    auto known = characters.constFind(object);
    if (known == characters.constEnd()) {
        // More characters never fit better: the most that print whole, between none and 64.
        int fits = 0, fails = 65;
        while (fails - fits > 1) {
            const int n = (fits + fails) / 2;
            (layOutBox(object, QString(n, QChar(0x56fd))).cut ? fails : fits) = n;   // 国
        }
        known = characters.insert(object, fits);
    }
    return {text.trimmed().isEmpty() || !printedText(object, text).cut, *known};
}

NamesAsPrinted formNamesAsPrinted(const DataStore &form)
{
    return [&form](const QString &object, long row, const QString &value) {
        static const QStringList names{QStringLiteral("sfdw"), QStringLiteral("yylx"), QStringLiteral("jsfs"),
                                       QStringLiteral("shy"), QStringLiteral("sfy")};
        // The patient's name prints up to the mark of the visit type on its line.
        if (object == QLatin1String("xm"))
            return printedText(object, value, form.getItemString(row, QStringLiteral("lx"))).text;
        return names.contains(object) ? printedText(object, value).text : QString();
    };
}

NamesAsPrinted gridNamesAsPrinted(const DataStore &grid)
{
    // Row i of the grid prints in slot i, beside its own amount.
    return [&grid](const QString &object, long row, const QString &value) {
        if (!object.startsWith(QLatin1String("sfxm2_")) || row < 1 || row > kSlots)
            return QString();
        return printedText(slotNameBox(int(row)), value, money(grid.getItem(row, QStringLiteral("je")))).text;
    };
}

bool fillPrintForm(platform::dataview::DataStore &print, const Receipt &r, const PrintFill &how)
{
    const long p = print.getRow();
    if (p < 1)
        return false;
    auto put = [&](const char *column, const QVariant &v) { print.setItem(p, QString::fromLatin1(column), v); };
    put("xlh", textValue(r.xlh));
    put("ylzl", textValue(r.ylzl));
    if (how.particulars) {
        put("shy", textValue(r.shy));
        put("shbzh", textValue(r.shbzh));
        put("blh", textValue(r.blh));
        put("yylx", textValue(r.yylx));
        put("xb", textValue(r.xb));
    }
    put("zyks", textValue(r.zyks));
    put("zyh", textValue(r.zyh));
    put("xm", textValue(r.xm));
    put("lx", textValue(r.lx));
    put("jsfs", textValue(r.jsfs));
    put("sfy", textValue(r.sfy));
    put("ybje", variantOf(r.ybje));
    put("grje", variantOf(r.grje));
    put("yjje", variantOf(r.yjje));
    put("bsje", variantOf(r.bsje));
    put("sfdw", how.unit);
    const std::pair<const char *, QDate> dates[] = {{"zyrq", r.zyrq}, {"cyrq", r.cyrq}, {"rq", r.rq}};
    for (const auto &[column, d] : dates)
        put(column, d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant());
    fillPrintAmounts(print, r);
    return true;
}

QString fillPrintAmounts(platform::dataview::DataStore &print, const Receipt &r)
{
    QStringList texts;
    auto setText = [&texts](const QString &object, const QString &text) { texts << textAssignment(object, text); };
    setText(QStringLiteral("t_tkje"), money(variantOf(r.refund)));
    setText(QStringLiteral("t_qkje"), money(variantOf(r.arrears)));
    setText(QStringLiteral("t_hzje"), money(variantOf(r.total)));
    texts << numeralsAssignment(r.numerals);
    return print.modify(texts.join(QLatin1Char(' ')));
}

void fillPrintSlots(platform::dataview::DataStore &print, const Receipt &r, const QVector<ItemSlot> &stored,
                    const PrintFill &how)
{
    QStringList texts;
    auto setText = [&texts](const QString &object, const QString &text) { texts << textAssignment(object, text); };
    if (how.everyHeldSlot) {
        for (int i = 1; i <= kSlots; ++i) {
            const ItemRow &slot = r.items[std::size_t(i - 1)];
            if (!slot.sfxm2.isNull())
                setText(slotNameBox(i), slot.sfxm2);
            if (slot.je)
                setText(slotAmountBox(i), money(*slot.je));
        }
    } else {
        for (int i = 1; i <= kSlots; ++i) {
            setText(slotNameBox(i), QStringLiteral(" "));
            setText(slotAmountBox(i), QStringLiteral(" "));
        }
        for (const ItemSlot &s : stored) {
            setText(slotNameBox(s.slot), s.sfxm2);
            setText(slotAmountBox(s.slot), money(s.je));
        }
    }
    print.modify(texts.join(QLatin1Char(' ')));
}

} // namespace receipts
