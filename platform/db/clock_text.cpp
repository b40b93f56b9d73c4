#include "platform/db/clock_text.h"

namespace platform::db::clock_text {

int timeOfDay(const char *p, qsizetype n, TimeText text)
{
    const bool stored = text == TimeText::Stored;
    if (n < (stored ? 5 : 8) || p[2] != ':')
        return -1;
    const int h = digits(p, 2), m = digits(p + 3, 2);
    int s = 0, ms = 0;
    if (n > 5) {
        if (n < 8 || p[5] != ':' || (s = digits(p + 6, 2)) < 0)
            return -1;
        if (n > 8 && (stored || p[8] == '.')) {
            if (p[8] != '.' || (stored && n == 9))
                return -1;
            int scale = 100;
            for (qsizetype i = 9; i < n; ++i) {
                if (p[i] < '0' || p[i] > '9') {
                    if (stored)
                        return -1;
                    break;
                }
                if (scale > 0) {
                    ms += (p[i] - '0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    if (h < 0 || m < 0 || h > 23 || (stored && (m > 59 || s > 59)))
        return -1;
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

bool moment(int y, int mo, int d, const char *time, qsizetype length, TimeText text, QDate *date, int *ms)
{
    if (y < 0 || mo < 0 || d < 0)
        return false;
    const QDate day(y, mo, d);
    if (!day.isValid())
        return false;
    int t = 0;
    if (time && (t = timeOfDay(time, length, text)) < 0)
        return false;
    *date = day;
    *ms = t;
    return true;
}

} // namespace platform::db::clock_text
