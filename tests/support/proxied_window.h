#pragma once

// A window test whose sqlca reaches its database by way of the test proxy, so that the test can
// cut the link at a point of its choosing.

#include "tests/proxy/test_proxy.h"
#include "tests/support/connect.h"
#include "utility/globals.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

// `Base` is a window test fixture with a PostgreSQL database in `db` and sqlca connected to it.
template <class Base>
class ProxiedWindowTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped())
            return;
        proxy = std::make_unique<testsupport::TestProxy>(serverPort(this->db->connectString()));
        ASSERT_TRUE(proxy->error().isEmpty()) << proxy->error().toStdString();
        ASSERT_EQ(connectByWayOf(sqlca, this->db->connectString(), proxy->port()), 0) << sqlca.SQLErrText.toStdString();
    }
    void TearDown() override
    {
        Base::TearDown();
        sqlca.Limits = platform::db::LinkLimits{};
    }

    std::unique_ptr<testsupport::TestProxy> proxy;
};

// Window tests of this kind run on PostgreSQL only, when the test run has a server.
inline QStringList proxiedEngines()
{
    return qEnvironmentVariableIsEmpty("QUILLON_TEST_PG") ? QStringList{} : QStringList{QStringLiteral("postgresql")};
}

} // namespace testing_support
