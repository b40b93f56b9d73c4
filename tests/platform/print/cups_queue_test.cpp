// Jobs through a real CUPS scheduler (the private one of the test run): the device gets the
// set-up bytes and the form exactly as sent, under the job's name; a queue that takes no jobs
// and a scheduler that is not there fail at the step they fail, with the reason.
#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/print/escp.h"
#include "platform/print/print_job.h"
#include "tests/platform/print/cups_test_support.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::print;
using platform::dataview::DataStore;

namespace {

const QByteArray setupBytes("\x1b\x43\x18", 3);

class CupsQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::dataview::addViewSearchPath(QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/print/fixtures"));
    }
    void SetUp() override
    {
        form = std::make_unique<DataStore>(QStringLiteral("t_form"));
        ASSERT_TRUE(form->hasDefinition()) << form->lastError().toStdString();
        const long row = form->insertRow(0);
        form->setItem(row, QStringLiteral("xm"), QStringLiteral("张三"));
        form->setItem(row, QStringLiteral("je"), 1234.5);
        form->setItem(row, QStringLiteral("lx"), 2);
        form->setItem(row, QStringLiteral("rq"), QDate(2024, 3, 5));
    }
    std::unique_ptr<DataStore> form;
};

// Named and default queue alike: what the device receives is exactly what the job sent, the
// set-up bytes first, and the scheduler knows the job by its name.
TEST_F(CupsQueueTest, DeviceGetsTheJobsBytesUnderItsName)
{
    REQUIRE_PRINT_SCHEDULER();
    const QByteArray expected = setupBytes + renderEscp(*form);
    for (const auto &[asked, queue] : {std::pair{cups_testing::kQueue, cups_testing::kQueue},
                                       std::pair{QString(), cups_testing::kDefaultQueue}}) {
        SCOPED_TRACE(queue.toStdString());
        const int before = cups_testing::lastJob(queue);
        PrintJob job(PrintSettings{PrintTarget::queue(asked), {}});
        ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1) << job.lastError().toStdString();
        EXPECT_EQ(job.sendRaw(setupBytes), 1);
        EXPECT_EQ(job.printView(*form), 1);
        ASSERT_EQ(job.close(), 1) << job.lastError().toStdString();
        EXPECT_GT(job.jobId(), before);

        const auto jobs = cups_testing::jobsAfter(queue, before);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].id, job.jobId());
        EXPECT_EQ(jobs[0].title, QStringLiteral("Pellamy2013"));
        EXPECT_EQ(jobs[0].queue, queue);
        EXPECT_TRUE(jobs[0].completed()) << jobs[0].state;
        const QByteArray received = cups_testing::deviceBytes(queue, jobs[0].id);
        EXPECT_EQ(received.toHex(' '), expected.toHex(' '));
        EXPECT_TRUE(received.startsWith(QByteArray("\x1b\x43\x18", 3)));
    }
}

// Each refusal is reported by the step where it happens, with a reason, and nothing prints.
TEST_F(CupsQueueTest, RefusedJobsFailWithTheReason)
{
    REQUIRE_PRINT_SCHEDULER();
    QTemporaryDir dir;
    const QString deadServer = dir.filePath(QStringLiteral("no-scheduler.sock"));
    const struct {
        PrintTarget target;
        bool opens;            // the queue is found; the job fails when handed over
        QString reasonHas;
    } cases[] = {
        {PrintTarget::queue(cups_testing::kClosedQueue), true, QStringLiteral("quillon-closed")},
        {PrintTarget::queue(QStringLiteral("quillon-no-such-queue")), false, QStringLiteral("quillon-no-such-queue")},
        {PrintTarget::queue(QString(), deadServer), false, deadServer},
        {PrintTarget::queue(cups_testing::kQueue, deadServer), false, QStringLiteral("没有应答")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.name.toStdString() + " @ " + c.target.server.toStdString());
        const int before = cups_testing::lastJob(cups_testing::kClosedQueue);
        PrintJob job(PrintSettings{c.target, {}});
        if (c.opens) {
            ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1) << job.lastError().toStdString();
            EXPECT_EQ(job.sendRaw(setupBytes), 1);
            EXPECT_EQ(job.printView(*form), 1);
            EXPECT_EQ(job.close(), -1);
            EXPECT_TRUE(job.lastError().contains(c.reasonHas)) << job.lastError().toStdString();
        } else {
            EXPECT_EQ(job.open(QStringLiteral("Pellamy2013")), -1);
            EXPECT_TRUE(job.lastError().contains(c.reasonHas)) << job.lastError().toStdString();
            EXPECT_EQ(job.sendRaw(setupBytes), -1);
        }
        EXPECT_FALSE(job.isOpen());
        EXPECT_EQ(job.jobId(), 0);
        EXPECT_EQ(cups_testing::lastJob(cups_testing::kClosedQueue), before);
    }
}

} // namespace
