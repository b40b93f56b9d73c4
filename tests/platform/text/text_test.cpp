#include "platform/text/gbk.h"
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <ostream>
#include <thread>
#include <vector>

using namespace platform::text;

// Failures then show the text, not its UTF-16 units.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.toHex(' ').toStdString();
}

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }
QByteArray b(const char *bytes) { return QByteArray(bytes); }

const QString kEmoji = u("\xF0\x9F\x98\x80"); // U+1F600, outside GBK
const QString kLoneHigh = QString(QChar(0xD83D));
const QString kLoneLow = QString(QChar(0xDE00));

} // namespace

TEST(GbkText, LengthCountsChineseTwoBytesAsciiOneAndUnencodableOne)
{
    struct Case { QString text; int bytes; };
    const Case cases[] = {
        {QString(), 0},
        {u("No. 123"), 7},
        {u("收费"), 4},
        {u("门诊收费 No.1 合计"), 8 + 6 + 4},
        {u("（全角）"), 8},                      // full-width punctuation is double-byte
        {u("€"), 1},                             // code page 936 has the euro at 0x80
        {kEmoji, 1},                             // becomes "?"
        {u("a") + kEmoji + u("收"), 1 + 1 + 2}, // the pair is one character, not two
        {kLoneHigh + u("x") + kLoneLow, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(gbkLength(c.text), c.bytes) << c.text.toStdString();
        // What is counted is what gets written.
        EXPECT_EQ(toGbk(c.text).size(), c.bytes) << c.text.toStdString();
    }
}

TEST(GbkText, LeftBytesNeverSplitsACharacter)
{
    struct Case { QString text; int maxBytes; QString prefix; };
    const Case cases[] = {
        {u("收费单据"), 3, u("收")},         // the second character would need 1 more byte
        {u("收费单据"), 4, u("收费")},
        {u("a收费"), 2, u("a")},
        {u("a收费"), 3, u("a收")},
        {u("ab"), 1, u("a")},
        {u("收费"), 1, QString()},
        {u("收费"), 0, QString()},
        {u("收费"), -5, QString()},
        {u("收费"), 100, u("收费")},
        {u("a") + kEmoji + u("b"), 1, u("a")},        // never half a surrogate pair
        {u("a") + kEmoji + u("b"), 2, u("a") + kEmoji},
        {u("a收b"), 2, u("a")},                       // stops at the first misfit, b would fit
    };
    for (const Case &c : cases)
        EXPECT_EQ(leftBytes(c.text, c.maxBytes), c.prefix)
                << c.text.toStdString() << " max " << c.maxBytes;
}

TEST(GbkText, EncodesTheCodePageBytesAndDecodesThemBack)
{
    struct Case { QString text; QByteArray gbk; };
    const Case cases[] = {
        {u("收费"), b("\xCA\xD5\xB7\xD1")},
        {u("门诊 No.1\r\n"), b("\xC3\xC5\xD5\xEF No.1\r\n")},
        {u("药品"), b("\xD2\xA9\xC6\xB7")},
        {u("￥12.50"), b("\xA3\xA4" "12.50")},
        {u("€"), b("\x80")},
        {QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toGbk(c.text), c.gbk) << c.text.toStdString();
        EXPECT_EQ(fromGbk(c.gbk), c.text) << c.text.toStdString();
    }
}

TEST(GbkText, UnencodableCharactersBecomeOneQuestionMark)
{
    struct Case { QString text; QByteArray gbk; };
    const Case cases[] = {
        {u("a") + kEmoji + u("b"), b("a?b")},
        {kLoneLow + u("x"), b("?x")},
        {u("x") + kLoneHigh, b("x?")}, // a pair cut off at the end of the text
        {u("收") + kEmoji + kEmoji + u("费"), b("\xCA\xD5??\xB7\xD1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toGbk(c.text), c.gbk) << c.text.toStdString();
}

TEST(GbkText, TheFirstCharacterGbkCannotHoldIsFoundWhole)
{
    struct Case { QString text; QString first; };
    const Case cases[] = {
        {u("张三"), QString()},
        {u("€（全角）"), QString()},
        {QString(), QString()},
        {kEmoji + u("한국ع"), kEmoji},                 // the pair, never half of it
        {u("张三") + u("한") + kEmoji, u("한")},
        {u("a") + kLoneLow + kEmoji, kLoneLow},
        {u("x") + kLoneHigh, kLoneHigh},               // a pair cut off at the end of the text
    };
    for (const Case &c : cases) {
        EXPECT_EQ(firstNonGbkCharacter(c.text), c.first) << c.text.toStdString();
        EXPECT_EQ(firstNonGbkCharacter(c.text).isNull(), isGbkEncodable(c.text)) << c.text.toStdString();
    }
}

TEST(GbkText, InvalidBytesDecodeToReplacementCharacters)
{
    const QString bad(QChar::ReplacementCharacter);
    struct Case { QByteArray gbk; QString text; };
    const Case cases[] = {
        {b("\xFF"), bad},
        {b("a\xCA"), u("a") + bad},                          // lead byte at the very end
        {b("\xCA\xD5\xFF\xB7\xD1"), u("收") + bad + u("费")},
        {b("\xAA\xA1x"), bad + u("x")},                      // unassigned pair: one character
        {b("\xA1\x40"), bad + u("@")},                       // an ASCII trail is kept
        {b("\x81=1"), bad + u("=1")},
        {QByteArray("\x00\xCA\xD5", 3), QString(QChar(0)) + u("收")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromGbk(c.gbk), c.text) << c.gbk.toHex().toStdString();
}

// Every thread needs its own conversion state; a shared one garbles text under load.
TEST(GbkText, ConversionsGiveTheSameResultsOnSeveralThreads)
{
    const QString text = u("门诊收费 No.1 合计 ") + kEmoji + u(" 药品");
    const QByteArray gbk = toGbk(text);
    const QString decoded = u("门诊收费 No.1 合计 ? 药品");
    std::array<int, 4> failures{};
    std::vector<std::thread> threads;
    for (int &failed : failures) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (toGbk(text) != gbk || fromGbk(gbk) != decoded
                    || gbkLength(text) != gbk.size() || leftBytes(text, 9) != u("门诊收费 "))
                    ++failed;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, (std::array<int, 4>{}));
}

TEST(Utf8Text, OnlyStrictUtf8IsValid)
{
    struct Case { QByteArray bytes; bool valid; };
    const Case cases[] = {
        {QByteArray(), true},
        {b("[Option]\r\nbs=1"), true},
        {u("收费").toUtf8(), true},
        {b("\xEF\xBB\xBF") + u("收费").toUtf8(), true},
        {b("\xF0\x9F\x98\x80"), true},
        {b("\xCA\xD5\xB7\xD1"), false},   // "收费" in GBK
        {b("\xE6\x94"), false},           // cut-off character
        {b("\xC0\xAF"), false},           // overlong "/"
        {b("\xED\xA0\x80"), false},       // encoded surrogate
        {b("\xF4\x90\x80\x80"), false},   // past U+10FFFF
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
}
