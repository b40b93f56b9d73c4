#include "platform/ui/fonts.h"

#include <QFont>

namespace platform::ui {

QStringList standInFaces(const QString &face)
{
    // AR PL UMing is a Ming (Song) face drawn like 宋体, Latin included; Noto Sans Mono CJK comes
    // with the Noto CJK fonts every installation has. Both draw Latin half an em wide, as 宋体
    // and 黑体 do; the proportional Noto CJK faces draw digits 0.56 em wide and are no stand-ins.
    if (face == QStringLiteral("宋体"))
        return {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans Mono CJK SC")};
    if (face == QStringLiteral("黑体"))
        return {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("AR PL UMing CN")};
    return {};
}

void installFontSubstitutions()
{
    for (const QString face : {QStringLiteral("宋体"), QStringLiteral("黑体")}) {
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, standInFaces(face));
    }
}

} // namespace platform::ui
