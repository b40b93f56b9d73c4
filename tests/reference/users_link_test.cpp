// The users window on a PostgreSQL server whose link goes while a save runs: the save says once
// that the link went, whichever of its steps meets the loss first and in whatever words it shows
// it, and the next save tries the server again.
#include "tests/dataedit/dataedit_test_support.h"

#include "platform/db/link_failure.h"
#include "reference/w_yh.h"
#include "tests/proxy/test_proxy.h"

#include <QRegularExpression>

using namespace dataedit_testing;

namespace {

const QRegularExpression kPort(QStringLiteral("(?<=Port=)\\d+"), QRegularExpression::CaseInsensitiveOption);

class UsersLinkTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        logInAdministrator();
    }
    // The window's connection goes through the proxy instead of straight to the server.
    void connectThrough(const testsupport::TestProxy &proxy)
    {
        sqlca.disconnect();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'")
                           .arg(QString(db->connectString()).replace(kPort, QString::number(proxy.port())));
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    int serverPort() const { return kPort.match(db->connectString()).captured().toInt(); }
};

// A new user's key is checked against every stored user before the users are taken for the
// write. The link goes while that check reads them: its box is the one, and the users' own step
// that fails after it, in the window's own words, shows none.
TEST_P(UsersLinkTest, ALinkLostWhileANewUsersKeyIsCheckedIsToldOnceAndTheNextSaveTriesAgain)
{
    // Enough users that the check reads them in parts, over a line of 1 MB/s: the cut finds the
    // rest of them on the way.
    exec(QStringLiteral("insert into yh (yhid, yhmc, gly) select chr(19968 + g), '用户', '否' "
                        "from generate_series(1, 20000) g"));
    testsupport::TestProxy proxy(serverPort(), 0, 1000);
    ASSERT_TRUE(proxy.error().isEmpty()) << proxy.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy));
    auto *w = show(new w_yh);
    click(w->uo_1);
    type(w->dw_1, QStringLiteral("yhid"), QStringLiteral("301"));
    type(w->dw_1, QStringLiteral("yhmc"), QStringLiteral("王收费"));
    type(w->dw_1, QStringLiteral("mm"), QStringLiteral("s3cret"));
    bool cut = false;
    QObject::connect(&w->dw_3->store(), &platform::dataview::DataStore::reading, w, [&] {
        if (!cut)
            proxy.kill();
        cut = true;
    });

    qsizetype first = responder.boxes().size();
    click(w->uo_11);
    ASSERT_TRUE(cut) << "the key check did not read the users in parts";
    QStringList shown = textsFrom(first);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("数据库操作出错（-1）：\n")
                                    + platform::db::linkFailureReason(QStringLiteral("08006"))))
        << shown[0].toStdString();

    // The program waits for the user again; the next save reads the administrator's right first,
    // and says that the server cannot be reached.
    QCoreApplication::processEvents();
    first = responder.boxes().size();
    click(w->uo_11);
    shown = textsFrom(first);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示026"));
    EXPECT_TRUE(shown[0].startsWith(platform::db::linkFailureReason(QStringLiteral("08001")))) << shown[0].toStdString();
    EXPECT_EQ(count(QStringLiteral("yh"), QStringLiteral("yhid = '301'")), 0);
    EXPECT_TRUE(w->ib_ifedit) << "the new user stays in the form for the next save";
}

INSTANTIATE_TEST_SUITE_P(Engines, UsersLinkTest,
                         ::testing::ValuesIn(testing_support::serverEngines()),
                         [](const auto &info) { return info.param.toStdString(); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UsersLinkTest);

} // namespace
