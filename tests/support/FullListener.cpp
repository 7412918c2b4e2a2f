/*
 * Binds a loopback socket to a port the kernel picks, listens with a backlog of 0 and starts three
 * connections of its own that are never accepted, so they hold the queue until the destructor
 * closes them.
 */
#include "tests/support/FullListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

FullListener::FullListener() {
  Listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(Listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(Listener_, 0) != 0 ||
      getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  Port_ = ntohs(address.sin_port);
  for (int& filler : Fillers_) {
    // Non-blocking, as connect would otherwise wait here for a handshake the full queue leaves
    // unanswered.
    filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

FullListener::~FullListener() {
  for (int filler : Fillers_) close(filler);
  close(Listener_);
}
