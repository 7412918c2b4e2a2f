#include "engine/HandleTable.h"

NotesHandle HandleTable::Add(std::unique_ptr<HandleObject> object) {
  // Handles are not reused while the process lives, so a stale handle never
  // reaches a newer object; skip 0 and any handle still in use on wrap-around.
  while (Next_ == 0 || Objects_.count(Next_) != 0) ++Next_;
  NotesHandle handle = Next_++;
  Objects_.emplace(handle, std::move(object));
  return handle;
}

std::unique_ptr<HandleObject> HandleTable::Remove(NotesHandle handle) {
  auto it = Objects_.find(handle);
  if (it == Objects_.end()) return nullptr;
  std::unique_ptr<HandleObject> object = std::move(it->second);
  Objects_.erase(it);
  return object;
}

size_t HandleTable::MemoryCount() const {
  size_t n = 0;
  for (const auto& entry : Objects_)
    if (entry.second->IsMemory()) ++n;
  return n;
}

void HandleTable::Clear() {
  while (!Objects_.empty()) {
    auto last = std::prev(Objects_.end());
    std::unique_ptr<HandleObject> object = std::move(last->second);
    Objects_.erase(last);
    object.reset();
  }
}
