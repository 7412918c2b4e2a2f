/*
 * Checks databases as files and as handles: creating, opening and closing them, surviving a kill,
 * refusing paths that leave the data directory, and what a fresh database holds. The later tests
 * cover the info buffer, network paths and the library lookup. Calls go through the engine of the
 * test bed, whose data directory the tests also touch directly to plant files and links. Handles
 * must be closed before the final check that nothing is open, and an engine restart comes between
 * writing and reading where the file itself is to be proved.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/EngineErrors.h"
#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

class DatabaseTest : public EngineTestBed {};

TEST_F(DatabaseTest, CreateOpenCloseAndCreateAgainMeetsFileExists) {
  DbHandle db = CreateAndOpen("apps/new.nsf");
  ASSERT_NE(db, 0u);
  EXPECT_TRUE(std::filesystem::exists(DataDir + "/apps/new.nsf"));
  char path[256];
  ASSERT_EQ(Notes->DbPath(db, path, sizeof path), 0);
  EXPECT_STREQ(path, "apps/new.nsf");
  EXPECT_EQ(Notes->DbClose(db), 0);
  // The database is closed by now, so it is the file on disk that stops the second creation. The
  // closed handle must also stay invalid and not be accepted twice.
  EXPECT_EQ(StatusCode(Notes->DbCreate("apps/new.nsf", 0xFF01, false, 0x0804, 0, 0)), Err::FileExists);
  EXPECT_EQ(StatusCode(Notes->DbClose(db)), EngineErr::InvalidHandle);
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, AProcessKilledWhileCreatingLeavesADatabaseOrNone) {
  // A child creates databases one after another until it is killed; each
  // kill lands at another moment of a creation, counted from the end of
  // the child's first one, which it reports.
  for (int round = 0; round < 8; ++round) {
    std::string dir = "kill" + std::to_string(round);
    KilledChild child = KillChildWhenReady(
        [&](Engine& engine, const std::function<void(char)>& ready) {
          for (int i = 0;; ++i) {
            std::string name = dir + "/db" + std::to_string(i) + ".nsf";
            // A failed creation ends the child by itself, which the checks on Signal and Killed
            // below report. _exit leaves without running exit handlers or static destructors in
            // the child.
            if (engine.DbCreate(name.c_str(), 0xFF01, false, 0x0804, 0, 0) != 0) _exit(3);
            if (i == 0) ready('1');
          }
        },
        1000 + round * 1700);
    // The last argument above moves the kill from 1000 in round 0 to 12900 in round 7. The signal
    // comes after db0 is complete, so at least one database must be found below.
    ASSERT_EQ(child.Signal, '1') << "the child made no database";
    ASSERT_TRUE(child.Killed) << "the child ended by itself";
    int databases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir + "/" + dir)) {
      std::string name = entry.path().filename().string();
      // Other names a cut creation may leave are passed over; whatever bears the .nsf ending must
      // open. The size test comes first because size() - 4 would wrap for a name such as "ab", and
      // compare would then throw.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".nsf") != 0) continue;
      DbHandle db = 0;
      EXPECT_EQ(Notes->DbOpen((dir + "/" + name).c_str(), &db), 0) << name;
      if (db != 0) {
        EXPECT_EQ(Notes->DbClose(db), 0);
      }
      ++databases;
    }
    EXPECT_GT(databases, 0);
  }
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, OpenOfAMissingOrForeignFileFails) {
  DbHandle db = 0;
  EXPECT_EQ(StatusCode(Notes->DbOpen("missing.nsf", &db)), EngineErr::FileMissing);
  std::ofstream(DataDir + "/text.nsf") << "not a database";
  EXPECT_EQ(StatusCode(Notes->DbOpen("text.nsf", &db)), EngineErr::Corrupt);
  EXPECT_EQ(db, 0u);
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, PathsOutsideTheDataDirectoryAreRefused) {
  std::filesystem::create_directories(Root + "/outside");
  std::filesystem::create_directory_symlink(Root + "/outside", DataDir + "/linkdir");
  ASSERT_EQ(Notes->DbCreate("inside.nsf", 0xFF01, false, 0x0804, 0, 0), 0);
  // The link's target does not exist, so a creation that followed the link would make a file
  // outside the data directory. The check for an empty folder at the end would show it.
  std::filesystem::create_symlink(Root + "/outside/target.nsf", DataDir + "/linkfile.nsf");
  // The third path goes down one folder and up two, so it ends above the data directory although
  // it starts inside. Windows drive and host forms are refused as well, as are the empty path and
  // a bare parent.
  const char* refused[] = {"/etc/passwd", "../escape.nsf", "apps/../../escape.nsf", "linkdir/x.nsf",
                           "linkfile.nsf", "", "..", "C:\\x.nsf", "\\\\host\\x.nsf"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(StatusCode(Notes->DbCreate(path, 0xFF01, false, 0x0804, 0, 0)), EngineErr::PathRefused);
    DbHandle db = 0;
    EXPECT_EQ(StatusCode(Notes->DbOpen(path, &db)), EngineErr::PathRefused);
    char text[256];
    EXPECT_GT(Notes->ErrorText(EngineErr::PathRefused, text, sizeof text), 0u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Root + "/outside"));
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, ANewDatabaseHoldsTheIconAndTheDesignCollectionOnly) {
  DbHandle db = CreateAndOpen("fresh.nsf");
  store::Database* store = Notes->DbStore(db);
  std::vector<store::NoteSummary> notes;
  ASSERT_EQ(store->ListNotes(NoteClass::All, &notes), 0);
  ASSERT_EQ(notes.size(), 2u);
  std::map<uint16_t, NoteId> slots;
  ASSERT_EQ(store->SpecialNotes(&slots), 0);
  // Two slots in all, with one hit for each number below, leave no room for a third special note.
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots.count(0x0010), 1u);
  EXPECT_EQ(slots.count(0x0020), 1u);

  NoteHandle icon = 0;
  ASSERT_EQ(Notes->NoteOpen(db, SpecialNote::Icon, 0, &icon), 0);
  uint16_t cls = 0;
  Notes->NoteGetInfo(icon, NoteField::Class, &cls);
  EXPECT_EQ(cls, NoteClass::Icon);
  EXPECT_EQ(Notes->ItemInfo(icon, "IconBitmap", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Notes->NoteClose(icon), 0);

  NoteHandle design = 0;
  ASSERT_EQ(Notes->NoteOpen(db, SpecialNote::DesignCollection, 0, &design), 0);
  Notes->NoteGetInfo(design, NoteField::Class, &cls);
  // The stored class is the slot number 0x0020 with the bit 0x8000 added, unlike the icon's, which
  // is compared with the plain class constant.
  EXPECT_EQ(cls, 0x8020);
  for (const char* item : {"$Formula", "$Collation"})
    EXPECT_EQ(Notes->ItemInfo(design, item, nullptr, nullptr, nullptr, nullptr), 0) << item;
  EXPECT_EQ(Notes->NoteClose(design), 0);

  for (NoteId missing : {SpecialNote::About, SpecialNote::Using, SpecialNote::DefaultView}) {
    NoteHandle note = 0;
    EXPECT_EQ(StatusCode(Notes->NoteOpen(db, missing, 0, &note)), Err::NoteMissing);
  }
  std::vector<std::string> problems;
  EXPECT_EQ(store->IntegrityCheck(&problems), 0);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, InfoBufferPartsRoundTripThroughAReopen) {
  DbHandle db = CreateAndOpen("titled.nsf");
  char info[128];
  ASSERT_EQ(Notes->DbInfoGet(db, info), 0);
  EXPECT_STREQ(info, "");
  // Parts are the lines of the buffer, counted from 0. Writing part 2 first leaves part 1 as an
  // empty line, hence the two line feeds in a row. The call gets no size, so the buffer must have
  // the full 128 bytes.
  Notes->DbInfoModify(info, 2, "third");
  Notes->DbInfoModify(info, 0, "My Title");
  EXPECT_STREQ(info, "My Title\n\nthird");
  Notes->DbInfoModify(info, 0, "New Title");
  EXPECT_STREQ(info, "New Title\n\nthird");
  // DbInfoModify has no database argument and changes the buffer alone; this call is what hands
  // the text to the database.
  ASSERT_EQ(Notes->DbInfoSet(db, info), 0);
  ASSERT_EQ(Notes->DbClose(db), 0);
  RestartEngine();
  ASSERT_EQ(Notes->DbOpen("titled.nsf", &db), 0);
  char again[128];
  ASSERT_EQ(Notes->DbInfoGet(db, again), 0);
  EXPECT_STREQ(again, "New Title\n\nthird");

  // The title is cut to what the 128-byte buffer holds.
  std::string longTitle(300, 'x');
  Notes->DbInfoModify(again, 0, longTitle.c_str());
  EXPECT_EQ(strlen(again), 127u);

  // The record starts as zeros, so the 1 must have been written by the call.
  VersionRecord version{};
  ASSERT_EQ(Notes->DbVersionRecord(db, &version), 0);
  EXPECT_EQ(version.Field[0], 1u);
  uint16_t build = 0;
  ASSERT_EQ(Notes->DbBuildNumber(db, &build), 0);
  EXPECT_EQ(build, store::EngineBuildNumber);
  EXPECT_EQ(Notes->DbClose(db), 0);
  ExpectNothingOpen();
}

TEST_F(DatabaseTest, NetworkPathsBuildAndSplit) {
  char out[256];
  ASSERT_EQ(Notes->NetPathBuild(nullptr, "CN=Srv/O=Org", "apps/x.nsf", out, sizeof out), 0);
  EXPECT_STREQ(out, "CN=Srv/O=Org!!apps/x.nsf");
  ASSERT_EQ(Notes->NetPathBuild(nullptr, "", "apps/x.nsf", out, sizeof out), 0);
  EXPECT_STREQ(out, "apps/x.nsf");
  // The full result has 12 + 2 + 10 = 24 characters and needs 25 bytes with its terminator, so 10
  // are too few.
  EXPECT_EQ(StatusCode(Notes->NetPathBuild(nullptr, "CN=Srv/O=Org", "apps/x.nsf", out, 10)),
            EngineErr::BufferTooSmall);
  char server[256], file[256];
  ASSERT_EQ(Notes->NetPathSplit("CN=Srv/O=Org!!apps/x.nsf", server, sizeof server, file, sizeof file), 0);
  EXPECT_STREQ(server, "CN=Srv/O=Org");
  EXPECT_STREQ(file, "apps/x.nsf");
  // Without "!!" the whole text is the file, and the server must be emptied, since the buffer
  // still holds the name from the split before.
  ASSERT_EQ(Notes->NetPathSplit("local.nsf", server, sizeof server, file, sizeof file), 0);
  EXPECT_STREQ(server, "");
  EXPECT_STREQ(file, "local.nsf");
}

TEST_F(DatabaseTest, TheLibraryIsTheRunningProgramAndExportsItsFunctions) {
  char dir[1024];
  ASSERT_EQ(Notes->ProgramDirectory(dir, sizeof dir), 0);
  // This must stop the test on an empty text, because strlen(dir) - 1 would wrap to a huge index
  // on the next line.
  ASSERT_GT(strlen(dir), 0u);
  EXPECT_EQ(dir[strlen(dir) - 1], '/');
  LibraryHandle library = nullptr;
  // The right file name in another directory is not enough: the load succeeds below with the
  // program's own directory, whose closing slash lets the name be appended directly.
  EXPECT_EQ(StatusCode(Notes->LibraryLoad("/elsewhere/nnotes.dll", &library)), EngineErr::LibraryMissing);
  ASSERT_EQ(Notes->LibraryLoad((std::string(dir) + "nnotes.dll").c_str(), &library), 0);
  EXPECT_NE(static_cast<NotesLibrary*>(library)->Function("NSFDbSetSpecialNoteID"), nullptr);
  EXPECT_NE(static_cast<NotesLibrary*>(library)->Function("NSFDbFileSummary"), nullptr);
  Notes->LibraryUnload(library);
}

}  // namespace
