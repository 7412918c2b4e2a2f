// Reads a fuzz input from its front: the bytes that steer a target (sizes,
// choices) first, whatever is left as the payload. Past the end every value
// reads as 0, so that every input is usable.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : Data_(data), Size_(size) {}

  uint8_t TakeByte() { return Offset_ < Size_ ? Data_[Offset_++] : 0; }
  uint32_t TakeWord() {
    uint32_t value = TakeByte();
    value |= static_cast<uint32_t>(TakeByte()) << 8;
    value |= static_cast<uint32_t>(TakeByte()) << 16;
    return value | static_cast<uint32_t>(TakeByte()) << 24;
  }
  const uint8_t* Rest() const { return Data_ + Offset_; }
  size_t RestSize() const { return Size_ - Offset_; }

 private:
  const uint8_t* Data_;
  size_t Size_;
  size_t Offset_ = 0;
};

// The piece sizes a target hands data over in: a small generator seeded by
// the input, so that the sizes vary without taking bytes from the payload.
class PieceSizes {
 public:
  // largest: the upper bound of a piece (at least 1).
  PieceSizes(uint32_t seed, uint32_t largest) : State_(seed | 1), Largest_(largest == 0 ? 1 : largest) {}
  uint32_t Next() {
    State_ ^= State_ << 13;
    State_ ^= State_ >> 17;
    State_ ^= State_ << 5;
    return 1 + State_ % Largest_;
  }

 private:
  uint32_t State_;
  uint32_t Largest_;
};
