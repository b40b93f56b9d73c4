#include "platform/browser/browser_pane.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::browser::BrowserPane;

TEST(BrowserPane, ShowsLocalPagesAndStaysBlankOnWhatItCannotShow)
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("title.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><p>\xe9\x9d\x92\xe7\x9f\xb3\xe9\x95\x87\xe5\x8d\xab\xe7\x94\x9f\xe9\x99\xa2</p></body></html>");
    page.close();

    BrowserPane pane(QStringLiteral("ole_title"));
    EXPECT_TRUE(pane.isBlank());
    struct Case { QString target; bool taken; };
    const Case refused[] = {
        {QString(), false},
        {dir.filePath(QStringLiteral("missing.html")), false},
        {dir.path(), false},                       // a folder is no page
        {QStringLiteral("ftp://example.lan/x"), false},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(pane.navigate(c.target), c.taken) << c.target.toStdString();
        EXPECT_TRUE(pane.isBlank());
    }
    ASSERT_TRUE(pane.navigate(page.fileName()));
    EXPECT_FALSE(pane.isBlank());
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("青石镇卫生院")));
    // A later failure leaves the page shown.
    EXPECT_FALSE(pane.navigate(dir.filePath(QStringLiteral("missing.html"))));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("青石镇卫生院")));
}
