// tesseldb notes, show and verify on a database that an import filled and
// a signature protects: the lines they print and their exit codes.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/sign/UserKey.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

// Runs the command-line tool on a database file and compares its output with what the engine
// stored there. SetUp imports a form and a view, signs only the form and keeps its note ID in
// Form, through which the tests then address it. The tests of verify that expect a problem or a
// notice first change the stored data through Store(), past the engine's note calls, and run the
// tool afterwards. Errors and normal output arrive in one list of lines, so an expected list holds
// the problems and the summary together.
class SignVerifyCommandTest : public DxlImporterTest {
 protected:
  void SetUp() override {
    DxlImporterTest::SetUp();
    // The setting and the key pair carry the same name, and both are in place before NoteSign
    // runs; the name comes back as the $Signer item that the tests expect.
    ASSERT_TRUE(Notes->WriteSetting("UserName", "CN=Jane Doe/O=Acme"));
    ASSERT_EQ(CreateUserKeyPair(DataDir, "CN=Jane Doe/O=Acme"), 0);
    // Long has 300 characters so that show must cut it, and Count is the item whose value a later
    // test alters.
    ASSERT_EQ(Import("<database>"
                     "<form name='Main' alias='MainAlias'><noteinfo unid='0000000100000002000000030000000A'/>"
                     "<item name='Long'><text>" + std::string(300, 'x') + "</text></item>"
                     "<item name='Count' summary='true'><number>3</number></item></form>"
                     "<view name='All'><noteinfo unid='0000000100000002000000030000000B'/></view>"
                     "</database>"),
              0);
    ASSERT_FALSE(Notes->DXLImporterLoggedError(Importer));
    Form = FindNote("Main|MainAlias");
    NoteHandle note = 0;
    ASSERT_EQ(Notes->NoteOpen(Db, Form, 0, &note), 0);
    // Signing works on the open note; NoteUpdate then writes the result to the database, where the
    // tool finds it. Without the update the form would be listed without a signer.
    ASSERT_EQ(Notes->NoteSign(note), 0);
    ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
    ASSERT_EQ(Notes->NoteClose(note), 0);
  }
  // Compares the whole $TITLE text, in which name and alias are joined by a bar, and returns the
  // first match. When nothing matches, it records a failure and returns 0, so the caller goes on
  // with an ID that stands for no note.
  NoteId FindNote(const std::string& title) {
    for (const auto& note : ImportedNotes())
      if (FindItem(note, "$TITLE") && ValueText(*FindItem(note, "$TITLE")) == title) return note.Id;
    ADD_FAILURE() << title;
    return 0;
  }
  // Standard output and standard error, as they were written.
  ProgramRunResult Run(const std::vector<std::string>& arguments) {
    return RunTool(arguments, StandardError::InLines);
  }
  NoteId Form = 0;
};

TEST_F(SignVerifyCommandTest, NotesListsEveryNoteWithTitleAndSigner) {
  ProgramRunResult run = Run({"notes", "test.nsf"});
  ASSERT_EQ(run.ExitCode, 0);
  // The heading and four notes, of which the imported form and view are two.
  ASSERT_EQ(run.Lines.size(), 5u);
  EXPECT_EQ(run.Lines[0], "NOTE ID     CLASS   UNIVERSAL ID                      ITEMS  TITLE [SIGNER]");
  char line[256];
  snprintf(line, sizeof line, "0x%08X  0x0004  0000000100000002000000030000000A      6  Main|MainAlias [CN=Jane Doe/O=Acme]",
           Form);
  // The row is searched for rather than expected at an index, so the test does not depend on the
  // order of the notes.
  EXPECT_NE(std::find(run.Lines.begin(), run.Lines.end(), line), run.Lines.end()) << line;

  run = Run({"notes", "test.nsf", "--json"});
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Lines.size(), 1u);
  const nlohmann::ordered_json notes = nlohmann::ordered_json::parse(run.Lines[0]);
  // An ordered_json object compares its keys in sequence, so this fixes the order of the fields as
  // well as their values. The ID and the class are numbers here, not the hexadecimal text of the
  // plain listing.
  const nlohmann::ordered_json form = {{"noteId", Form},
                                       {"class", 4},
                                       {"unid", "0000000100000002000000030000000A"},
                                       {"title", "Main|MainAlias"},
                                       {"signer", "CN=Jane Doe/O=Acme"},
                                       {"items", 6}};
  EXPECT_NE(std::find(notes.begin(), notes.end(), form), notes.end()) << run.Lines[0];
}

