// DesignManager::FindDesignElement in a design collection of 10,000 and of
// 100,000 design notes on the real engine: the time of one search must not
// grow with the collection. Each database is built once, in a data
// directory of its own, and searched for names spread over it. Beside it,
// the update of an open design collection after one of its notes was saved
// again under a new title, in collections of 1,024, 16,384 and 65,536 notes:
// what an import pays after each element, which must not grow either.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "design/DesignManager.h"
#include "engine/Engine.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PosixSystemApi.h"
#include "platform/posix/StandardOutputLines.h"
#include "runtime/ExecEnvironment.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDataDir.h"

namespace {

std::string FormTitle(int64_t i) {
  char title[64];
  std::snprintf(title, sizeof title, "Form %06lld|Alias%06lld", static_cast<long long>(i), static_cast<long long>(i));
  return title;
}

// A target database holding that many forms, its design collection open.
class SearchBed {
 public:
  explicit SearchBed(int64_t notes) {
    static char program[] = "bench";
    static char* arguments[] = {program, nullptr};
    Environment = std::make_unique<ExecEnvironment>(1, arguments, &Settings, Platform{&Notes, &Http, &System, &Lines});
    Manager = std::make_unique<DesignManager>(Environment.get());
    DbHandle db = Environment->RepositoryDatabase;
    Notes.TransactionBegin(db);
    for (int64_t i = 0; i < notes; ++i) {
      NoteHandle note = 0;
      Notes.NoteCreate(db, &note);
      uint16_t noteClass = NoteClass::Form;
      Notes.NoteSetInfo(note, NoteField::Class, &noteClass);
      Notes.ItemSetText(note, "$TITLE", FormTitle(i).c_str(), 0xFFFF);
      Notes.NoteUpdate(note, 1);
      Notes.NoteClose(note);
    }
    Notes.TransactionCommit(db);
    Notes.CollectionOpen(db, db, SpecialNote::DesignCollection, 4, &Collection);
    Notes.CollectionUpdate(Collection);
  }
  ~SearchBed() {
    Notes.CollectionClose(Collection);
    Manager.reset();
    Environment.reset();
  }

  TempDataDir DataDir;
  Engine Notes;
  PosixSystemApi System;
  CurlHttpApi Http{System};
  StandardOutputLines Lines;
  TestRunSettings Settings;
  std::unique_ptr<ExecEnvironment> Environment;
  std::unique_ptr<DesignManager> Manager;
  CollectionHandle Collection = 0;
};

// The bed of the size asked for: built at its first run only, since the
// benchmark runs the function again as it settles its iterations.
SearchBed& BedOfSize(int64_t notes) {
  static std::unique_ptr<SearchBed> bed;
  static int64_t size = 0;
  if (bed == nullptr || size != notes) {
    bed.reset();
    bed = std::make_unique<SearchBed>(notes);
    size = notes;
  }
  return *bed;
}

void FindDesignElementAmongNotes(benchmark::State& state) {
  const int64_t notes = state.range(0);
  SearchBed& bed = BedOfSize(notes);
  if (bed.Environment->RepositoryDatabase == 0 || bed.Collection == 0) {
    state.SkipWithError("the database could not be built");
    return;
  }
  DesignElement element;
  element.Type = ElementType::Form;
  char name[MaxManifestNameLength + 1];
  element.Name = name;
  int64_t next = 0;
  for (auto _ : state) {
    int64_t i = (next * 7919) % notes;  // a stride that visits the whole collection
    ++next;
    std::snprintf(name, sizeof name, "Form %06lld", static_cast<long long>(i));
    NoteId found = 0;
    int ok = bed.Manager->FindDesignElement(bed.Collection, &element, NoteClass::Form,
                                            bed.Environment->RepositoryDatabase, &found);
    if (!ok || found == 0) {
      state.SkipWithError("a form was not found");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(FindDesignElementAmongNotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void UpdateCollectionAfterOneNote(benchmark::State& state) {
  const int64_t notes = state.range(0);
  SearchBed& bed = BedOfSize(notes);
  DbHandle db = bed.Environment->RepositoryDatabase;
  if (db == 0 || bed.Collection == 0) {
    state.SkipWithError("the database could not be built");
    return;
  }
  std::vector<NoteId> ids;
  NoteId id = 0;
  for (int64_t i = 0; i < notes; ++i) {
    if (bed.Notes.DesignFindNote(db, FormTitle(i).substr(0, 11).c_str(), NoteClass::Form, &id) == 0) ids.push_back(id);
  }
  if (ids.size() != size_t(notes)) {
    state.SkipWithError("a form was not found");
    return;
  }
  int64_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int64_t i = (next * 7919) % notes;
    NoteHandle note = 0;
    bed.Notes.NoteOpen(db, ids[size_t(i)], 0, &note);
    std::string title = FormTitle(i) + "|Renamed" + std::to_string(next++);
    bed.Notes.ItemSetText(note, "$TITLE", title.c_str(), 0xFFFF);
    bed.Notes.NoteUpdate(note, 1);
    bed.Notes.NoteClose(note);
    state.ResumeTiming();
    if (bed.Notes.CollectionUpdate(bed.Collection) != 0) {
      state.SkipWithError("the update failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(UpdateCollectionAfterOneNote)->Arg(1024)->Arg(16384)->Arg(65536)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
