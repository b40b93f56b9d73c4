// Printing a receipt when the database fails under it: a data folder whose file system is full,
// a server that goes away and comes back. The receipt is never stored twice, never lost without
// a word, and "打印" stores it once when the fault is gone, without a restart.
#include "w_sj_test_support.h"

#include "tests/support/private_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>

using namespace w_sj_testing;

namespace {

const QString kPrintQuestion = QStringLiteral("您确定要打印票据吗？");
const QString kPrinted = QStringLiteral("已完成打印操作！");

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class FaultTest : public ReceiptWindowTest {
protected:
    w_sj *typed()
    {
        w_sj *w = openForPatient();
        fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        fillSlot(w, 2, QStringLiteral("挂号费"), QStringLiteral("5"));
        return w;
    }
    void print(w_sj *w)
    {
        responder.answer(1);
        w->cb_2->click();
    }
    QString serial(w_sj *w) { return w->dw_1->store().getItemString(1, QStringLiteral("xlh")); }
    // What a workstation that opens the database now finds of one receipt: the receipt rows and
    // the item rows.
    std::pair<long, long> storedRows(const QString &xlh)
    {
        auto look = db->connectAgain();
        if (!look)
            return {-1, -1};
        QVariantList a, b;
        look->selectInto(QStringLiteral("select count(*) from sfsj where xlh = ?"), {xlh}, a);
        look->selectInto(QStringLiteral("select count(*) from sjsfxm where xlh = ?"), {xlh}, b);
        return {long(a.value(0).toLongLong()), long(b.value(0).toLongLong())};
    }
    long receipts()
    {
        auto look = db->connectAgain();
        QVariantList a;
        if (!look || look->selectInto(QStringLiteral("select count(*) from sfsj"), {}, a) != 0)
            return -1;
        return long(a.value(0).toLongLong());
    }
};

// The data folder on a small file system of its own.
class FullDiskTest : public FaultTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                QStringLiteral("size=8m"), QStringLiteral("tmpfs"), folder.path()});
        ASSERT_TRUE(mounted) << "a small file system for the data folder needs mount (root)";
        dataSource = folder.path();
        FaultTest::SetUp();
    }
    void TearDown() override
    {
        FaultTest::TearDown();
        db.reset();
        if (mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), folder.path()});
    }
    // Takes every free byte of the file system. The log of committed work is emptied first, so
    // that the next commit has to grow it.
    void fillDisk()
    {
        auto other = db->connectAgain();
        ASSERT_NE(other, nullptr);
        QVariantList ignored;
        other->selectInto(QStringLiteral("pragma wal_checkpoint(truncate)"), {}, ignored);
        other->rollback();
        QFile filler(QDir(folder.path()).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Byte by byte to the last one.
        ASSERT_TRUE(filler.open(QIODevice::Append));
        while (filler.write("x", 1) == 1 && filler.flush()) {
        }
    }
    void freeDisk() { QFile::remove(QDir(folder.path()).filePath(QStringLiteral("filler"))); }

    QTemporaryDir folder;
    bool mounted = false;
};

TEST_P(FullDiskTest, AReceiptThatFindsNoRoomIsNotStoredAndSaysSoThenStoredOnceWhenThereIs)
{
    w_sj *w = typed();
    const QString xlh = serial(w);
    const long before = receipts();
    fillDisk();

    print(w);
    ASSERT_EQ(responder.boxes().size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(responder.boxes()[0].text, kPrintQuestion);
    EXPECT_TRUE(responder.boxes()[1].title.startsWith(QStringLiteral("错误提示")));
    EXPECT_TRUE(responder.boxes()[1].text.contains(QStringLiteral("full"))) << responder.boxes()[1].text.toStdString();
    EXPECT_TRUE(w->dw_1->isEnabled()) << "the receipt stays in the form, open to a new try";
    EXPECT_EQ(serial(w), xlh);

    // A second press while the disk is still full stores nothing either, and says so again.
    print(w);
    ASSERT_EQ(responder.boxes().size(), 4) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(responder.boxes()[3].title.startsWith(QStringLiteral("错误提示")));
    freeDisk();
    EXPECT_EQ(receipts(), before);

    print(w);
    EXPECT_EQ(texts().mid(4), (QStringList{kPrintQuestion, kPrinted}));
    EXPECT_FALSE(w->dw_1->isEnabled());
    EXPECT_EQ(storedRows(xlh), (std::pair<long, long>{1, 2}));
    EXPECT_EQ(receipts(), before + 1) << "stored once, under one serial";
}

INSTANTIATE_TEST_SUITE_P(Engines, FullDiskTest, ::testing::Values(QStringLiteral("sqlite")),
                         [](const auto &info) { return info.param.toStdString(); });

// The database on a server of the test's own, which it stops and starts.
class LostServerTest : public FaultTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.error().isEmpty()) << server.error().toStdString();
        dataSource = server.serverString();
        FaultTest::SetUp();
    }
    void TearDown() override
    {
        server.start();
        FaultTest::TearDown();
    }
    testing_support::PrivateServer server;
};

TEST_P(LostServerTest, TheTypedReceiptSurvivesTheServerGoingAwayAndIsStoredOnceItIsBack)
{
    w_sj *w = typed();
    const QString xlh = serial(w);
    ASSERT_TRUE(server.stop()) << server.error().toStdString();

    print(w);
    ASSERT_EQ(responder.boxes().size(), 2) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(responder.boxes()[1].title.startsWith(QStringLiteral("错误提示")));
    EXPECT_TRUE(w->dw_1->isEnabled());

    ASSERT_TRUE(server.start()) << server.error().toStdString();
    print(w);
    EXPECT_EQ(texts().mid(2), (QStringList{kPrintQuestion, kPrinted}));
    EXPECT_EQ(storedRows(xlh), (std::pair<long, long>{1, 2}));

    // A new receipt while the server is away cannot get a serial; once it is back it can.
    ASSERT_TRUE(server.stop()) << server.error().toStdString();
    responder.answer(1);
    w->cb_3->click();
    EXPECT_EQ(texts().last(), QStringLiteral("获取系列号出错！"));
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // The program waits for the next press: the press after it connects again.
    settle();
    responder.answer(1);
    w->cb_3->click();
    EXPECT_EQ(texts().last(), QStringLiteral("您确定要新建收据吗？"));
    EXPECT_FALSE(serial(w).isEmpty());
    EXPECT_NE(serial(w), xlh);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("jsfs")), QStringLiteral("现金"));
    EXPECT_EQ(w->dw_2->store().rowCount(), 12);
    for (const auto &b : responder.boxes())
        EXPECT_FALSE(b.title.contains(QStringLiteral("DataWindow"))) << b.title.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, LostServerTest, ::testing::Values(QStringLiteral("postgresql")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
