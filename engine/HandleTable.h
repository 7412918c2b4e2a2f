// The engine's table of 32-bit handles. Every kind of open object (database,
// note, memory block, ACL, collection, importer...) derives from HandleObject,
// so a family adds its own kinds without touching this file. 0 is no handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/NotesTypes.h"

class HandleObject {
 public:
  virtual ~HandleObject() = default;
  // True for the kinds that the platform treats as memory (freed with
  // MemFree, counted by OpenBlockCount): blocks, ACLs, ID tables, formulas.
  virtual bool IsMemory() const { return false; }
};

// A plain memory block: MemAlloc's kind, and the base of any kind whose bytes
// MemLock reaches (a summary buffer, a compiled formula, a text reply).
class MemBlock : public HandleObject {
 public:
  MemBlock() = default;
  explicit MemBlock(std::vector<unsigned char> bytes) : Bytes(std::move(bytes)) {}
  bool IsMemory() const override { return true; }
  // Never null, even for an empty block, so that a lock of size 0 succeeds.
  unsigned char* Data() { return Bytes.empty() ? &Empty_ : Bytes.data(); }
  std::vector<unsigned char> Bytes;
  uint16_t Type = 0;

 private:
  unsigned char Empty_ = 0;
};

class HandleTable {
 public:
  // Takes ownership; returns the new handle (never 0).
  NotesHandle Add(std::unique_ptr<HandleObject> object);
  // The object of a handle if it is of kind T, else nullptr.
  template <class T>
  T* Get(NotesHandle handle) const {
    auto it = Objects_.find(handle);
    return it == Objects_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }
  // Removes a handle and gives its object back (nullptr if unknown).
  std::unique_ptr<HandleObject> Remove(NotesHandle handle);
  size_t Count() const { return Objects_.size(); }
  size_t MemoryCount() const;
  // Destroys every object, newest first, so notes go before their databases.
  void Clear();

 private:
  std::map<NotesHandle, std::unique_ptr<HandleObject>> Objects_;
  NotesHandle Next_ = 1;
};
