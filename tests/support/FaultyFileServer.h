// A file server on a loopback port that breaks the answers it is told to: a status for requests
// whose path contains a fragment (for the next N of them, or for good), a replaced body, or an
// endless body. Everything else is the file under its root (404 when missing). It counts the
// requests per path, so tests can bound what a client asked for.
//
//   testsupport::FaultyFileServer cdn(folder);
//   ASSERT_TRUE(cdn.Start());
//   cdn.Fail("/manifests/", 500, 1);        // the next manifest request answers 500
//   cdn.Answer("versions.json", "{oops");  // every version list request gets this body
//   cdn.Stall("versions.json");            // requests get no answer at all (until the server stops)
#pragma once
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HttpServer.h"

namespace testsupport {

class FaultyFileServer {
 public:
  explicit FaultyFileServer(std::string root);
  ~FaultyFileServer();  // lets stalled requests go, then stops
  bool Start();
  std::string Url(std::string_view path = "/") const { return http_.Url(path); }

  // `times` < 0: for good.
  void Fail(const std::string& fragment, int status, int times = -1);
  void Answer(const std::string& fragment, std::string body, int times = -1);
  // A 200 answer of `bytes` bytes (streamed, so the client may stop reading early).
  void Huge(const std::string& fragment, std::size_t bytes);
  // No answer: the request is held (at most 60 s) until Clear or the server's end.
  void Stall(const std::string& fragment, int times = -1);
  void Clear();

  // Requests whose path contains the fragment, since the start.
  int Requests(const std::string& fragment) const;

 private:
  struct Fault {
    int status = 200;
    std::string body;
    bool replaceBody = false;
    std::size_t hugeBytes = 0;
    bool stall = false;
    int times = -1;
  };
  void Handle(const httplib::Request& req, httplib::Response& res);

  std::string root_;
  HttpServer http_;
  mutable std::mutex m_;
  std::condition_variable released_;
  int generation_ = 0;  // bumped by Clear and the end: stalled requests return
  std::vector<std::pair<std::string, Fault>> faults_;
  std::vector<std::string> paths_;
};

}  // namespace testsupport
