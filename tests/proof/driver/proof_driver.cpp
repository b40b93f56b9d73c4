// A test helper, not part of the program: one cashier or one administrator, working without
// pause through the same code the windows run.
//
//   proof_driver save --connect CS --log FILE --count N [--cashier K] [--seed S]
//                     [--typed-every N] [--shared-every N]
//       saves N receipts as the entry window does: a new receipt (serial by uf_getxlh), a
//       patient, items of each fee category, the amounts by the receipt computation, now and
//       then a serial typed by hand (checked as the window checks it), the save's checks, then
//       writeReceipt on one transaction. Logs "start <serial>" before each write and
//       "ok <serial> <kind> <attempts> <items> <total>" only after its COMMIT returned.
//   proof_driver void --connect CS --log FILE [--count N] [--search] [--stop FILE] [--seed S]
//       opens the receipt browser and presses its void button on receipt after receipt (chosen
//       at random, found by the browser's search with --search), answering Yes: logs
//       "void <serial> <from> <to>" before the click and "voided <serial> <to>" after the
//       browser reported success. Ends after N voids or when the stop file exists.
//
// Every line is written with one write() on a file opened for appending, so a kill leaves the
// log whole up to the last finished line. Messages a cashier would have seen are logged as
// "shown ..." lines. The first line on standard output is "ready" once connected.
#include "platform/dataview/store.h"
#include "platform/db/transaction.h"
#include "platform/ui/scripted_responder.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_save.h"
#include "receipts/serial.h"
#include "receipts/today.h"
#include "receipts/w_sj.h"
#include "tests/proof/driver/proof_support.h"
#include "utility/globals.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using platform::dataview::DataStore;
using platform::dataview::DbError;

namespace {

struct Options {
    QString mode, connect, log, stop;
    QString prefix = proof::proofPrefix();
    QDate day = proof::proofDay();
    int count = 100000;
    int cashier = 0;
    int typedEvery = 0;
    int sharedEvery = 0;
    quint32 seed = 1;
    bool search = false;
};

class LogFile {
public:
    explicit LogFile(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    }
    ~LogFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void line(const QString &text)
    {
        QByteArray bytes = text.toUtf8();
        bytes.replace('\n', ' ');
        bytes += '\n';
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            std::fprintf(stderr, "log write failed\n");
    }

private:
    int m_fd = -1;
};

QString oneWord(QString text)
{
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    return text.isEmpty() ? QStringLiteral("-") : text;
}

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// --- the cashier ---------------------------------------------------------------------------------

const QStringList kCategories{QStringLiteral("医药费"), QStringLiteral("诊查费"), QStringLiteral("治疗费"),
                              QStringLiteral("其他")};

class Cashier {
public:
    Cashier(const Options &o, LogFile &log) : o(o), log(log), random(o.seed) {}

    int run()
    {
        tr.DBParm = QStringLiteral("ConnectString='%1'").arg(o.connect);
        if (tr.connect() != 0) {
            std::fprintf(stderr, "connect: %s\n", qPrintable(tr.SQLErrText));
            return 2;
        }
        for (DataStore *s : {&form, &grid, &items})
            s->setTransaction(&tr);
        // As the window's handlers: a duplicate serial is the save's to resolve, silently;
        // anything else the cashier sees.
        form.dbErrorHandler = [this](const DbError &e) {
            if (tr.isUniqueViolation())
                return 1;
            log.line(QStringLiteral("shown dw_1 ") + e.text);
            return 1;
        };
        items.dbErrorHandler = [this](const DbError &e) {
            log.line(QStringLiteral("shown dw_6 ") + e.text);
            return 1;
        };
        if (!readLists())
            return 2;
        ready();
        for (int i = 0; i < o.count; ++i)
            receipt(i);
        tr.disconnect();
        return 0;
    }

private:
    // What the window reads once when it opens: the charge items with their categories and the
    // per-item ratios, and the departments its drop-down offers.
    bool readLists()
    {
        for (DataStore *s : {&charges, &ratios, &ratioLookup, &departmentLookup}) {
            s->setTransaction(&tr);
            // What the window's views would show the cashier.
            s->dbErrorHandler = [this, s](const DbError &e) {
                log.line(QStringLiteral("shown %1 %2").arg(s->definition().name, e.text));
                return 1;
            };
        }
        if (charges.retrieve() < 0)
            return false;
        for (long r = 1; r <= charges.rowCount(); ++r) {
            const QString name = charges.getItemString(r, QStringLiteral("sfxm2"));
            const int c = int(kCategories.indexOf(charges.getItemString(r, QStringLiteral("sfxm"))));
            if (c >= 0)
                byCategory[c] << name;
        }
        for (QStringList &names : byCategory)
            names.sort();
        if (ratios.retrieve() < 0)
            return false;
        auto c = tr.select(QStringLiteral("select ks from ks order by ks"));
        while (c.isValid() && c.next())
            departments << c.value(0).toString();
        return !departments.isEmpty();
    }

