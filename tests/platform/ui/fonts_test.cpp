#include "platform/ui/fonts.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(Fonts, TheOldFaceNamesResolveToTheNotoCjkFaces)
{
    installFontSubstitutions();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC")},
    };
    for (const auto &[old, noto] : cases) {
        SCOPED_TRACE(old.toStdString());
        EXPECT_EQ(QFont::substitute(old).toLower(), noto.toLower()); // Qt keeps substitutes lower-cased
        // The face a window gets when it asks for the old name.
        EXPECT_EQ(QFontInfo(QFont(old, 12)).family(), noto);
    }
}
