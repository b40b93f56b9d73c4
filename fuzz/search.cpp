// The receipt search (a serial fragment and a date typed in the search dialog) and the report
// criteria's exact patterns.
#include "fuzz_support.h"

#include "platform/dataview/store.h"
#include "platform/db/like.h"
#include "receipt_admin/receipt_find.h"

#include <QDate>
#include <QDateTime>

using namespace receipt_admin;
using platform::dataview::DataStore;

namespace {

// LIKE with '!' as the escape, as the databases read the report criteria.
bool like(const QString &text, qsizetype t, const QString &pattern, qsizetype p)
{
    // Walks the pattern one element at a time and succeeds only when pattern and text are both
    // used up. For example, "a!%" matches "a%" but not "ab".
    while (p < pattern.size()) {
        QChar c = pattern[p];
        // An escape followed by a character matches exactly that character. An escape in the last
        // position takes the final branch and matches itself.
        if (c == platform::db::kLikeEscape && p + 1 < pattern.size()) {
            if (t >= text.size() || text[t] != pattern[p + 1])
                return false;
            p += 2;
            ++t;
        } else if (c == u'%') {
            // Tries every split point, from matching nothing up to the end of the text, for the
            // rest of the pattern. This backtracking can become slow when a pattern holds many
            // '%'.
            for (qsizetype k = t; k <= text.size(); ++k)
                if (like(text, k, pattern, p + 1))
                    return true;
            return false;
        } else if (c == u'_') {
            if (t >= text.size())
                return false;
            ++p;
            ++t;
        } else {
            if (t >= text.size() || text[t] != c)
                return false;
            ++p;
            ++t;
        }
    }
    return t == text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input in(data, size);
    // Between 0 and 5 rows, and a search day from 1 to 8 January 2026.
    const int rows = in.byte() % 6;
    const QDate day = QDate(2026, 1, 1).addDays(in.byte() % 8);
    DataStore list(QStringLiteral("d_listsj"));
    for (int r = 0; r < rows; ++r) {
        const long row = list.insertRow(0);
        const std::uint8_t d = in.byte();
        list.setItem(row, QStringLiteral("xlh"), QString::fromUtf8(in.piece()));
        // A byte whose remainder by 9 is 8 leaves the date null; for example, 17 % 9 = 8. Any
        // other byte gives 1 January plus 0 to 7 days.
        list.setItem(row, QStringLiteral("rq"), d % 9 == 8 ? QVariant() : QVariant(QDateTime(QDate(2026, 1, 1).addDays(d % 9), QTime(0, 0))));
    }
    const QByteArray typed = in.rest();

    for (const QString &part : fuzz::decodings(typed)) {
        const long found = firstWithSerialPart(list, part);
        // 0 means no row matched; any other result is a row number between 1 and rowCount.
        fuzz::check(found >= 0 && found <= list.rowCount(), "firstWithSerialPart out of range", part);
        for (long r = 1; r <= list.rowCount(); ++r) {
            const bool contains = list.getItemString(r, QStringLiteral("xlh")).contains(part, Qt::CaseInsensitive);
            // No row before the one found, and no row at all when none was found, may contain the
            // part case-insensitively.
            if (r < found || found == 0)
                fuzz::check(!contains, "firstWithSerialPart skipped a match", part);
            if (r == found)
                fuzz::check(contains, "firstWithSerialPart found no match", part);
        }
        const long exact = rowOfSerial(list, part);
        if (exact > 0)
            fuzz::check(list.getItemString(exact, QStringLiteral("xlh")) == part, "rowOfSerial found another serial", part);
        // These calls are only exercised; their results are not checked.
        firstOfDay(list, day);
        findReceipt(list, st_cxtj{day, part.trimmed()});

        // The escaped literal must match the part itself and nothing longer, so its wildcard
        // characters are taken literally.
        const QString pattern = platform::db::likeLiteral(part);
        fuzz::check(like(part, 0, pattern, 0), "an exact pattern does not match its name", pattern);
        fuzz::check(!like(part + u'x', 0, pattern, 0), "an exact pattern matches more than its name", pattern);
    }
    return 0;
}
