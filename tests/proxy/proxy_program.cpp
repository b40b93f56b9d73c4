// A loopback TCP proxy for tests and benchmarks that put a network between the program and its
// database server: it can hold every chunk for a while in each direction (a distant server),
// counts the client's turns (how often the client speaks again after the server has answered:
// the waits a real network makes the user sit through), and is cut or stalled from outside by
// signals (SIGKILL resets both links; SIGSTOP leaves them silent with no FIN, SIGCONT resumes).
// A rate (--bytes-per-ms) passes each direction on no faster than a line of that speed would, so
// that a long answer is still on its way, held here, when the link is cut.
//
// A cut at a given point of a conversation is armed from outside: the cut file (--cut-file) holds
// a line "<action> <bytes> <refuse> <pattern>", and SIGUSR1 makes the proxy read it. The next bytes
// a client sends that hold the pattern then cut that link once:
//   before   they are not passed on, and both ends are closed at once;
//   swallow  they are not passed on, and the link stays open, silent both ways (a stalled line);
//   drop     they are passed on, and the server's answer is dropped and both ends closed as it comes;
//   part     the first <bytes> bytes of the answer are passed on, then both ends are closed;
//   hold     the answer is never passed on and the link stays open, silent.
// With <refuse> 1, from the cut on every new connection is closed as soon as it comes, until the
// cut file is read again (a network gone down). Later links, and every other link, pass as before.
//
//   quillon-test-proxy --to 127.0.0.1:PORT [--listen-port P] [--delay-ms N] [--bytes-per-ms R]
//                      [--count-file FILE] [--cut-file FILE]
//
// Prints "port <n>" on a line of its own once it listens on 127.0.0.1. The count file is written
// anew (by rename) after every change, as lines "connections <n>", "turns <n>", "armed <n>" (cuts
// read from the cut file) and "cuts <n>" (cuts made).

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// One direction of a link: what was read from one side and waits to be written to the other.
struct Flow {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool readEnded = false;   // the sending side closed its end
    bool writeShut = false;   // and that was passed on once the queue drained
};

// What a link does with the server's answer after the client's bytes that armed a cut.
enum class Cut { None, Before, Swallow, Drop, Part, Hold };

struct Link {
    Flow up;     // client to server
    Flow down;   // server to client
    bool serverSpoke = true;  // so that a connection's first bytes count as a turn
    bool dead = false;
    Cut cut = Cut::None;      // the cut this link is in, once its pattern came
    size_t answerLeft = 0;    // for Part: how much of the answer still passes
    bool closeWhenSent = false;
};

long g_connections = 0;
long g_turns = 0;
long g_armed = 0;
long g_cuts = 0;
std::string g_countFile;
std::string g_cutFile;

// The armed cut, waiting for its pattern.
struct ArmedCut {
    Cut action = Cut::None;
    size_t bytes = 0;
    bool refuse = false;
    std::string pattern;
};
ArmedCut g_cut;
volatile sig_atomic_t g_rearm = 0;
bool g_refusing = false;    // after a cut that lost the network

void onRearm(int) { g_rearm = 1; }

