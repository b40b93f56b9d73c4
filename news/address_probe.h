#pragma once

#include <QString>

#include <functional>

namespace news {

// Whether an address can be reached now, answered later on the user-interface thread: the
// rotation and the page loader go on with their work (and the window with its own) while a
// server is slow to answer or never does.
using ReachAnswer = std::function<void(bool reachable)>;
using ReachCheck = std::function<void(const QString &address, ReachAnswer answer)>;

// How long a connection attempt may take before the address counts as unreachable.
constexpr int defaultProbeMilliseconds = 5000;

// A forced connection to the server the address names (http, https or ftp, its own port or the
// scheme's), as the check has always been made, given up after timeoutMs. Never blocks: the
// answer comes from the event loop, also for text that names no server (false then).
void probeAddress(const QString &address, ReachAnswer answer,
                  int timeoutMs = defaultProbeMilliseconds);
ReachCheck connectionProbe(int timeoutMs = defaultProbeMilliseconds);

} // namespace news
