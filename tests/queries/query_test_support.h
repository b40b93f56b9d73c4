#pragma once

#include "queries/w_cxtj.h"
#include "tests/receipts/w_sj_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace query_testing {

using namespace w_sj_testing;

// The demo database with a cashier logged in and the clock on testDay(); the criteria dialog is
// run through the scripted responder.
class QueryTest : public ReceiptWindowTest {
public:
    // Opens the criteria dialog, lets `act` work on it as the user would, and returns what the
    // opener got: an st_reportfilter, or nothing when the dialog did not close with one.
    std::optional<queries::st_reportfilter> runDialog(const std::function<void(w_cxtj &)> &act)
    {
        responder.respond([act](QDialog &d) {
            act(static_cast<w_cxtj &>(d));
            return QVariant();
        });
        const QVariant v = platform::ui::openResponse<w_cxtj>();
        if (v.metaType() != QMetaType::fromType<queries::st_reportfilter>())
            return std::nullopt;
        return v.value<queries::st_reportfilter>();
    }

    // sfxm.choose as committed, by item name ("<null>" for no value).
    QMap<QString, QString> storedTicks()
    {
        QMap<QString, QString> out;
        for (const QVariantList &r : stored(QStringLiteral("select sfxm2, choose from sfxm")))
            out[r[0].toString()] = r[1].isNull() ? QStringLiteral("<null>") : QString::number(r[1].toDouble());
        return out;
    }
};

inline void confirm(w_cxtj &d)
{
    d.cb_1->click();
    settle();
}

} // namespace query_testing
