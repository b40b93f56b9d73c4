#pragma once

// What the ways-to-a-database suites share: a whole read through a transaction, with its typed
// reads checked against its values, and the comparison of two reads of one statement, one through
// the ODBC driver and one through the engine's own library.

#include "platform/db/transaction.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <string>
#include <vector>

namespace ways_test {

// How an engine's two ways are held to each other.
struct Rules {
    bool everyReadRuns = false; // a statement that does not run is a fault of the suite
    bool checkUtf8 = false;     // the cursor's UTF-8 bytes agree with the value
    bool compareStates = false; // the SQLSTATEs of a failure agree
    // A number the driver passes through text of 15 significant digits is compared to 1e-14 of
    // itself: the engine's own double (an average, a product) may need more.
    bool nearDoubles = false;
};

struct Read {
    QVector<platform::db::ColumnInfo> columns;
    QList<QVariantList> rows;
    long code = 0;
    QString state;
};

// The current row read whole, every column taken each way, gives what the reads of single values
// give.
inline void expectRowReadAlike(const platform::db::Cursor &c)
{
    using platform::db::CellValue;
    using platform::db::CellWay;
    const int n = int(c.columns().size());
    for (const CellWay way : {CellWay::Text, CellWay::Real, CellWay::DateTime}) {
        const std::vector<CellWay> ways(std::size_t(n), way);
        std::vector<CellValue> cells(static_cast<std::size_t>(n));
        if (!c.readRow(ways.data(), cells.data(), n)) {
            EXPECT_FALSE(c.isBlock());
            continue;
        }
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(c.columns()[i].name.toStdString() + " taken as " + std::to_string(int(way)));
            const CellValue &cell = cells[std::size_t(i)];
            double real = 0;
            QDate day;
            int ms = 0;
            switch (way) {
            case CellWay::Text:
                EXPECT_EQ(cell.present, !c.isNull(i));
                EXPECT_EQ(cell.utf8, cell.present ? c.utf8(i) : QByteArrayView());
                EXPECT_EQ(cell.utf8.isNull(), !cell.present || c.utf8(i).isNull());
                EXPECT_EQ(cell.text.toString(), cell.present && cell.utf8.isNull() ? c.text(i).toString() : QString());
                break;
            case CellWay::Real:
                EXPECT_EQ(cell.present, c.real(i, &real));
                if (cell.present)
                    EXPECT_EQ(QByteArray::number(cell.real, 'g', 17), QByteArray::number(real, 'g', 17));
                break;
            case CellWay::DateTime:
                EXPECT_EQ(cell.present, c.dateTime(i, &day, &ms));
                if (cell.present) {
                    EXPECT_EQ(cell.date, day);
                    EXPECT_EQ(cell.msecsOfDay, ms);
                }
                break;
            case CellWay::Skip:
                break;
            }
        }
    }
}

inline Read readAll(platform::db::Transaction &tr, const QString &sql, const QVariantList &params, const Rules &rules)
{
    Read out;
    auto c = tr.select(sql, params);
    if (rules.everyReadRuns)
        EXPECT_TRUE(c.isValid()) << tr.SQLErrText.toStdString();
    out.columns = c.columns();
    while (c.next()) {
        out.rows << c.row().toList();
        // The typed reads agree with the values wherever they answer.
        for (int i = 0; c.isBlock() && i < out.columns.size(); ++i) {
            const QVariant v = c.value(i);
            EXPECT_EQ(c.isNull(i), !v.isValid()) << out.columns[i].name.toStdString();
            double real = 0;
            if (c.real(i, &real))
                EXPECT_EQ(real, v.toDouble()) << out.columns[i].name.toStdString();
            QDate day;
            int ms = 0;
            if (c.dateTime(i, &day, &ms))
                EXPECT_EQ(QDateTime(day, QTime::fromMSecsSinceStartOfDay(ms)), v.toDateTime()) << out.columns[i].name.toStdString();
            if (!c.text(i).isNull())
                EXPECT_EQ(c.text(i).toString(), v.toString()) << out.columns[i].name.toStdString();
            if (rules.checkUtf8 && !c.utf8(i).isNull())
                EXPECT_EQ(QString::fromUtf8(c.utf8(i)), v.toString()) << out.columns[i].name.toStdString();
        }
        expectRowReadAlike(c);
    }
    out.code = tr.SQLCode;
    if (rules.compareStates)
        out.state = tr.SQLState;
    tr.rollback();
    return out;
}

inline void expectSame(const Read &odbc, const Read &direct, const Rules &rules)
{
    ASSERT_EQ(odbc.columns.size(), direct.columns.size());
    for (int i = 0; i < odbc.columns.size(); ++i) {
        SCOPED_TRACE(odbc.columns[i].name.toStdString());
        EXPECT_EQ(direct.columns[i].name, odbc.columns[i].name);
        EXPECT_EQ(direct.columns[i].type, odbc.columns[i].type);
        EXPECT_EQ(direct.columns[i].sqlType, odbc.columns[i].sqlType);
        EXPECT_EQ(direct.columns[i].size, odbc.columns[i].size);
    }
    ASSERT_EQ(odbc.rows.size(), direct.rows.size());
    for (qsizetype r = 0; r < odbc.rows.size(); ++r) {
        for (qsizetype i = 0; i < odbc.rows[r].size(); ++i) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(odbc.columns[i].name).toStdString());
            const QVariant &a = odbc.rows[r][i], &b = direct.rows[r][i];
            EXPECT_EQ(a.isValid(), b.isValid());
            EXPECT_EQ(a.typeId(), b.typeId()) << (a.typeName() ? a.typeName() : "null") << " / " << (b.typeName() ? b.typeName() : "null");
            if (rules.nearDoubles && a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
                EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-14 * std::abs(a.toDouble()));
            else
                EXPECT_EQ(a, b) << a.toString().toStdString() << " / " << b.toString().toStdString();
        }
    }
    EXPECT_EQ(odbc.code, direct.code);
    if (rules.compareStates)
        EXPECT_EQ(odbc.state, direct.state);
}

} // namespace ways_test
