#pragma once
// A chat-presence peer on a local socket, as the chat application would serve it: it greets the
// game, answers its activity updates and keeps every "details" text the game sent, in order.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class PresencePeer {
public:
    explicit PresencePeer(const std::filesystem::path& dir);
    ~PresencePeer();
    PresencePeer(const PresencePeer&) = delete;
    PresencePeer& operator=(const PresencePeer&) = delete;

    std::vector<std::string> details() const;
    // Waits until the latest text is `text`; false when it is not within the limit.
    bool wait_for(const std::string& text, std::chrono::milliseconds limit);

private:
    void serve();
    void converse(int conn);

    std::string path_;
    int listen_fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> details_;
    std::thread thread_;
};

} // namespace e2e