void writeCounts()
{
    if (g_countFile.empty())
        return;
    const std::string part = g_countFile + ".part";
    FILE *f = std::fopen(part.c_str(), "w");
    if (!f)
        return;
    std::fprintf(f, "connections %ld\nturns %ld\narmed %ld\ncuts %ld\n", g_connections, g_turns, g_armed, g_cuts);
    std::fclose(f);
    std::rename(part.c_str(), g_countFile.c_str());
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(const sockaddr_in &target)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

// Reads what there is; false when the side is closed or broken.
// A chunk is due after the delay, and after the chunk before it has gone through the line at its
// rate (0: no limit).
bool readInto(Flow &flow, std::chrono::milliseconds delay, long bytesPerMs, bool *gotBytes)
{
    char buffer[65536];
    *gotBytes = false;
    for (;;) {
        const ssize_t n = ::read(flow.from, buffer, sizeof buffer);
        if (n > 0) {
            auto due = Clock::now() + delay;
            if (bytesPerMs > 0) {
                if (!flow.queue.empty())
                    due = std::max(due, flow.queue.back().due);
                due += std::chrono::microseconds(n * 1000 / bytesPerMs);
            }
            flow.queue.push_back({due, std::string(buffer, size_t(n))});
            *gotBytes = true;
            continue;
        }
        if (n == 0) {
            flow.readEnded = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Writes what is due; false when the other side is broken.
bool writeDue(Flow &flow)
{
    const auto now = Clock::now();
    while (!flow.queue.empty() && flow.queue.front().due <= now) {
        Chunk &c = flow.queue.front();
        const ssize_t n = ::send(flow.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c.sent += size_t(n);
        if (c.sent < c.bytes.size())
            return true;
        flow.queue.pop_front();
    }
    if (flow.queue.empty() && flow.readEnded && !flow.writeShut) {
        ::shutdown(flow.to, SHUT_WR);
        flow.writeShut = true;
    }
    return true;
}

// Reads the cut file: "<action> <bytes> <pattern>", the pattern to the end of the line.
void readCut()
{
    g_cut = {};
    g_refusing = false;
    FILE *f = g_cutFile.empty() ? nullptr : std::fopen(g_cutFile.c_str(), "r");
    if (!f)
        return;
    char action[16] = {};
    unsigned long bytes = 0;
    int refuse = 0;
    char pattern[256] = {};
    if (std::fscanf(f, "%15s %lu %d %255[^\n]", action, &bytes, &refuse, pattern) == 4) {
        const std::string a = action;
        g_cut.action = a == "before" ? Cut::Before : a == "swallow" ? Cut::Swallow : a == "drop" ? Cut::Drop
            : a == "part" ? Cut::Part : a == "hold" ? Cut::Hold : Cut::None;
        g_cut.bytes = bytes;
        g_cut.refuse = refuse != 0;
        g_cut.pattern = pattern;
    }
    std::fclose(f);
    ++g_armed;
    writeCounts();
}

// The client's chunks read just now (from `first` on): when one holds the armed pattern, the link
// takes the cut.
void takeCut(Link &l, size_t first)
{
    if (g_cut.action == Cut::None || l.cut != Cut::None)
        return;
    for (size_t i = first; i < l.up.queue.size(); ++i) {
        if (l.up.queue[i].bytes.find(g_cut.pattern) == std::string::npos)
            continue;
        l.cut = g_cut.action;
        l.answerLeft = g_cut.bytes;
        g_refusing = g_cut.refuse;
        g_cut = {};
        ++g_cuts;
        writeCounts();
        if (l.cut == Cut::Before || l.cut == Cut::Swallow)
            l.up.queue.erase(l.up.queue.begin() + long(i), l.up.queue.end());
        l.dead = l.cut == Cut::Before;
        return;
    }
}

// The server's chunks read just now (from `first` on), on a link in a cut.
void cutAnswer(Link &l, size_t first)
{
    auto &q = l.down.queue;
    switch (l.cut) {
    case Cut::None:
    case Cut::Before:
    case Cut::Swallow:
    case Cut::Hold:
        return;
    case Cut::Drop:
        q.erase(q.begin() + long(first), q.end());
        l.dead = true;
        return;
    case Cut::Part:
        for (size_t i = first; i < q.size(); ++i) {
            const size_t keep = std::min(l.answerLeft, q[i].bytes.size());
            q[i].bytes.resize(keep);
            l.answerLeft -= keep;
        }
        while (!q.empty() && q.back().bytes.empty())
            q.pop_back();
        l.closeWhenSent = true;
        return;
    }
}

bool parseTarget(const char *text, sockaddr_in *target)
{
    const char *colon = std::strrchr(text, ':');
    if (!colon)
        return false;
    const std::string host(text, colon);
    *target = {};
    target->sin_family = AF_INET;
    target->sin_port = htons(uint16_t(std::atoi(colon + 1)));
    return ::inet_pton(AF_INET, host.c_str(), &target->sin_addr) == 1 && target->sin_port != 0;
}

int usage()
{
    std::fprintf(stderr, "usage: quillon-test-proxy --to HOST:PORT [--listen-port P] [--delay-ms N] [--bytes-per-ms R] "
                         "[--count-file FILE] [--cut-file FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    sockaddr_in target{};
    bool haveTarget = false;
    int listenPort = 0;
    std::chrono::milliseconds delay{0};
    long bytesPerMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char *value = argv[++i];
        if (arg == "--to")
            haveTarget = parseTarget(value, &target);
        else if (arg == "--listen-port")
            listenPort = std::atoi(value);
        else if (arg == "--delay-ms")
            delay = std::chrono::milliseconds(std::atol(value));
        else if (arg == "--bytes-per-ms")
            bytesPerMs = std::atol(value);
        else if (arg == "--count-file")
            g_countFile = value;
        else if (arg == "--cut-file")
            g_cutFile = value;
        else
            return usage();
    }
    if (!haveTarget)
        return usage();

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_port = htons(uint16_t(listenPort));
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof here;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&here), sizeof here) != 0 || ::listen(listener, 64) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&here), &length) != 0) {
        std::perror("quillon-test-proxy: listen");
        return 1;
    }
    setNonBlocking(listener);
    // SIGUSR1 reads the cut file; without SA_RESTART it ends the wait in poll().
    struct sigaction rearm = {};
    rearm.sa_handler = onRearm;
    ::sigaction(SIGUSR1, &rearm, nullptr);
    writeCounts();
    std::printf("port %d\n", ntohs(here.sin_port));
    std::fflush(stdout);

    std::list<Link> links;
    for (;;) {
        if (g_rearm) {
            g_rearm = 0;
            readCut();
        }
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<Flow *> flows;  // the flow whose reading side each further entry is
        auto soonest = Clock::time_point::max();
        for (Link &l : links) {
            for (Flow *f : {&l.up, &l.down}) {
                short events = f->readEnded ? 0 : POLLIN;
                if (!f->queue.empty()) {
                    if (f->queue.front().due <= Clock::now())
                        fds.push_back({f->to, POLLOUT, 0}), flows.push_back(nullptr);
                    else
                        soonest = std::min(soonest, f->queue.front().due);
                }
                // A held answer stays where the server put it; a swallowed line reads nothing more.
                if ((f == &l.down && l.cut == Cut::Hold) || (f == &l.up && l.cut == Cut::Swallow))
                    continue;
                fds.push_back({f->from, events, 0});
                flows.push_back(f);
            }
        }
        int timeout = -1;
        if (soonest != Clock::time_point::max()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
            timeout = int(std::max<long long>(0, wait + 1));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return 1;

        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int client = ::accept(listener, nullptr, nullptr);
                if (client < 0)
                    break;
                if (g_refusing) {
                    ::close(client);
                    continue;
                }
                setNonBlocking(client);
                const int server = connectTo(target);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                Link &l = links.emplace_back();
                l.up.from = l.down.to = client;
                l.up.to = l.down.from = server;
                ++g_connections;
                writeCounts();
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            Flow *f = flows[i - 1];
            if (!f || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (Link &l : links) {
                if (f != &l.up && f != &l.down)
                    continue;
                bool got = false;
                const size_t first = f->queue.size();
                if (!readInto(*f, delay, bytesPerMs, &got))
                    l.dead = true;
                if (got && f == &l.up)
                    takeCut(l, first);
                else if (got && f == &l.down)
                    cutAnswer(l, first);
                if (got && f == &l.up && l.serverSpoke) {
                    l.serverSpoke = false;
                    ++g_turns;
                    writeCounts();
                } else if (got && f == &l.down) {
                    l.serverSpoke = true;
                }
            }
        }
        for (auto it = links.begin(); it != links.end();) {
            Link &l = *it;
            if (!l.dead && (!writeDue(l.up) || !writeDue(l.down)))
                l.dead = true;
            const bool done = (l.up.writeShut && l.down.writeShut) || (l.closeWhenSent && l.down.queue.empty());
            if (l.dead || done) {
                ::close(l.up.from);
                ::close(l.up.to);
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }
}
