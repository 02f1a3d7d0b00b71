// A bare HTTP/1.1 collection server on a loopback port: it keeps each request's path, headers and
// body exactly as they came over the wire (no decoding of any kind, so the test can hand the body
// to an independent gzip) and answers with the status it is told.
#pragma once
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servicestest {

// One request as it was received. The head stops before the blank line, so it does not end in a
// line break, and Header has to cope with a last line that has no terminator.
struct RawRequest {
  std::string path;
  std::string head;  // the request line and headers
  std::string body;
  std::string Header(const std::string& name) const {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the match to the start of a header line, so neither the request
    // line nor the middle of another name can match. Lowering keeps the length, so a position in
    // the lowered copy is valid in head.
    std::string key = "\r\n" + name + ":";
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto at = lower.find(key);
    if (at == std::string::npos) return "";
    auto start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

class RawCollector {
 public:
  RawCollector() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname then tells which, for Url to
    // use.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started in the constructor body, when the mutex and the list declared after the thread
    // already exist.
    thread_ = std::thread([this] { Serve(); });
  }
  // The accept loop wakes at least every 20 ms while idle and then sees the flag. The socket is
  // closed only after the join, so the thread never polls a closed descriptor.
  ~RawCollector() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<RawRequest> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  std::atomic<int> status{200};

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      RawRequest r;
      if (Read(c, r)) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          // Stored before the answer is written, so a client that has its answer can rely on
          // finding its request in Requests().
          requests_.push_back(r);
        }
        int s = status.load();
        std::string text = s == 200 ? "ok" : "busy";
        std::string answer = "HTTP/1.1 " + std::to_string(s) + (s == 200 ? " OK" : " Server Error") +
                             "\r\nContent-Length: " + std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        (void)!::write(c, answer.data(), answer.size());
      }
      ::close(c);
    }
  }
  // Reads one request, bounded by 5 s of no data.
  static bool Read(int c, RawRequest& r) {
    std::string data;
    std::size_t headEnd = std::string::npos, need = 0;
    char buf[65536];
    while (true) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
      // The search covers all data so far, so a terminator split over two reads is still found.
      // Once found, the head is not parsed again.
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        r.head = data.substr(0, headEnd);
        std::string len = r.Header("Content-Length");
        need = len.empty() ? 0 : std::stoul(len);
        auto sp = r.head.find(' ');
        // The path is what stands between the first two spaces: "POST /c/glean? HTTP/1.1" gives
        // "/c/glean?".
        r.path = r.head.substr(sp + 1, r.head.find(' ', sp + 1) - sp - 1);
      }
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + need) {
        r.body = data.substr(headEnd + 4, need);
        return true;
      }
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<RawRequest> requests_;
};

}  // namespace servicestest
