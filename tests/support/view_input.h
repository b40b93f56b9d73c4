#pragma once

// Input into a data view as a person gives it, beyond what typing can deliver.

#include "platform/dataview/view.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

// Pastes text into a column of the view's current row, as Ctrl+V would (control characters,
// characters no keyboard gives and all), and stays in the field.
inline void pasteInField(platform::dataview::DataView *dw, const QString &column, const QString &text)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *edit = qobject_cast<QLineEdit *>(dw->editor());
    ASSERT_NE(edit, nullptr) << column.toStdString();
    edit->selectAll();
    edit->insert(text);
}

// Pastes text as pasteInField does and leaves the field.
inline void paste(platform::dataview::DataView *dw, const QString &column, const QString &text)
{
    pasteInField(dw, column, text);
    dw->acceptText();
}

// Chooses the entry shown as `shown` in a drop-down list column of the view's current row, and
// stays in the field.
inline void chooseInField(platform::dataview::DataView *dw, const QString &column, const QString &shown)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    auto *combo = qobject_cast<QComboBox *>(dw->editor());
    ASSERT_NE(combo, nullptr) << column.toStdString();
    const int i = combo->findText(shown);
    ASSERT_GE(i, 0) << shown.toStdString();
    combo->setCurrentIndex(i);
}

// Clicks the middle of an object in the view's current row, as a person leaves one field for
// another with the mouse.
inline void clickOn(platform::dataview::DataView *dw, const QString &object)
{
    const QRect box = dw->objectRect(object, dw->getRow());
    ASSERT_FALSE(box.isEmpty()) << object.toStdString();
    QTest::mouseClick(dw->viewport(), Qt::LeftButton, {}, box.center());
}

// What the mouse resting on an object of a row brings up as its tooltip; empty when none shows.
// A tip left from before is let go first, so that an empty answer means this rest showed none.
inline QString toolTipAt(platform::dataview::DataView *dw, const QString &object, long row)
{
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) << "an earlier tip stays up";
    const QRect box = dw->objectRect(object, row);
    EXPECT_FALSE(box.isEmpty()) << object.toStdString();
    QHelpEvent rest(QEvent::ToolTip, box.center(), dw->viewport()->mapToGlobal(box.center()));
    QApplication::sendEvent(dw->viewport(), &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
