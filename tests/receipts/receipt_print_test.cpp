// The receipt's print job without a window: the job's name and set-up bytes, and the marks of
// the visit type and the sex only in the boxes the paper has for them.
#include "platform/dataview/store.h"
#include "platform/print/print_job.h"
#include "receipts/receipt_print.h"
#include "tests/platform/print/escp_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::dataview::DataStore;
using namespace escp_reading;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ReceiptPrint, MarksPrintOnlyInTheBoxesOfThePaper)
{
    const QVariant none;
    const struct {
        QVariant lx, xb;
        std::optional<int> visitX, sexX;  // layout units; none: no mark
    } cases[] = {
        {QStringLiteral("门诊"), QStringLiteral("男"), 952, 227},
        {QStringLiteral("急诊"), QStringLiteral("女"), 1161, 387},
        {QStringLiteral("住院"), QStringLiteral("女"), 1381, 387},
        // Nothing on the paper for these: no mark at the edge of the paper or in a wrong box.
        {QStringLiteral("体检"), QStringLiteral("男"), std::nullopt, 227},
        {none, none, std::nullopt, std::nullopt},
        {QStringLiteral("门诊"), QStringLiteral(" "), 952, std::nullopt},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lx.toString().toStdString() + " / " + c.xb.toString().toStdString());
        DataStore print(QStringLiteral("d_printsjmk"));
        ASSERT_TRUE(print.hasDefinition()) << print.lastError().toStdString();
        const long row = print.insertRow(0);
        print.setItem(row, QStringLiteral("xlh"), QStringLiteral("26030500001"));
        print.setItem(row, QStringLiteral("lx"), c.lx);
        print.setItem(row, QStringLiteral("xb"), c.xb);

        const QString path = dir.filePath(QStringLiteral("receipt.prn"));
        platform::print::PrintJob job(std::make_unique<platform::print::FileDestination>(path));
        const receipts::PrintOutcome outcome = receipts::printReceipt(print, job);
        ASSERT_TRUE(outcome.printed) << outcome.error.toStdString();
        const QByteArray bytes = readFile(path);
        EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b\x43\x18", 3))) << bytes.left(8).toHex(' ').toStdString();
        const Reading r = read(bytes);
        EXPECT_EQ(r.unknown, QString());
        EXPECT_EQ(r.pageLines, 24);
        EXPECT_EQ(r.pages, 1);

        const auto marks = find(r, QStringLiteral("√"));
        QList<std::pair<int, int>> got;
        for (const Printed &m : marks)
            got << std::pair{m.y180, m.x60};
        QList<std::pair<int, int>> expected;
        if (c.visitX)
            expected << std::pair{down(304), across(*c.visitX)};
        if (c.sexX)
            expected << std::pair{down(420), across(*c.sexX)};
        EXPECT_EQ(got, expected);
    }
}

TEST(ReceiptPrint, JobNameAndSetUpBytes)
{
    EXPECT_EQ(receipts::receiptJobName(), QStringLiteral("Pellamy2013"));
    EXPECT_EQ(receipts::receiptSetUpBytes(), QByteArray::fromHex("1b4318"));
}

} // namespace
