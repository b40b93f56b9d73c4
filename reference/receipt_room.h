#pragma once

#include <QString>
#include <QStringList>

// The names typed here print on the pre-printed receipt, whose boxes hold only so many
// characters. When a name just entered would not print whole in one of the boxes it goes to
// (the print form's objects; the tightest counts), the administrator is told so at once, with
// how many characters the receipt holds. The name is kept as typed: the receipt prints what fits
// and marks the rest with "…".
void tellIfCutOnReceipt(const QString &caption, const QString &text, const QStringList &objects);

// The print form's boxes of the items of a fee category ("医药费", "诊查费", "治疗费", "其他"):
// each category has its own column of slots. Any other value: every slot, as the item could go
// to any of them.
QStringList itemBoxesOfCategory(const QString &category);
