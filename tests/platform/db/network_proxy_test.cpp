// The loopback proxy that the network tests put between the program and its server: what it
// counts is what those tests judge the program by, so it is checked here against a server whose
// every exchange is known.
#include "tests/proxy/test_proxy.h"
#include "tests/support/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A server that answers every read with "<" + what it read + ">", one connection at a time.
class AnsweringServer {
public:
    AnsweringServer()
    {
        m_listener = testsupport::listenOnLoopback(8, &m_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_listener, nullptr, nullptr);
                if (c < 0 || m_done)
                    return;
                char buffer[4096];
                ssize_t r;
                while ((r = ::read(c, buffer, sizeof buffer)) > 0) {
                    const std::string answer = "<" + std::string(buffer, size_t(r)) + ">";
                    if (::write(c, answer.data(), answer.size()) < 0)
                        break;
                }
                ::close(c);
            }
        });
    }
    ~AnsweringServer()
    {
        m_done = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // As libpq does: parts written one after another leave at once, not behind an answer.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

// Reads until `count` bytes of answered text came (the answers' brackets not counted), the link
// ended or a second went by without a byte; returns that text.
std::string readAnswers(int fd, size_t count)
{
    std::string text;
    char buffer[4096];
    while (text.size() < count) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r <= 0)
            break;
        for (ssize_t i = 0; i < r; ++i)
            if (buffer[i] != '<' && buffer[i] != '>')
                text += buffer[i];
    }
    return text;
}

TEST(NetworkProxy, CountsATurnEachTimeTheClientSpeaksAfterAnAnswer)
{
    // Each step is what the client sends before it waits for the server's answer.
    const struct {
        const char *name;
        std::vector<std::vector<std::string>> steps;
        long turns;
    } cases[] = {
        {"one message", {{"a"}}, 1},
        {"three answered one by one", {{"a"}, {"b"}, {"c"}}, 3},
        {"three sent before one wait", {{"a", "b", "c"}}, 1},
        {"two waits of two", {{"a", "b"}, {"c", "d"}}, 2},
    };
    AnsweringServer server;
    for (int delay : {20, 0}) {
        testsupport::TestProxy proxy(server.port(), delay);
        ASSERT_EQ(proxy.error(), QString());
        for (const auto &c : cases) {
            // Without a delay the server may answer the first of several parts before the next
            // is written, which is then a turn of its own: only single parts are judged there.
            bool several = false;
            for (const auto &step : c.steps)
                several = several || step.size() > 1;
            if (delay == 0 && several)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", delay " + std::to_string(delay));
            proxy.resetCounts();
            const int fd = connectTo(proxy.port());
            ASSERT_GE(fd, 0);
            for (const auto &step : c.steps) {
                std::string sent;
                for (const std::string &part : step) {
                    ASSERT_EQ(::write(fd, part.data(), part.size()), ssize_t(part.size()));
                    sent += part;
                }
                // The answers may come as one or several; all of them arrive, in order.
                EXPECT_EQ(readAnswers(fd, sent.size()), sent);
            }
            ::close(fd);
            EXPECT_EQ(proxy.turns(), c.turns);
            EXPECT_EQ(proxy.connections(), 1);
        }
    }
}

TEST(NetworkProxy, AStoppedProxyIsSilentUntilResumedAndAKilledOneEndsTheLink)
{
    AnsweringServer server;
    testsupport::TestProxy proxy(server.port());
    ASSERT_EQ(proxy.error(), QString());
    const int fd = connectTo(proxy.port());
    ASSERT_GE(fd, 0);

    proxy.stop();
    ASSERT_EQ(::write(fd, "x", 1), 1);
    char byte;
    EXPECT_LT(::read(fd, &byte, 1), 0) << "a stopped proxy passed an answer on";
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    proxy.resume();
    EXPECT_EQ(readAnswers(fd, 1), "x");

    proxy.kill();
    [[maybe_unused]] const ssize_t written = ::write(fd, "y", 1);
    EXPECT_LE(::read(fd, &byte, 1), 0) << "the link outlived its proxy";
    ::close(fd);
}

TEST(NetworkProxy, ALongAnswerOnASlowLineIsStillOnItsWayWhenTheLinkIsCut)
{
    AnsweringServer server;
    testsupport::TestProxy proxy(server.port(), 0, 1000);
    ASSERT_EQ(proxy.error(), QString());
    const int fd = connectTo(proxy.port());
    ASSERT_GE(fd, 0);
    // 400 KB at 1000 bytes a millisecond take some 0.8 s back, after as long on the way there.
    const std::string question(400 * 1024, 'q');
    ASSERT_EQ(::write(fd, question.data(), question.size()), ssize_t(question.size()));
    const std::string first = readAnswers(fd, 1);
    ASSERT_FALSE(first.empty()) << "no answer began";
    proxy.kill();
    const std::string rest = readAnswers(fd, question.size());
    EXPECT_LT(first.size() + rest.size(), question.size()) << "the whole answer came past a cut line";
    ::close(fd);
}

} // namespace
