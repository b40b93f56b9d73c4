#include "page_script.h"

#include "platform/browser/browser_pane.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace testsupport {

QVariant scriptValue(platform::browser::BrowserPane &pane, const QString &script, int waitMs)
{
    // Shared with the answer: an answer that comes after the wait gave up writes into this, not
    // into a frame long gone.
    const auto value = std::make_shared<std::optional<QVariant>>();
    if (!pane.runScript(script, [value](const QVariant &v) { *value = v; }))
        return {};
    if (!QTest::qWaitFor([&] { return value->has_value(); }, waitMs)) {
        ADD_FAILURE() << "the page took the script and gave no answer within " << waitMs << " ms: "
                      << script.toStdString();
        return {};
    }
    return **value;
}

QString pageText(platform::browser::BrowserPane &pane, int waitMs)
{
    return scriptValue(pane, QStringLiteral("document.body ? document.body.innerText : ''"), waitMs).toString();
}

} // namespace testsupport
