#pragma once

#include "platform/dataview/definition.h"
#include "platform/dataview/view.h"
#include "tests/support/database.h"
#include "utility/globals.h"

#include <gtest/gtest.h>

#include <memory>

// A database with the delivered caption rows, the program's sqlca connected to it, and views
// loaded from the program and from the fixtures beside these tests.
class CaptionDatabaseTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        platform::dataview::addViewSearchPath(QStringLiteral(QUILLON_SOURCE_DIR "/tests/utility/fixtures"));
        db = std::make_unique<testing_support::TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
        resetGlobals();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    void TearDown() override { sqlca.disconnect(); }

    // Changes a caption row (null removes the caption, the row stays).
    void setCaption(const QString &column, const QVariant &caption)
    {
        sqlca.rollback();  // a lookup's open read must not hold the writer off
        auto &tr = db->tr();
        ASSERT_EQ(tr.execute(QStringLiteral("delete from colname where colid = ?"), {column}), 0);
        ASSERT_EQ(tr.execute(QStringLiteral("insert into colname (colid, colnme) values (?, ?)"), {column, caption}), 0);
        ASSERT_EQ(tr.commit(), 0);
    }

    std::unique_ptr<platform::dataview::DataView> view(const QString &name)
    {
        auto v = std::make_unique<platform::dataview::DataView>();
        EXPECT_EQ(v->setDataObject(name), 1) << name.toStdString();
        return v;
    }

    QString prop(platform::dataview::DataView &v, const QString &property) { return v.store().describe(property); }

    std::unique_ptr<testing_support::TestDatabase> db;
};
