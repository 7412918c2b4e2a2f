/*
 * Runs a Python script as a child process and learns its port from the first line the child prints
 * into a pipe. The constructor forks, waits for that line and keeps the pid, which the destructor
 * needs to stop and reap the child. Port_ stays 0 when the pipe or the fork fails, and Url joins
 * it to the scheme fixed at construction.
 */
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {
constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 2000;
constexpr int StopPollMs = 10;
}  // namespace

HttpTestServer::HttpTestServer(const std::string& root, const std::string& tlsPem) : Tls_(!tlsPem.empty()) {
  int out[2];
  if (pipe(out) != 0) return;
  std::string script = std::string(TESSELD_SOURCE_DIR) + "/tests/support/http_server.py";
  // Built before the fork: the child only duplicates descriptors and execs.
  std::vector<const char*> args = {"python3", script.c_str()};
  if (!root.empty()) args.insert(args.end(), {"--root", root.c_str()});
  if (!tlsPem.empty()) args.insert(args.end(), {"--tls", tlsPem.c_str()});
  args.push_back(nullptr);
  Pid_ = fork();
  if (Pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execvp("python3", const_cast<char* const*>(args.data()));
    _exit(127);
  }
  // The parent's copy of the write end has to go, or read would never report end of file when the
  // child dies before printing its port.
  close(out[1]);
  if (Pid_ < 0) {
    close(out[0]);
    return;
  }
  std::string line;
  pollfd readable{out[0], POLLIN, 0};
  // A read may return only part of the line, so chunks are collected until a newline arrives. The
  // timeout covers one wait and starts anew after each chunk.
  while (line.find('\n') == std::string::npos && poll(&readable, 1, StartTimeoutMs) > 0) {
    char chunk[64];
    ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    line.append(chunk, static_cast<size_t>(n));
  }
  close(out[0]);
  // atoi stops at the newline: "43121\n" gives 43121, and an empty line after a timeout or a
  // failed exec gives 0.
  Port_ = static_cast<uint16_t>(atoi(line.c_str()));
}

HttpTestServer::~HttpTestServer() {
  if (Pid_ <= 0) return;
  kill(Pid_, SIGTERM);
  int status = 0;
  // A server that does not stop at once is killed, so no test waits on it.
  for (int waited = 0; waitpid(Pid_, &status, WNOHANG) == 0; waited += StopPollMs) {
    // At 10 ms a step, SIGKILL follows after about 200 polls. The blocking waitpid then reaps the
    // child, so no zombie stays behind.
    if (waited >= StopTimeoutMs) {
      kill(Pid_, SIGKILL);
      waitpid(Pid_, &status, 0);
      break;
    }
    usleep(StopPollMs * 1000);
  }
}

std::string HttpTestServer::Url(const std::string& path) const {
  return (Tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Port_) + path;
}

uint16_t UnusedLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  // sin_port is still 0 here, which lets bind choose a free port; getsockname writes the chosen
  // one back into address.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

void ClearProxyEnvironment() {
  const char* const names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                               "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  for (const char* name : names) unsetenv(name);
}
