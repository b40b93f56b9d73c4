/*
 * Checks that installFontSubstitutions makes a request for either face in faces resolve to the
 * first installed family that standInFaces lists for it, and that a name with no entry gets an
 * empty list. It also checks that every installed family listed for either face draws each sampled
 * Latin character at exactly half the pixel size and the ideograph at the full pixel size, at 12,
 * 13 and 16 px.
 */
#include "platform/ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

const QString faces[] = {QStringLiteral("宋体"), QStringLiteral("黑体")};

} // namespace

TEST(Fonts, TheWindowsFaceNamesResolveToTheirFirstInstalledStandIn)
{
    installFontSubstitutions();
    for (const QString &face : faces) {
        SCOPED_TRACE(face.toStdString());
        QString first;
        // The list is in order of preference, so only the first installed entry is kept and later
        // installed entries must not replace it.
        for (const QString &standIn : standInFaces(face))
            if (first.isEmpty() && QFontDatabase::hasFamily(standIn))
                first = standIn;
        ASSERT_FALSE(first.isEmpty()) << "no stand-in installed";
        // The face a window gets when it asks for the old name.
        EXPECT_EQ(QFontInfo(QFont(face, 12)).family(), first);
    }
    EXPECT_TRUE(standInFaces(QStringLiteral("MS Sans Serif")).isEmpty());
}

TEST(Fonts, EveryInstalledStandInDrawsLatinHalfAnEmAndIdeographsAWholeEm)
{
    for (const QString &face : faces)
        for (const QString &standIn : standInFaces(face)) {
            // Families missing on this machine are skipped rather than failed.
            if (!QFontDatabase::hasFamily(standIn))
                continue;
            for (int px : {12, 13, 16}) {
                SCOPED_TRACE(QStringLiteral("%1 for %2 at %3 px").arg(standIn, face).arg(px).toStdString());
                QFont f(standIn);
                f.setPixelSize(px);
                const QFontMetricsF m(f);
                for (const QString &latin : {QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("A"),
                                             QStringLiteral("W"), QStringLiteral("%"), QStringLiteral("."),
                                             QStringLiteral(" ")})
                    EXPECT_DOUBLE_EQ(m.horizontalAdvance(latin), px / 2.0) << latin.toStdString();
                EXPECT_DOUBLE_EQ(m.horizontalAdvance(QStringLiteral("医")), px);
            }
        }
}
