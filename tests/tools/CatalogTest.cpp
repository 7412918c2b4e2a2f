// tesseldb catalog: the catalog a data directory gets, read back through
// the view "($ReplicaID)" as the replica ID lookup reads it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/StoreDatabase.h"
#include "tests/support/EngineTestBed.h"

namespace {

// The three columns checked in a catalog entry; the defaulted == compares all three, so std::find
// matches a whole row.
struct CatalogRow {
  std::string ReplicaId, Server, Pathname;
  bool operator==(const CatalogRow&) const = default;
};

class CatalogTest : public EngineTestBed {
 protected:
  void SetUp() override {
    EngineTestBed::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(TESSELD_BIN_DIR) + "/tesseldb")) << "build tesseldb first";
    ASSERT_EQ(RunTool({"init", "--user", "CN=Jane Doe/O=Acme"}).ExitCode, 0);
    RestartEngine();  // to read the notes.ini the tool wrote
  }

  // Creates the database and returns its replica ID in the catalog's text form; a path written
  // server!!file creates it in that server's data directory.
  std::string Create(const std::string& path) {
    EXPECT_EQ(Notes->DbCreate(path.c_str(), 0xFF01, false, 0x0804, 0, 0), 0) << path;
    return ReplicaOf(path);
  }

  std::string ReplicaOf(const std::string& path) {
    DbHandle db = 0;
    EXPECT_EQ(Notes->DbOpen(path.c_str(), &db), 0) << path;
    TimeDate replica{};
    EXPECT_EQ(Notes->DbStore(db)->ReplicaId(&replica), 0);
    Notes->DbClose(db);
    char text[32];
    // The second word is printed first: words 0x1 and 0x2 give 00000002:00000001. Each half is
    // eight digits wide, so that comparing two of these texts as strings orders them as numbers.
    snprintf(text, sizeof text, "%08X:%08X", replica.Words[1], replica.Words[0]);
    return text;
  }

  // Every entry of the catalog's view in view order, read one at a time.
  std::vector<CatalogRow> ReadCatalog(const std::string& catalogPath) {
    std::vector<CatalogRow> rows;
    DbHandle db = 0;
    EXPECT_EQ(Notes->DbOpen(catalogPath.c_str(), &db), 0);
    NoteId view = 0;
    EXPECT_EQ(Notes->DesignFindNote(db, "($ReplicaID)", NoteClass::View, &view), 0);
    CollectionHandle c = 0;
    EXPECT_EQ(Notes->CollectionOpen(db, db, view, 0, &c), 0);
    CollectionPosition position{};
    // The position starts at zero and every read first steps on by one entry, so entry one is the
    // first returned; the read past the last yields no buffer, which ends the loop. Four entries
    // take five reads.
    for (uint32_t skip = 1;; skip = 1) {
      MemHandle buffer = 0;
      uint32_t length = 0, returned = 0;
      EXPECT_EQ(Notes->CollectionRead(c, &position, 1, skip, 1, 1, 0x8000, &buffer, &length, &returned), 0);
      if (buffer == 0) break;
      rows.push_back(Row(Notes->MemLock(buffer)));
      Notes->MemFree(buffer);
    }
    Notes->CollectionClose(c);
    Notes->DbClose(db);
    return rows;
  }

  // Picks the columns out of a summary buffer by name. fields and names run in parallel, so $6
  // lands in ReplicaId and $5 in Server; an item that is not there leaves its field empty, which
  // then fails the comparison with an expected row.
  CatalogRow Row(const void* summary) {
    CatalogRow row;
    std::string* fields[] = {&row.ReplicaId, &row.Server, &row.Pathname};
    const char* names[] = {"$6", "$5", "Pathname"};
    for (int i = 0; i < 3; ++i) {
      uint16_t type = 0, length = 0;
      const void* value = nullptr;
      if (!Notes->SummaryLocate(summary, names[i], &type, &value, &length)) continue;
      EXPECT_EQ(type, ItemType::Text) << names[i];
      fields[i]->assign(static_cast<const char*>(value), length);
    }
    return row;
  }
};

