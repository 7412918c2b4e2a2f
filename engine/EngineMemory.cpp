#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"

namespace {
// Larger requests are refused rather than left to fail inside the allocator.
constexpr uint32_t MaxBlockSize = 0x40000000;

// Blocks this large have their pages made present in one call before they
// are zeroed: touching them page by page costs a fault each (a manifest of
// 6.5 MiB is 1,600 of them).
constexpr uint32_t PopulatedBlockSize = 1u << 20;

// A hint: where the kernel does not take it, the first touch of each page
// still makes it present.
void PopulatePages(unsigned char* bytes, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(bytes) & ~(page - 1));
  const size_t length = ((reinterpret_cast<uintptr_t>(bytes) + size + page - 1) & ~(page - 1)) -
                        reinterpret_cast<uintptr_t>(start);
  madvise(start, length, MADV_POPULATE_WRITE);
}

// Resizes bytes to size, new bytes zero. A large block that must move is
// moved into storage populated first, growing as the vector itself would.
void ResizeZeroed(std::vector<unsigned char>& bytes, uint32_t size) {
  if (size >= PopulatedBlockSize && size > bytes.capacity()) {
    std::vector<unsigned char> moved;
    moved.reserve(std::max<size_t>(size, 2 * bytes.size()));
    PopulatePages(moved.data(), size);
    moved.assign(bytes.begin(), bytes.end());
    bytes.swap(moved);
  }
  bytes.resize(size, 0);
}
}

NotesStatus Engine::MemAlloc(uint16_t type, uint32_t size, MemHandle* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  if (size > MaxBlockSize) return EngineErr::NoMemory;
  auto block = std::make_unique<MemBlock>();
  ResizeZeroed(block->Bytes, size);
  block->Type = type;
  *out = State_->Handles.Add(std::move(block));
  return 0;
}

NotesStatus Engine::MemRealloc(MemHandle handle, uint32_t size) {
  MemBlock* block = State_->Handles.Get<MemBlock>(handle);
  if (block == nullptr) return EngineErr::InvalidHandle;
  if (size > MaxBlockSize) return EngineErr::NoMemory;
  ResizeZeroed(block->Bytes, size);
  return 0;
}

void* Engine::MemLock(MemHandle handle) {
  MemBlock* block = State_->Handles.Get<MemBlock>(handle);
  return block == nullptr ? nullptr : block->Data();
}

void Engine::MemUnlock(MemHandle) {}

uint32_t Engine::MemSize(MemHandle handle) {
  MemBlock* block = State_->Handles.Get<MemBlock>(handle);
  return block == nullptr ? 0 : static_cast<uint32_t>(block->Bytes.size());
}

NotesStatus Engine::MemFree(MemHandle handle) {
  // Looked up by the base type: IsMemory decides, not the exact class.
  HandleObject* object = State_->Handles.Get<HandleObject>(handle);
  if (object == nullptr || !object->IsMemory()) return EngineErr::InvalidHandle;
  State_->Handles.Remove(handle);
  return 0;
}
