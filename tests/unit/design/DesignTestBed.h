// A real engine in a fresh data directory with a target database, a runtime
// environment over the fault-injecting wrapper, and a design manager: what
// the design application tests run against. Log lines are kept from the
// moment the bed is built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultInjectingHttpApi.h"
#include "tests/support/FaultInjectingNotesApi.h"
#include "tests/support/KeptLines.h"
#include "tests/support/TempDataDir.h"

// The fault wrapper that also keeps the flags of every note and collection
// open, and can stand in a result log for the DXL importer's own.
class ObservingNotesApi : public FaultInjectingNotesApi {
 public:
  using FaultInjectingNotesApi::FaultInjectingNotesApi;
  struct Open {
    NoteId Id;
    uint16_t Flags;
  };
  std::vector<Open> NoteOpens;
  std::vector<Open> CollectionOpens;

  // When set, the importer reports a logged error and this text as its log.
  bool StandInLog = false;
  std::string StandInLogText;

  NotesStatus NoteOpen(DbHandle db, NoteId id, uint16_t flags, NoteHandle* out) override;
  bool DXLImporterLoggedError(ImporterHandle importer) override;
  NotesStatus DXLGetImporterProperty(ImporterHandle importer, uint32_t property, MemHandle* out) override;
  NotesStatus CollectionOpen(DbHandle viewDb, DbHandle dataDb, NoteId view, uint16_t flags,
                             CollectionHandle* out) override;
};

// The item type of a collection's collation.
constexpr uint16_t CollationType = 0x0009;

struct NewItem {
  std::string Name;
  uint16_t Type;
  std::vector<unsigned char> Value;  // without the type word
};

struct NewDesignNote {
  uint16_t Class;
  std::string Title;  // the whole "$TITLE", aliases included
  std::vector<NewItem> Items = {};
};

class DesignTestBed {
 public:
  explicit DesignTestBed(int32_t logLevel = LogLevel::Normal);
  ~DesignTestBed();
  DesignTestBed(const DesignTestBed&) = delete;
  DesignTestBed& operator=(const DesignTestBed&) = delete;

  // Lines logged since the bed was built or since the last Mark().
  std::vector<std::string> Lines();
  void Mark();

  // Parses a manifest text into the manager at the Normal level; the
  // parser's lines are not kept.
  int ParseManifest(const std::string& text);
  // names.nsf, its design collection note holding these two items.
  void MakeAddressBook(const std::vector<unsigned char>& formula, const std::vector<unsigned char>& collation);
  // Writes a file into the data directory and returns its file:// URL.
  std::string WriteFile(const std::string& name, const std::string& content);
  // Saves a design note and returns its ID.
  NoteId AddDesignNote(const NewDesignNote& wanted);
  // The note's universal ID as 32 upper-case digits.
  std::string UnidOf(NoteId id);
  // The first entry of the note's "$TITLE", "" when the note cannot be opened.
  std::string TitleOf(NoteId id);
  uint16_t ClassOf(NoteId id);
  // The item's value without its type word; false when the note or item is missing.
  bool ItemValue(NoteId id, const char* name, std::vector<unsigned char>* value, uint16_t* type = nullptr);
  bool NoteExists(NoteId id);
  // Creates another database and makes it the one the helpers work on.
  DbHandle NewDatabase(const std::string& path);
  // The design collection of the database, created if it must be.
  CollectionHandle OpenDesignCollection();
  // The number of documents the collection's statistics give.
  uint32_t CollectionDocuments(CollectionHandle collection);
  // The status line a failed call with this status logs.
  std::string StatusLine(NotesStatus status);
  // Every note of the target database with its class and title.
  struct NoteSummary {
    NoteId Id;
    uint16_t Class;
    std::string Title;
  };
  std::vector<NoteSummary> ListNotes(uint16_t noteClass = NoteClass::All);

  TempDataDir Directory;
  std::string DataDir;
  std::unique_ptr<Engine> RealEngine;
  std::unique_ptr<ObservingNotesApi> Notes;
  PosixSystemApi System;
  CurlHttpApi Curl{System};
  FaultInjectingHttpApi Http{&Curl, &System};
  TestRunSettings Settings;
  KeptLines Written;
  std::unique_ptr<ExecEnvironment> Env;
  DbHandle Db = 0;
  std::unique_ptr<DesignManager> Manager;

 private:
  size_t Mark_ = 0;
};
