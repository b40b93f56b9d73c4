#pragma once

namespace platform::ui {

// Window and view definitions name the Song and Hei faces by their Chinese names; this maps
// those names to the Noto CJK faces installed here, so that text set in "宋体" or "黑体" comes
// out in a real Song or Hei face. Call once after the application object exists.
void installFontSubstitutions();

} // namespace platform::ui