    template <typename T> const T &pick(const QList<T> &list) { return list.at(int(random.bounded(quint32(list.size())))); }

    // ue_new of the entry window.
    bool newReceipt()
    {
        form.retrieve({QString(QLatin1String(""))});
        form.reset();
        form.setRow(form.insertRow(0));
        for (DataStore *s : {&grid, &items}) {
            s->retrieve({QString(QLatin1String(""))});
            s->reset();
        }
        const receipts::SerialResult s = receipts::uf_getxlh(tr, o.prefix, o.day);
        if (!s) {
            log.line(QStringLiteral("shown 获取系列号出错！ ") + s.errorText);
            return false;
        }
        allocated = true;
        form.setItem(1, QStringLiteral("xlh"), s.xlh);
        form.setItem(1, QStringLiteral("ylzl"), random.bounded(2) ? QStringLiteral("合作医疗") : QStringLiteral("普通收费"));
        form.setItem(1, QStringLiteral("rq"), QDateTime(o.day, QTime(0, 0)));
        form.setItem(1, QStringLiteral("jsfs"), QStringLiteral("现金"));
        form.setItem(1, QStringLiteral("lx"), QStringLiteral("门诊"));
        form.setItem(1, QStringLiteral("sfy"), QStringLiteral("收费员%1").arg(o.cashier));
        form.setItem(1, QStringLiteral("sfdw"), QStringLiteral("示范卫生院"));
        form.setItem(1, QStringLiteral("yylx"), QStringLiteral("一级医院"));
        for (int r = 0; r < 12; ++r)
            grid.setItem(grid.insertRow(0), 1, s.xlh);
        return true;
    }

    // What the cashier types: the patient, the visit and the items, each category's items in
    // its own column of the grid in name order (the checks rebuild that order).
    void fillIn(int i)
    {
        form.setItem(1, QStringLiteral("xm"), QStringLiteral("患者%1-%2").arg(o.cashier).arg(i));
        form.setItem(1, QStringLiteral("xb"), random.bounded(2) ? QStringLiteral("男") : QStringLiteral("女"));
        form.setItem(1, QStringLiteral("shbzh"), QStringLiteral("S%1%2").arg(o.cashier).arg(i));
        form.setItem(1, QStringLiteral("ys"), QStringLiteral("王建国"));
        const quint32 visit = random.bounded(10);
        const QString lx = visit < 6 ? QStringLiteral("门诊") : visit < 8 ? QStringLiteral("急诊") : QStringLiteral("住院");
        form.setItem(1, QStringLiteral("lx"), lx);
        receipts::applyVisitType(form, lx);
        if (lx == QStringLiteral("住院")) {
            form.setItem(1, QStringLiteral("zyks"), pick(departments));
            form.setItem(1, QStringLiteral("zyrq"), QDateTime(o.day.addDays(-3), QTime(0, 0)));
            form.setItem(1, QStringLiteral("cyrq"), QDateTime(o.day, QTime(0, 0)));
        }
        bool any = false;
        for (int c = 0; c < 4; ++c) {
            QStringList names = byCategory[c];
            const int n = int(random.bounded(quint32(std::min<qsizetype>(3, names.size()) + 1)));
            QStringList chosen;
            while (chosen.size() < n)
                chosen << names.takeAt(int(random.bounded(quint32(names.size()))));
            chosen.sort();
            for (int j = 0; j < chosen.size(); ++j) {
                const long row = j * 4 + c + 1;
                grid.setItem(row, QStringLiteral("sfxm2"), chosen[j]);
                grid.setItem(row, QStringLiteral("je"), double(1 + random.bounded(50000)) / 100.0);
                any = true;
            }
        }
        if (!any) {
            grid.setItem(1, QStringLiteral("sfxm2"), byCategory[0].first());
            grid.setItem(1, QStringLiteral("je"), 12.34);
        }
    }

