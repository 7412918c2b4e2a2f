// A listening socket on 127.0.0.1 whose queue is full, so that a further
// connection is never answered: the stand-in for a server that does not
// respond, for as long as the object lives.
#pragma once

#include <cstdint>

class FullListener {
 public:
  FullListener();
  ~FullListener();
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // 0 when the socket could not be made.
  uint16_t Port() const { return Port_; }

 private:
  int Listener_ = -1;
  int Fillers_[3] = {-1, -1, -1};
  uint16_t Port_ = 0;
};
