#pragma once

#include "dataedit/w_dataeditsimp.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"
#include "tests/support/view_input.h"
#include "utility/globals.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace dataedit_testing {

// A demo database of one engine with the global sqlca connected to it, as the program runs.
class DataEditTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testing_support::TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
        resetGlobals();
        gl_color = 0xE6F5F7;
        gl_dwtitlecolor = 0xF1F6F7;
        gl_dweditcolor = 0xFFFFFF;
        gl_choosecolor = 0xEEFDFF;
        sqlca.DBParm = QStringLiteral("ConnectString='%1'").arg(db->connectString());
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText.toStdString();
    }
    void TearDown() override
    {
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sqlca.rollback();
        sqlca.disconnect();
    }

    // Shows a window, which runs its open event; the fixture deletes what is left of it.
    template <class W>
    W *show(W *w)
    {
        windows << w;
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // Rows of a select through the database's own connection, as stored.
    QList<QVariantList> stored(const QString &sql, const QVariantList &params = {})
    {
        return db->rows(sql, params);
    }
    long count(const QString &table, const QString &where = QStringLiteral("1 = 1"), const QVariantList &params = {})
    {
        return db->count(table, where, params);
    }
    // A change made by another workstation. The window's connection first ends its reading
    // transaction, which on SQLite would keep a writer waiting.
    void exec(const QString &sql)
    {
        sqlca.rollback();
        ASSERT_EQ(db->tr().execute(sql), 0) << sql.toStdString() << ": " << db->tr().SQLErrText.toStdString();
        ASSERT_EQ(db->tr().commit(), 0);
    }
    bool sqlite() const { return db->engine().contains(QLatin1String("sqlite"), Qt::CaseInsensitive); }
    // The texts of the message boxes shown since the first'th, in order.
    QStringList textsFrom(qsizetype first) const
    {
        QStringList out;
        for (qsizetype i = first; i < responder.boxes().size(); ++i)
            out << responder.boxes()[i].text;
        return out;
    }
    // The delivered administrator (999, gly 是) logged in, as the settings windows need to write.
    static void logInAdministrator()
    {
        b_ifdl = true;
        s_auserid = QStringLiteral("999");
        s_ausername = QStringLiteral("管理员");
    }

    // A trigger that makes the database refuse one kind of statement on a table.
    void refuse(const QString &table, const QString &what)
    {
        ASSERT_TRUE(db->refuse(table, what)) << db->tr().SQLErrText.toStdString();
    }
    void allow(const QString &table, const QString &what)
    {
        ASSERT_TRUE(db->allow(table, what)) << db->tr().SQLErrText.toStdString();
    }

    std::unique_ptr<testing_support::TestDatabase> db;
    platform::ui::ScriptedResponder responder;
    QList<QPointer<QWidget>> windows;
};

// Types text into a column of the view's current row, as a person would, replacing what the
// field holds.
inline void type(platform::dataview::DataView *dw, const QString &column, const QString &text)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *edit = qobject_cast<QLineEdit *>(dw->editor());
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else {
        // One key event carrying the whole text, as an input method delivers Chinese.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
}

// The row of a view whose column holds the value, 0 when none.
inline long rowOf(platform::dataview::DataView *dw, const QString &column, const QVariant &value)
{
    for (long r = 1; r <= dw->store().rowCount(); ++r)
        if (dw->store().getItem(r, column) == value)
            return r;
    return 0;
}

inline void click(uo_pcibuttonmin *button) { button->trigger(QStringLiteral("ue_clicked")); }

// Selects the list row whose column holds the value and opens it for modification.
inline void modify(w_dataeditsimp *w, const QString &column, const QVariant &value)
{
    ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, column, value)), 1);
    click(w->uo_3);
    ASSERT_TRUE(w->ib_ifedit);
}

} // namespace dataedit_testing