    // ue_jsje of the entry window, without the window.
    void computeAmounts()
    {
        const receipts::AmountInputs in = receipts::amountInputs(
            receipts::readReceipt(form, &grid), receipts::ReferenceViews{charges, ratios, ratioLookup, departmentLookup}, 2);
        const receipts::RoundedAmounts a = receipts::computeReceiptAmounts(in).rounded;
        auto value = [](receipts::Real r) { return r ? QVariant(*r) : QVariant(); };
        form.setItem(1, QStringLiteral("ybje"), value(a.ybje));
        form.setItem(1, QStringLiteral("grje"), value(a.grje));
        form.setItem(1, QStringLiteral("yjje"), value(a.yjje));
    }

    // The serial field's check (checkTypedSerial): a serial that is stored already is refused.
    bool typeSerial(const QString &typed)
    {
        QVariantList row;
        if (tr.selectInto(QStringLiteral("select count(*) from sfsj where xlh = ?"), {typed}, row) != 0 || row.isEmpty()) {
            log.line(QStringLiteral("shown typed-check ") + tr.SQLErrText);
            return false;
        }
        if (row.first().toLongLong() > 0) {
            log.line(QStringLiteral("refused ") + typed);
            return false;
        }
        receipts::applySerial(form, &grid, form.getItemString(1, QStringLiteral("xlh")), typed);
        allocated = false;
        return true;
    }

    void receipt(int i)
    {
        if (!newReceipt())
            return;
        fillIn(i);
        computeAmounts();
        const QString unique = receipts::serialText(o.prefix, o.day, 50000 + (o.cashier % 50) * 1000 + i % 1000);
        QString kind = QStringLiteral("auto");
        if (o.sharedEvery > 0 && i % o.sharedEvery == o.sharedEvery - 1) {
            // Every cashier types the same serial for this receipt: one of them gets it.
            kind = QStringLiteral("shared");
            if (!typeSerial(QStringLiteral("SD%1").arg(i, 5, 10, QLatin1Char('0'))))
                kind = typeSerial(unique) ? QStringLiteral("typed") : QStringLiteral("auto");
        } else if (o.typedEvery > 0 && i % o.typedEvery == o.typedEvery - 1) {
            kind = typeSerial(unique) ? QStringLiteral("typed") : QStringLiteral("auto");
        }
        const auto failure = receipts::checkReceipt(receipts::readReceipt(form, &grid), [](const QString &) { return true; });
        if (failure) {
            log.line(QStringLiteral("shown check ") + failure->text);
            return;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Read from the grid at every save, as the window does: a serial typed after a
            // refusal is in the grid's rows.
            receipts::Receipt value = receipts::readReceipt(form, &grid);
            const QVector<receipts::ItemSlot> filled = receipts::storedSlots(value);
            if (!receipts::fillItemRows(items, filled) || items.rowCount() == 0
                || !receipts::firstDuplicate(filled).isNull()) {
                log.line(QStringLiteral("shown items"));
                return;
            }
            log.line(QStringLiteral("start ") + form.getItemString(1, QStringLiteral("xlh")));
            const receipts::WriteResult w = receipts::writeReceipt(tr, value, form, items, o.prefix, allocated, &grid);
            switch (w.outcome) {
            case receipts::WriteOutcome::Stored: {
                const double total = form.getItem(1, QStringLiteral("ybje")).toDouble()
                                     + form.getItem(1, QStringLiteral("grje")).toDouble();
                log.line(QStringLiteral("ok %1 %2 %3 %4 %5")
                             .arg(w.serial, kind)
                             .arg(w.attempts)
                             .arg(items.rowCount())
                             .arg(total, 0, 'f', 2));
                return;
            }
            case receipts::WriteOutcome::SerialTaken:
                // "该业务流水号已经存在！": the cashier types another serial, one of their own.
                log.line(QStringLiteral("refused ") + w.serial);
                items.reset();
                if (!typeSerial(unique))
                    return;
                kind = QStringLiteral("typed");
                continue;
            case receipts::WriteOutcome::NoFreeSerial:
                log.line(QStringLiteral("shown 获取系列号出错！ ") + w.error);
                return;
            case receipts::WriteOutcome::Failed:
                log.line(QStringLiteral("shown save-failed %1 %2").arg(w.attempts).arg(w.error));
                return;
            }
        }
    }