TEST_F(SignVerifyCommandTest, ShowGivesEveryItemAndShortensLongValues) {
  char id[16];
  snprintf(id, sizeof id, "0x%X", Form);
  ProgramRunResult run = Run({"show", "test.nsf", id});
  ASSERT_EQ(run.ExitCode, 0);
  // Six lines about the note come first, then one for each of its six items: the four from the
  // import and the two that signing added.
  ASSERT_EQ(run.Lines.size(), 12u);
  EXPECT_EQ(run.Lines[1], "Class: 0x0004");
  EXPECT_EQ(run.Lines[5], "Items: 6");
  EXPECT_EQ(run.Lines[6], "  $TITLE                   text         summary          Main|MainAlias");
  EXPECT_EQ(run.Lines[7], "  $Flags                   text         summary          ");
  EXPECT_EQ(run.Lines[8], "  Long                     text                          " + std::string(120, 'x') +
                              "... (300 bytes)");
  EXPECT_EQ(run.Lines[9], "  Count                    number       summary          3");
  EXPECT_EQ(run.Lines[10], "  $Signer                  text                          CN=Jane Doe/O=Acme");
  const std::string signature = run.Lines[11];
  EXPECT_EQ(signature.substr(0, 57), "  $Signature               raw                           ");
  // The signature differs with each key pair, so only its frame is checked: 57 characters of
  // columns, 120 of the value and the 14 of the length note, 191 in all.
  EXPECT_EQ(signature.size(), 57u + 120u + strlen("... (65 bytes)"));
  EXPECT_EQ(signature.substr(signature.size() - 14), "... (65 bytes)");

  // A well-formed ID that no note has is a failure, exit code 1; a word that is no ID at all is a
  // wrong command line, exit code 2.
  run = Run({"show", "test.nsf", "0x99999"});
  EXPECT_EQ(run.ExitCode, 1);
  run = Run({"show", "test.nsf", "note"});
  EXPECT_EQ(run.ExitCode, 2);
}

