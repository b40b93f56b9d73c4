#pragma once

#include <QString>
#include <QVariant>

namespace platform::browser {
class BrowserPane;
}

namespace testsupport {

// The value a script gives on the pane's page, waited for up to waitMs. A pane that has no page
// to run it on answers at once with an invalid value (a test may ask while a page loads); a page
// that took the script and never answered fails the test and says so, besides the invalid value.
QVariant scriptValue(platform::browser::BrowserPane &pane, const QString &script, int waitMs = 30000);

// The text of the page's body, as the reader sees it; empty when there is none.
QString pageText(platform::browser::BrowserPane &pane, int waitMs = 30000);

} // namespace testsupport