TEST_F(CatalogTest, LocalCatalogListsEveryDatabaseByReplicaIdWithTheUsersName) {
  std::string a = Create("a.nsf");
  std::string b = Create("apps/b.nsf");
  ASSERT_EQ(RunTool({"server", "add", "Inside/Acme", DataDir + "/inside"}).ExitCode, 0);
  RestartEngine();
  Create("CN=Inside/O=Acme!!hidden.nsf");

  ProgramRunResult run = RunTool({"catalog", "Local"});
  ASSERT_EQ(run.ExitCode, 0);
  // The tool lists by path and counts catalog.nsf itself; the view read below orders the same four
  // by replica ID.
  EXPECT_EQ(run.Lines, (std::vector<std::string>{"Catalog of Local: 4 databases in catalog.nsf", "  " + a + "  a.nsf",
                                                 "  " + b + "  apps/b.nsf", "  " + ReplicaOf("catalog.nsf") + "  catalog.nsf",
                                                 "  " + ReplicaOf("names.nsf") + "  names.nsf"}));

  std::vector<CatalogRow> rows = ReadCatalog("catalog.nsf");
  ASSERT_EQ(rows.size(), 4u) << "a, apps/b, catalog and names; not the server's hidden.nsf";
  // Strictly less, so a replica ID listed twice fails as well as a wrong order.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].ReplicaId, rows[i].ReplicaId);
  for (const CatalogRow& row : rows) EXPECT_EQ(row.Server, "Jane Doe/Acme");
  EXPECT_NE(std::find(rows.begin(), rows.end(), CatalogRow{a, "Jane Doe/Acme", "a.nsf"}), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), CatalogRow{b, "Jane Doe/Acme", "apps/b.nsf"}), rows.end());

  DbHandle db = 0;
  ASSERT_EQ(Notes->DbOpen("catalog.nsf", &db), 0);
  NoteId view = 0;
  ASSERT_EQ(Notes->DesignFindNote(db, "($ReplicaID)", NoteClass::View, &view), 0);
  CollectionHandle c = 0;
  ASSERT_EQ(Notes->CollectionOpen(db, db, view, 0, &c), 0);
  CollectionPosition position{};
  uint32_t matches = 0;
  ASSERT_EQ(Notes->CollectionFindByKey(c, b.c_str(), 0x0800, &position, &matches), 0);
  EXPECT_EQ(matches, 1u);
  MemHandle buffer = 0;
  uint32_t length = 0, returned = 0;
  // The find left position on the entry it matched, so this read skips 0 entries where ReadCatalog
  // skips 1; a skip of 1 would step past the match.
  ASSERT_EQ(Notes->CollectionRead(c, &position, 1, 0, 1, 1, 0x8000, &buffer, &length, &returned), 0);
  ASSERT_EQ(returned, 1u);
  EXPECT_EQ(Row(Notes->MemLock(buffer)), (CatalogRow{b, "Jane Doe/Acme", "apps/b.nsf"}));
  Notes->MemFree(buffer);
  EXPECT_EQ(Notes->CollectionFindByKey(c, "00000000:00000000", 0x0800, &position, &matches), Err::NotFound);
  Notes->CollectionClose(c);
  Notes->DbClose(db);
}

TEST_F(CatalogTest, AServersCatalogNamesTheServerAndARebuildFollowsTheDirectory) {
  ASSERT_EQ(RunTool({"server", "add", "Srv1/Acme", Root + "/srv1"}).ExitCode, 0);
  RestartEngine();
  std::string x = Create("CN=Srv1/O=Acme!!x.nsf");
  ASSERT_EQ(RunTool({"catalog", "Srv1/Acme"}).ExitCode, 0);
  std::vector<CatalogRow> first = ReadCatalog("CN=Srv1/O=Acme!!catalog.nsf");
  ASSERT_EQ(first.size(), 2u);
  for (const CatalogRow& row : first) EXPECT_EQ(row.Server, "Srv1/Acme");

  // Removed from disk without telling the engine or the catalog; only a rebuild that looks at the
  // directory again can drop its row.
  std::filesystem::remove(Root + "/srv1/x.nsf");
  std::string y = Create("CN=Srv1/O=Acme!!y.nsf");
  // The full name this time, where the first run gave the short one; both reach the same server.
  ASSERT_EQ(RunTool({"catalog", "CN=Srv1/O=Acme"}).ExitCode, 0);
  std::vector<CatalogRow> second = ReadCatalog("CN=Srv1/O=Acme!!catalog.nsf");
  ASSERT_EQ(second.size(), 2u);
  // Rows come in replica ID order, so the catalog's own can be either of the two.
  const CatalogRow& catalogRow = first[0].Pathname == "catalog.nsf" ? first[0] : first[1];
  EXPECT_NE(std::find(second.begin(), second.end(), catalogRow), second.end()) << "the catalog keeps its replica ID";
  EXPECT_NE(std::find(second.begin(), second.end(), CatalogRow{y, "Srv1/Acme", "y.nsf"}), second.end());
  EXPECT_EQ(std::find(second.begin(), second.end(), CatalogRow{x, "Srv1/Acme", "x.nsf"}), second.end());
}

TEST_F(CatalogTest, AnUnregisteredServerHasNoCatalog) {
  // A server that is not registered is a failure, 1; leaving out the name is a usage error, 2.
  EXPECT_EQ(RunTool({"catalog", "Nowhere/Acme"}).ExitCode, 1);
  EXPECT_EQ(RunTool({"catalog"}).ExitCode, 2);
}

}  // namespace
