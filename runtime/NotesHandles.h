// Owners of the handles the program opens: databases, notes, collections.
// An owner closes its handle when it goes out of scope, so that each path
// out of a function after the open closes it once, the later opens first,
// as the paths written by hand did. The status of that close is not looked
// at; a path that needs it calls Close.
#pragma once

#include "platform/NotesApi.h"

template <NotesStatus (NotesApi::*CloseHandle)(NotesHandle)>
class NotesHandleOwner {
 public:
  // Owns handle (0: none), which notes opened.
  NotesHandleOwner(NotesApi& notes, NotesHandle handle) : Notes_(&notes), Handle_(handle) {}
  ~NotesHandleOwner() { Close(); }
  NotesHandleOwner(const NotesHandleOwner&) = delete;
  NotesHandleOwner& operator=(const NotesHandleOwner&) = delete;

  NotesHandle Get() const { return Handle_; }
  // Closes the handle now: the status of the close, 0 when there is none.
  NotesStatus Close() {
    NotesHandle handle = Handle_;
    Handle_ = 0;
    return handle != 0 ? (Notes_->*CloseHandle)(handle) : 0;
  }

 private:
  NotesApi* Notes_;
  NotesHandle Handle_;
};

using DatabaseOwner = NotesHandleOwner<&NotesApi::DbClose>;
using NoteOwner = NotesHandleOwner<&NotesApi::NoteClose>;
using CollectionOwner = NotesHandleOwner<&NotesApi::CollectionClose>;
