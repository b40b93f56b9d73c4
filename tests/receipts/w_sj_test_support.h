#pragma once

#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "receipts/receipt_save.h"
#include "receipts/today.h"
#include "receipts/w_sj.h"
#include "tests/support/database.h"
#include "tests/support/view_input.h"
#include "utility/globals.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace w_sj_testing {

// The day the tests write receipts on, and its serial date.
inline QDate testDay() { return QDate(2026, 3, 5); }
inline const QString kDay = QStringLiteral("260305");

// A demo database of one engine, sqlca connected to it as the program runs, a cashier logged in
// and the clock fixed on testDay().
class ReceiptWindowTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testing_support::TestDatabase>(GetParam(), dataSource);
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
        resetGlobals();
        b_ifdl = true;
        s_auserid = QStringLiteral("001");
        s_ausername = QStringLiteral("收费员甲");
        s_adwmc = QStringLiteral("示范卫生院");
        s_ayylx = QStringLiteral("一级医院");
        i_axsw = 2;
        ai_mrlx = 0;
        ad_date = testDay();
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
        m_today.emplace(testDay());
        // Print goes to a file unless a test names a printer: the window prints on every Print.
        m_oldSettings = qgetenv("QUILLON_SETTINGS");
        m_hadSettings = qEnvironmentVariableIsSet("QUILLON_SETTINGS");
        qputenv("QUILLON_SETTINGS", printDir.filePath(QStringLiteral("quillon.ini")).toLocal8Bit());
        usePrinter("[Printer]\nFile=" + printDir.filePath(QStringLiteral("receipt.prn")).toUtf8() + "\n");
    }
    void TearDown() override
    {
        if (m_hadSettings)
            qputenv("QUILLON_SETTINGS", m_oldSettings);
        else
            qunsetenv("QUILLON_SETTINGS");
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_today.reset();
        sqlca.rollback();
        sqlca.disconnect();
    }

public:
    // Opens the sheet and lets its posted opening run.
    w_sj *open()
    {
        auto *w = new w_sj;
        windows << w;
        w->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return w;
    }

    // Opens the sheet, active, with a patient every check accepts: 张三, a social-security
    // number and a doctor.
    w_sj *openForPatient()
    {
        w_sj *w = open();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        auto &form = w->dw_1->store();
        form.setItem(1, QStringLiteral("xm"), QStringLiteral("张三"));
        form.setItem(1, QStringLiteral("shbzh"), QStringLiteral("S123"));
        form.setItem(1, QStringLiteral("ys"), QStringLiteral("王建国"));
        return w;
    }

    QList<QVariantList> stored(const QString &sql, const QVariantList &params = {})
    {
        return db->rows(sql, params);
    }
    long count(const QString &table, const QString &where = QStringLiteral("1 = 1"), const QVariantList &params = {})
    {
        return db->count(table, where, params);
    }
    // A change made by another workstation; the window's connection first ends its reading.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        sqlca.rollback();
        ASSERT_EQ(db->tr().execute(sql, params), 0) << sql.toStdString() << ": " << db->tr().SQLErrText.toStdString();
        ASSERT_EQ(db->tr().commit(), 0);
    }
    // The installation settings the window prints by (section [Printer]).
    void usePrinter(const QByteArray &settings)
    {
        QFile f(printDir.filePath(QStringLiteral("quillon.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(settings);
    }

    bool sqlite() const { return db->engine().contains(QLatin1String("sqlite"), Qt::CaseInsensitive); }

    // A receipt stored by another workstation, which tells the others as the receipt window does.
    void storeReceipt(const QString &xlh, const QDate &rq, const QString &zf = QStringLiteral("否"))
    {
        sqlca.rollback();
        auto &other = db->tr();
        ASSERT_EQ(other.execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, ?, ?)"),
                                {xlh, QDateTime(rq, QTime(0, 0)), zf, QStringLiteral("他人")}),
                  0)
            << other.SQLErrText.toStdString();
        receipts::announceStoredReceipt(other, xlh, rq);
        ASSERT_EQ(other.commit(), 0);
        // The word is on its way from the moment the commit returns; a statement of the window's
        // connection afterwards is answered after it, as the user's next action is.
        if (sqlca.isConnected()) {
            QVariantList ignored;
            sqlca.selectInto(QStringLiteral("select 1"), {}, ignored);
        }
    }

    void refuse(const QString &table, const QString &what)
    {
        ASSERT_TRUE(db->refuse(table, what)) << db->tr().SQLErrText.toStdString();
    }
    void allow(const QString &table, const QString &what)
    {
        ASSERT_TRUE(db->allow(table, what)) << db->tr().SQLErrText.toStdString();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto &b : responder.boxes())
            out << b.text;
        return out;
    }

    // Where the database is made (see TestDatabase), when a test sets it before SetUp.
    QString dataSource;
    std::unique_ptr<testing_support::TestDatabase> db;
    platform::ui::ScriptedResponder responder;
    QTemporaryDir printDir;
    QByteArray m_oldSettings;
    std::optional<receipts::FixedToday> m_today;
    bool m_hadSettings = false;
    QList<QPointer<QWidget>> windows;
};

// The message an amount field gives when it is left after refusing a key: the figure typed is
// not taken at another magnitude.
inline QString refusedAmount(const QString &caption, int integers, int decimals)
{
    const QString rule = decimals == 0
        ? QStringLiteral("只能输入不带符号、不超过%1位的整数").arg(integers)
        : QStringLiteral("只能输入不带符号、整数不超过%1位、小数不超过%2位的数值").arg(integers).arg(decimals);
    return QStringLiteral("“%1”%2，您输入的内容中有未被接受的字符，请重新输入！").arg(caption, rule);
}

// Lets the events that an edit posted run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Types text into a column of the view's current row as a person would and leaves the field.
inline void type(platform::dataview::DataView *dw, const QString &column, const QString &text)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *edit = qobject_cast<QLineEdit *>(dw->editor());
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
    dw->acceptText();
    settle();
}

// The entries a drop-down column offers in the current row.
inline QStringList offered(platform::dataview::DataView *dw, const QString &column)
{
    QStringList out;
    if (dw->setColumn(column) != 1)
        return out;
    if (auto *combo = qobject_cast<QComboBox *>(dw->editor()))
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    return out;
}

// Chooses an entry of a drop-down column in the current row and leaves the field.
inline void choose(platform::dataview::DataView *dw, const QString &column, const QString &shown)
{
    chooseInField(dw, column, shown);
    if (::testing::Test::HasFatalFailure())
        return;
    dw->acceptText();
    settle();
}

// Puts a charge item and, unless empty, an amount into a slot of the item grid (1 ... 12).
inline void fillSlot(w_sj *w, int slot, const QString &item, const QString &amount = QString())
{
    ASSERT_EQ(w->dw_2->setRow(slot), 1);
    if (!item.isEmpty())
        choose(w->dw_2, QStringLiteral("sfxm2"), item);
    if (!amount.isNull())
        type(w->dw_2, QStringLiteral("je"), amount);
}

inline std::optional<double> formNumber(w_sj *w, const char *column)
{
    const QVariant v = w->dw_1->store().getItem(1, QString::fromLatin1(column));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

inline QString boxes(w_sj *w)
{
    QString out;
    for (int i = 1; i <= 8; ++i)
        out += w->formText(QStringLiteral("t_je%1").arg(i));
    return out;
}

} // namespace w_sj_testing
