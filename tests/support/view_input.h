#pragma once

// Input into a data view as a person gives it, beyond what typing can deliver.

#include "platform/dataview/view.h"

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

// Pastes text into a column of the view's current row, as Ctrl+V would (control characters and
// all, which typing cannot deliver), and leaves the field.
inline void paste(platform::dataview::DataView *dw, const QString &column, const QString &text)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *edit = qobject_cast<QLineEdit *>(dw->editor());
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->selectAll();
    edit->insert(text);
    dw->acceptText();
}
