// The Notes library that NotesApi::LibraryLoad gives: LibraryHandle points to
// one, and SystemApi::FindFunction asks it for a function by name. Each
// function is C-callable in the shape the program expects and calls this
// library's implementation, so a library reaches the implementation that
// loaded it, whichever other ones the process has.
#pragma once

#include <array>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/NotesTypes.h"

// The functions of the library, once: X(name, parameters, arguments).
#define NOTES_LIBRARY_FUNCTIONS(X)                                                          \
  /* Points a special-note slot (8: default view) at an existing note. */                  \
  X(NSFDbSetSpecialNoteID, (DbHandle db, uint16_t slot, NoteId id), (db, slot, id))         \
  /* A summary buffer (memory block) of the database file's "$TITLE" and "$LASTFIXUP". */  \
  X(NSFDbFileSummary, (DbHandle db, uint32_t flags, MemHandle* summary), (db, flags, summary))

// The functions as the program calls them.
using SetSpecialNoteIdFunction = NotesStatus (*)(DbHandle db, uint16_t slot, NoteId id);
using FileSummaryFunction = NotesStatus (*)(DbHandle db, uint32_t flags, MemHandle* summary);

class NotesLibrary {
 public:
  NotesLibrary();
  virtual ~NotesLibrary();
  NotesLibrary(const NotesLibrary&) = delete;
  NotesLibrary& operator=(const NotesLibrary&) = delete;

#define NOTES_LIBRARY_DECLARE(name, params, args) virtual NotesStatus name params = 0;
  NOTES_LIBRARY_FUNCTIONS(NOTES_LIBRARY_DECLARE)
#undef NOTES_LIBRARY_DECLARE

  // The C-callable function of that name bound to this library; nullptr for
  // a name it has not, or when more libraries are loaded at once than there
  // are bindings (Bindings).
  void* Function(const char* name) const;

  // How many libraries can be loaded at once.
  static constexpr size_t Bindings = 16;

 private:
  // A C function pointer carries no object, so each binding has functions of
  // its own that reach the library in its entry of this table.
  static inline std::array<NotesLibrary*, Bindings> Bound_{};
  static inline std::mutex BindingLock_;

#define NOTES_LIBRARY_THUNK(name, params, args) \
  template <size_t B>                           \
  static NotesStatus name##Bound params {       \
    return Bound_[B]->name args;                \
  }
  NOTES_LIBRARY_FUNCTIONS(NOTES_LIBRARY_THUNK)
#undef NOTES_LIBRARY_THUNK

  template <size_t... B>
  static void* FunctionOf(const char* name, size_t binding, std::index_sequence<B...>) {
#define NOTES_LIBRARY_FIND(fn, params, args)                                                   \
  if (std::strcmp(name, #fn) == 0) {                                                           \
    static constexpr std::array<decltype(&fn##Bound<0>), Bindings> functions{&fn##Bound<B>...}; \
    return reinterpret_cast<void*>(functions[binding]);                                        \
  }
    NOTES_LIBRARY_FUNCTIONS(NOTES_LIBRARY_FIND)
#undef NOTES_LIBRARY_FIND
    return nullptr;
  }

  size_t Binding_ = Bindings;  // Bindings: none
};

inline NotesLibrary::NotesLibrary() {
  std::lock_guard<std::mutex> lock(BindingLock_);
  for (size_t b = 0; b < Bindings; ++b) {
    if (Bound_[b] == nullptr) {
      Bound_[b] = this;
      Binding_ = b;
      return;
    }
  }
}

inline NotesLibrary::~NotesLibrary() {
  std::lock_guard<std::mutex> lock(BindingLock_);
  if (Binding_ < Bindings) Bound_[Binding_] = nullptr;
}

inline void* NotesLibrary::Function(const char* name) const {
  if (name == nullptr || Binding_ >= Bindings) return nullptr;
  return FunctionOf(name, Binding_, std::make_index_sequence<Bindings>{});
}
