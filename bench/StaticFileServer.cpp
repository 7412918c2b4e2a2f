// A plain static file server for the benchmarks: GET of a file under the
// root, bound to 127.0.0.1 on a free port, a thread per connection,
// keep-alive, bodies sent with sendfile. It prints its port on the first
// line of standard output and serves until it is terminated. Kept small and
// fast so that the server is never what a benchmark measures.
//
// DELAY_MS makes it wait that long before each answer, as a distant server
// would; LOG names a file that gets a line "start end" (microseconds of the
// monotonic clock) for every request, from its arrival to its answer sent.
//
//   bench_static_server ROOT [DELAY_MS [LOG]]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

int DelayMs = 0;
FILE* Log = nullptr;
std::mutex LogMutex;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

bool SendStatus(int fd, int code, const char* reason) {
  char head[160];
  int length = snprintf(head, sizeof head, "HTTP/1.1 %d %s\r\nContent-Length: 0\r\n\r\n", code, reason);
  return SendAll(fd, head, static_cast<size_t>(length));
}

// Sends the file of a request path; false when the connection is to close.
bool ServeFile(int fd, const std::string& root, const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return SendStatus(fd, 404, "Not Found");
  std::string file = root + path.substr(0, path.find('?'));
  int in = open(file.c_str(), O_RDONLY);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    return SendStatus(fd, 404, "Not Found");
  }
  char head[160];
  int length = snprintf(head, sizeof head,
                        "HTTP/1.1 200 OK\r\nContent-Length: %lld\r\nContent-Type: application/xml\r\n\r\n",
                        static_cast<long long>(st.st_size));
  bool ok = SendAll(fd, head, static_cast<size_t>(length));
  off_t offset = 0;
  while (ok && offset < st.st_size) {
    ssize_t sent = sendfile(fd, in, &offset, static_cast<size_t>(st.st_size - offset));
    if (sent <= 0) ok = false;
  }
  close(in);
  return ok;
}

// Answers the requests of one connection until the client closes it.
void ServeConnection(int fd, std::string root) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::string pending;
  char buffer[8192];
  for (;;) {
    size_t end = pending.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (pending.size() > 65536) break;
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      pending.append(buffer, static_cast<size_t>(got));
      continue;
    }
    std::string request = pending.substr(0, end);
    pending.erase(0, end + 4);
    size_t first = request.find(' ');
    size_t second = first == std::string::npos ? first : request.find(' ', first + 1);
    if (second == std::string::npos || request.compare(0, first, "GET") != 0) {
      SendStatus(fd, 400, "Bad Request");
      break;
    }
    int64_t arrived = NowUs();
    if (DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    bool served = ServeFile(fd, root, request.substr(first + 1, second - first - 1));
    if (Log != nullptr) {
      std::lock_guard<std::mutex> lock(LogMutex);
      fprintf(Log, "%lld %lld\n", static_cast<long long>(arrived), static_cast<long long>(NowUs()));
      fflush(Log);
    }
    if (!served) break;
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    fprintf(stderr, "usage: bench_static_server ROOT [DELAY_MS [LOG]]\n");
    return 2;
  }
  if (argc >= 3) DelayMs = atoi(argv[2]);
  if (argc == 4 && (Log = fopen(argv[3], "w")) == nullptr) {
    perror("bench_static_server");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 128) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    perror("bench_static_server");
    return 1;
  }
  printf("%u\n", ntohs(address.sin_port));
  fflush(stdout);
  std::string root = argv[1];
  for (;;) {
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::thread(ServeConnection, fd, root).detach();
  }
}
