#pragma once

#include <QString>
#include <QStringList>

namespace platform::ui {

// Window and view definitions name the Song and Hei faces by their Chinese names ("宋体",
// "黑体"). Their texts and boxes were sized for those faces, whose Latin letters and digits are
// half an em wide; a face with wider Latin glyphs cuts serial numbers, amounts and percentages at
// their boxes' edges. This maps each name to the installed faces of that kind with half-width
// Latin glyphs, best first: Qt takes the first one installed. Call once after the application
// object exists.
void installFontSubstitutions();

// The faces that stand in for `face` ("宋体" or "黑体"), best first; empty for any other name.
QStringList standInFaces(const QString &face);

} // namespace platform::ui