TEST_F(SignVerifyCommandTest, VerifyPassesUntilASignedNoteChanges) {
  ProgramRunResult run = Run({"verify", "test.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Lines, std::vector<std::string>{"test.nsf: 4 notes, 1 signed, 0 problems"});

  store::StoredNote note;
  ASSERT_EQ(Store().ReadNote(Form, &note), 0);
  // An exclusive or with a nonzero mask is sure to change the byte, while the item's name, type
  // and length stay the same. Only a check of the value's content can notice it.
  for (auto& item : note.Items)
    if (item.Name == "Count") item.Value[7] ^= 0x40;
  // Writes the note with its old $Signature still in place, which is why verify goes on counting
  // it as signed and adds a problem.
  ASSERT_EQ(Store().WriteNote(&note), 0);
  run = Run({"verify", "test.nsf"});
  EXPECT_EQ(run.ExitCode, 1);
  char line[128];
  snprintf(line, sizeof line, "note 0x%08X: the signature by 'CN=Jane Doe/O=Acme' does not verify", Form);
  EXPECT_EQ(run.Lines, (std::vector<std::string>{line, "test.nsf: 4 notes, 1 signed, 1 problems"}));
}

// A file edited behind the engine's back: a signed note's signature items
// deleted, its class or universal ID changed.
TEST_F(SignVerifyCommandTest, VerifyReportsASignedNoteEditedInTheFile) {
  struct Edit {
    const char* Sql;      // NOTE stands for the form's note ID
    const char* Problem;  // after "note 0x...: "
  };
  // The first and last edits leave no signature to check, so verify can report them only from a
  // separate record of which notes were signed. The middle two touch no item and show that the
  // signature covers the class and the universal ID too.
  const Edit edits[] = {
      {"DELETE FROM items WHERE note = NOTE AND name IN ('$Signature', '$Signer')",
       "recorded as signed, but its signature is gone"},
      {"UPDATE notes SET class = 8 WHERE id = NOTE", "the signature by 'CN=Jane Doe/O=Acme' does not verify"},
      {"UPDATE notes SET unid = zeroblob(16) WHERE id = NOTE",
       "the signature by 'CN=Jane Doe/O=Acme' does not verify"},
      {"DELETE FROM notes WHERE id = NOTE", "recorded as signed, but the note is gone"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.Sql);
    std::string sql = edit.Sql;
    // Only the first NOTE in capitals is replaced, so an edit may hold the placeholder once; the
    // lower-case column and table names do not match.
    sql.replace(sql.find("NOTE"), 4, std::to_string(Form));
    ASSERT_EQ(sqlite3_exec(Store().Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ProgramRunResult run = Run({"verify", "test.nsf"});
    EXPECT_EQ(run.ExitCode, 1);
    char line[32];
    snprintf(line, sizeof line, "note 0x%08X: ", Form);
    ASSERT_FALSE(run.Lines.empty());
    EXPECT_EQ(run.Lines[0], line + std::string(edit.Problem));
    // Each edit is undone for the next: the database is made again.
    TearDown();
    // SetUp imports again and sets Form anew for the next edit. It also leaves a complete fixture
    // behind after the last one, for the TearDown that the test framework itself calls.
    SetUp();
  }
}

// A database signed before the signature covered the class and universal
// ID: its signatures still verify, and verify names them.
TEST_F(SignVerifyCommandTest, VerifyAcceptsTheEarlierFormAndSaysSo) {
  store::StoredNote note;
  ASSERT_EQ(Store().ReadNote(Form, &note), 0);
  // The earlier form: "TSIG1" and the items by folded name, signed whole.
  std::vector<const store::StoredItem*> order;
  // The signature cannot cover itself, but $Signer stays in and so is signed. The pointers refer
  // into note.Items, which must not change while order is in use.
  for (const auto& item : note.Items)
    if (item.Name != "$Signature") order.push_back(&item);
  auto folded = [](std::string name) {
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
  };
  // Gives $Flags, $Signer, $TITLE, Count, Long. The stable sort keeps items whose folded names are
  // equal in their stored order, so the message stays determined.
  std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return folded(a->Name) < folded(b->Name); });
  std::vector<unsigned char> message = {'T', 'S', 'I', 'G', '1'};
  // Appends the lowest byte first whatever the machine's own byte order: 300 in four bytes becomes
  // 2C 01 00 00.
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) message.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  for (const auto* item : order) {
    put(item->Name.size(), 2);
    message.insert(message.end(), item->Name.begin(), item->Name.end());
    put(item->Type, 2);
    put(item->Flags, 2);
    put(item->Value.size(), 4);
    message.insert(message.end(), item->Value.begin(), item->Value.end());
  }
  PkeyPtr key;
  ASSERT_EQ(LoadUserKey(DataDir, &key), 0);
  std::vector<unsigned char> signature(64);
  // Goes in as the room in the buffer and comes back as the length written.
  size_t length = signature.size();
  DigestContextPtr context(EVP_MD_CTX_new());
  // No digest is named because the key's algorithm takes the message itself, which is also why one
  // EVP_DigestSign call gets all of it at once.
  ASSERT_EQ(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()), 1);
  ASSERT_EQ(EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()), 1);
  // Written as such a database holds it: no record of signed notes.
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(Store().Handle(), "UPDATE items SET value = ? WHERE note = ? AND name = '$Signature'",
                               -1, &statement, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(statement, 1, signature.data(), 64, SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement, 2, Form);
  // A failed expectation lets the test go on, so the statement is still finalized.
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
  sqlite3_finalize(statement);
  ASSERT_EQ(sqlite3_exec(Store().Handle(), "DELETE FROM meta WHERE key LIKE 'signed:%'", nullptr, nullptr, nullptr),
            SQLITE_OK);

  ProgramRunResult run = Run({"verify", "test.nsf"});
  EXPECT_EQ(run.ExitCode, 0);
  char line[200];
  snprintf(line, sizeof line,
           "note 0x%08X: the signature by 'CN=Jane Doe/O=Acme' is of the earlier form, which leaves out the note's "
           "class and universal ID",
           Form);
  // The line about the earlier form is a notice: it does not count as a problem, and the exit code
  // stays 0.
  EXPECT_EQ(run.Lines, (std::vector<std::string>{line, "test.nsf: 4 notes, 1 signed, 0 problems"}));
}

}  // namespace
