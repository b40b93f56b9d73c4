#pragma once

#include <QString>

namespace platform::ui {

// Every stored and printed text goes through GBK, which writes a character it cannot hold as
// "?". Such a character is refused where it is entered, before it reaches a store or a printer.
//
// When text holds one, shows the refusal naming the field by its caption and the first such
// character, and answers true; a secret's refusal names no character, so that no part of it
// appears on the screen. Answers false, and shows nothing, for text GBK holds.
bool refuseNonGbkEntry(const QString &caption, const QString &text, bool secret = false);

} // namespace platform::ui