    const Options &o;
    LogFile &log;
    QRandomGenerator random;
    platform::db::Transaction tr;
    DataStore form{QStringLiteral("d_sfsj")};
    DataStore grid{QStringLiteral("d_retrievesfsjsfxm")};
    DataStore items{QStringLiteral("d_listsfsjxm")};
    bool allocated = true;
    // The views the window reads for its recomputation.
    DataStore charges{QStringLiteral("d_listsfxm")};
    DataStore ratios{QStringLiteral("d_listsfxmbxbl")};
    DataStore ratioLookup{QStringLiteral("d_retrievebxbl")};
    DataStore departmentLookup{QStringLiteral("d_retrieveks")};
    QStringList byCategory[4];
    QList<QString> departments;
};

// --- the administrator ---------------------------------------------------------------------------

int voidReceipts(const Options &o, LogFile &log)
{
    sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(o.connect);
    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(sqlca.SQLErrText));
        return 2;
    }
    i_axsw = 2;
    // The delivered administrator, whose right each void asks for.
    b_ifdl = true;
    s_auserid = QStringLiteral("999");
    s_ausername = QStringLiteral("管理员");
    const QDate day = o.day;
    const receipts::FixedToday fixedDay(day);
    platform::ui::ScriptedResponder responder; // every question gets its default: Yes
    auto *w = new w_sjgl;
    w->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ready();
    QRandomGenerator random(o.seed);
    const QString done = QStringLiteral("您已成功完成收据的");
    for (int n = 0; n < o.count;) {
        if (!o.stop.isEmpty() && QFile::exists(o.stop))
            break;
        auto &list = w->dw_8->store();
        if (list.rowCount() < 1) {
            ::usleep(20000);
            w->dw_8->retrieve();
            continue;
        }
        const QString xlh = list.getItemString(long(1 + random.bounded(quint32(list.rowCount()))), QStringLiteral("xlh"));
        if (o.search) {
            w->search(receipt_admin::st_cxtj{QDate(1900, 1, 1), xlh});
            log.line(QStringLiteral("search ") + xlh);
        } else {
            list.setRow(receipt_admin::rowOfSerial(list, xlh));
            w->uf_setdisplay();
        }
        if (w->shownSerial() != xlh) {
            log.line(QStringLiteral("missed ") + xlh + QLatin1Char(' ') + oneWord(w->shownSerial()));
            continue;
        }
        const auto &form = w->dw_1->store();
        const QString from = form.getItemString(1, QStringLiteral("zf"));
        const QString to = from == QStringLiteral("是") ? QStringLiteral("否") : QStringLiteral("是");
        log.line(QStringLiteral("void %1 %2 %3").arg(xlh, oneWord(from), to));
        const qsizetype before = responder.boxes().size();
        w->clickVoid();
        QStringList texts;
        for (qsizetype b = before; b < responder.boxes().size(); ++b)
            texts << responder.boxes()[b].text;
        if (!texts.isEmpty() && texts.last().startsWith(done)) {
            log.line(QStringLiteral("voided %1 %2").arg(xlh, to));
            ++n;
        } else {
            log.line(QStringLiteral("shown void ") + texts.join(QLatin1Char('|')));
        }
    }
    delete w;
    sqlca.disconnect();
    return 0;
}

bool parse(const QStringList &args, Options &o)
{
    if (args.size() < 2)
        return false;
    o.mode = args[1];
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--connect"))
            o.connect = next();
        else if (a == QLatin1String("--log"))
            o.log = next();
        else if (a == QLatin1String("--stop"))
            o.stop = next();
        else if (a == QLatin1String("--count"))
            o.count = next().toInt();
        else if (a == QLatin1String("--cashier"))
            o.cashier = next().toInt();
        else if (a == QLatin1String("--seed"))
            o.seed = next().toUInt();
        else if (a == QLatin1String("--typed-every"))
            o.typedEvery = next().toInt();
        else if (a == QLatin1String("--shared-every"))
            o.sharedEvery = next().toInt();
        else if (a == QLatin1String("--search"))
            o.search = true;
        else
            return false;
    }
    return !o.connect.isEmpty() && !o.log.isEmpty() && (o.mode == QLatin1String("save") || o.mode == QLatin1String("void"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt falls back to this folder anyway, with a warning per process; hundreds of short runs
    // would bury the test's own output under it.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options o;
    if (!parse(args, o)) {
        std::fprintf(stderr, "usage: proof_driver save|void --connect CS --log FILE [options]\n");
        return 2;
    }
    // A cashier needs no widget: it starts faster without them, which a run killed every few
    // hundred milliseconds feels.
    std::unique_ptr<QCoreApplication> app;
    if (o.mode == QLatin1String("void"))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    LogFile log(o.log);
    if (!log.ok()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(o.log));
        return 2;
    }
    if (o.mode == QLatin1String("save")) {
        Cashier cashier(o, log);
        return cashier.run();
    }
    return voidReceipts(o, log);
}
