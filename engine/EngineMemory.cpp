/*
 * Memory blocks handed out by handle. A block lives in the handle table from MemAlloc to MemFree,
 * and MemLock only looks up its address: no lock count is kept, so MemUnlock has nothing to do.
 */
#include <cstring>

#include "engine/Engine.h"
#include "engine/EngineErrors.h"
#include "engine/EngineState.h"

namespace {
// Larger requests are refused rather than left to fail inside the allocator.
constexpr uint32_t MaxBlockSize = 0x40000000;
}

NotesStatus Engine::MemAlloc(uint16_t type, uint32_t size, MemHandle* out) {
  if (out == nullptr) return EngineErr::InvalidArgument;
  if (size > MaxBlockSize) return EngineErr::NoMemory;
  auto block = std::make_unique<MemBlock>(std::vector<unsigned char>(size, 0));
  block->Type = type;
  *out = State_->Handles.Add(std::move(block));
  return 0;
}

NotesStatus Engine::MemRealloc(MemHandle handle, uint32_t size) {
  MemBlock* block = State_->Handles.Get<MemBlock>(handle);
  if (block == nullptr) return EngineErr::InvalidHandle;
  if (size > MaxBlockSize) return EngineErr::NoMemory;
  // Bytes up to the smaller size are kept and added ones are zero. Growing may move the block, so
  // a pointer from an earlier MemLock must be fetched again.
  block->Bytes.resize(size, 0);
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
