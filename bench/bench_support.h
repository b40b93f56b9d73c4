#pragma once

// What every benchmark prints and how it times: one "name: value" line per figure, and the best
// of several runs, so that a busy machine spoils as few figures as possible.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

inline void figure(const char *name, double value) { std::printf("%s: %.4g\n", name, value); }

// The shortest of `runs` runs of f, in seconds.
inline double best(int runs, const std::function<void()> &f)
{
    double seconds = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        seconds = std::min(seconds, t.nsecsElapsed() / 1e9);
    }
    return seconds;
}

} // namespace bench
