#pragma once

#include "platform/dataview/painter_layout.h"
#include "receipt_admin/w_cxtj2.h"
#include "receipt_admin/w_sjgl.h"
#include "tests/receipts/w_sj_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace browser_testing {

using namespace w_sj_testing;

// The receipt database of ReceiptWindowTest, with receipts and item lines stored directly and
// the browser opened on them.
class BrowserTest : public ReceiptWindowTest {
protected:
    // The browser is the administrator's: the delivered administrator is logged in.
    void SetUp() override
    {
        ReceiptWindowTest::SetUp();
        s_auserid = QStringLiteral("999");
        s_ausername = QStringLiteral("管理员");
    }

public:
    w_sjgl *openBrowser()
    {
        auto *w = new w_sjgl;
        windows << w;
        w->show();
        settle();
        return w;
    }

    // A receipt with its item lines (name, amount); its shares make up the total of the lines.
    void storeWithItems(const QString &xlh, const QDate &rq, const QList<std::pair<QString, double>> &items,
                        const QString &zf = QStringLiteral("否"))
    {
        storeReceipt(xlh, rq, zf);
        double total = 0;
        for (const auto &[name, je] : items) {
            exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {xlh, name, je});
            total += je;
        }
        exec(QStringLiteral("update sfsj set ybje = ?, grje = ? where xlh = ?"), {0.0, total, xlh});
    }

    // Presses a button as the user does, the question it asks (if any) answered Yes when `asks`,
    // and waits for the next press; the texts of the boxes it showed.
    QStringList press(QPushButton *button, bool asks = false)
    {
        const qsizetype before = responder.boxes().size();
        if (asks)
            responder.answer(1);
        button->click();
        settle();
        QStringList shown;
        for (qsizetype i = before; i < responder.boxes().size(); ++i)
            shown << responder.boxes()[i].text;
        return shown;
    }

    // Answers the next search dialog with these two texts, confirmed by "确定".
    void searchWith(const QString &date, const QString &serial)
    {
        responder.respond([date, serial](QDialog &d) {
            auto &dialog = static_cast<w_cxtj2 &>(d);
            dialog.em_1->setText(date);
            dialog.sle_1->setText(serial);
            dialog.cb_1->click();
            return QVariant();
        });
    }
};

inline QString shownSerial(w_sjgl *w) { return w->dw_1->store().getItemString(1, QStringLiteral("xlh")); }

// The grid's twelve slots as "name amount" (empty for a blank slot).
inline QStringList slotTexts(w_sjgl *w)
{
    QStringList out;
    const auto &grid = w->dw_2->store();
    for (long r = 1; r <= grid.rowCount(); ++r) {
        const QVariant je = grid.getItem(r, QStringLiteral("je"));
        const QString name = grid.getItemString(r, QStringLiteral("sfxm2"));
        out << (name.isEmpty() ? QString() : name + QLatin1Char(' ') + QString::number(je.toDouble(), 'f', 2));
    }
    return out;
}

// Whether the receipt form shows its void stamp.
inline bool stampShown(w_sjgl *w)
{
    const auto &store = w->dw_1->store();
    for (const auto &o : store.definition().objects)
        if (o.name == QLatin1String("p_4"))
            return platform::dataview::rowVisible(store, o, 1);
    return false;
}

// After a void the database refused: the form holds the flag as the click changed it, still
// unsaved, with the stamp to match, and the caption offers what it offered before the click.
inline void expectChangedFlagKept(w_sjgl *w, const QString &flag)
{
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("zf")), flag);
    EXPECT_EQ(w->dw_1->store().modifiedCount(), 1);
    EXPECT_EQ(stampShown(w), flag == QStringLiteral("是"));
    EXPECT_EQ(w->cb_2->text(), flag == QStringLiteral("是") ? QStringLiteral("作废") : QStringLiteral("取消作废"));
}

inline QString boxesOf(w_sjgl *w)
{
    QString out;
    for (int i = 1; i <= 8; ++i)
        out += w->formText(QStringLiteral("t_je%1").arg(i));
    return out;
}

} // namespace browser_testing
