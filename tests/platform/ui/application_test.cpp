#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include "ui_test_support.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

QString withoutMnemonic(QString text)
{
    // "是(&Y)" and "&Yes" alike: the marked letter is not part of the word.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return text.remove(mnemonic);
}

// Qt's own texts (standard buttons of message boxes and dialogs) speak Chinese like the rest of
// the program; without the toolkit's translations installed they would read "Yes", "No" ...
TEST(ToolkitTranslations, StandardButtonsSpeakChinese)
{
    std::unique_ptr<QTranslator> translator(installToolkitTranslations());
    ASSERT_NE(translator, nullptr) << "Qt's Chinese translations (qtbase_zh_CN.qm) are not installed";

    auto box = makeMessageBox({QStringLiteral("操作提示"), QStringLiteral("?"), Question, YesNoCancel, 1});
    const std::pair<QMessageBox::StandardButton, QString> boxCases[] = {
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")},
        {QMessageBox::Cancel, QStringLiteral("取消")},
    };
    for (const auto &[button, text] : boxCases) {
        ASSERT_NE(box->button(button), nullptr);
        EXPECT_EQ(withoutMnemonic(box->button(button)->text()), text);
    }
    auto ok = makeMessageBox({QStringLiteral("操作提示"), QStringLiteral("!"), Information, Ok, 1});
    EXPECT_EQ(withoutMnemonic(ok->button(QMessageBox::Ok)->text()), QStringLiteral("确定"));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(withoutMnemonic(buttons.button(QDialogButtonBox::Ok)->text()), QStringLiteral("确定"));
    EXPECT_EQ(withoutMnemonic(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("取消"));

    // Removing the translator gives Qt its own words back: the Chinese came from the translator.
    translator.reset();
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(withoutMnemonic(english.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Cancel"));
}

} // namespace
