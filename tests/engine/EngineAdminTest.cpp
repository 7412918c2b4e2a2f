/*
 * Runs the admin calls against handles that are not open databases, and checks the names of the
 * engine's record items and the digest of a stream. The calls stand in one table of lambdas with a
 * common signature, so a single loop can try each of them on each bad handle. The digest tests
 * feed fixed bytes through a reader that hands out pieces of a chosen size. They compare the
 * result with known digests, with another piece size, or with OpenSSL's digest of the same bytes
 * in one call.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/EngineAdmin.h"
#include "engine/EngineErrors.h"
#include "engine/sign/ContentDigest.h"
#include "tests/support/EngineTestBed.h"

namespace {

// Only the handle test needs a running engine; the tests of item names and digests are plain TESTs
// and start none.
class EngineAdminTest : public EngineTestBed {};

// Every call on a database, given a handle that is none.
const std::vector<std::pair<const char*, std::function<NotesStatus(Engine&, DbHandle)>>>& DatabaseCalls() {
  // The table is built once, on first use. Each lambda has its own output variables, so no call
  // sees what another left. A new admin call that takes a database belongs here, or the handle
  // test does not cover it. Note ID 4 is only a filler: the handle has to be refused before the
  // note matters.
  static const std::vector<std::pair<const char*, std::function<NotesStatus(Engine&, DbHandle)>>> calls = {
      {"ListNotes",
       [](Engine& e, DbHandle db) {
         std::vector<store::NoteSummary> notes;
         return admin::ListNotes(e, db, NoteClass::All, &notes);
       }},
      {"ReadNote",
       [](Engine& e, DbHandle db) {
         store::StoredNote note;
         return admin::ReadNote(e, db, 4, &note);
       }},
      {"ReadNoteItems",
       [](Engine& e, DbHandle db) {
         store::StoredNote note;
         return admin::ReadNoteItems(e, db, 4, "$TITLE", &note);
       }},
      {"ReadNoteDeferring",
       [](Engine& e, DbHandle db) {
         store::StoredNote note;
         return admin::ReadNoteDeferring(e, db, 4, 16, 1024, &note);
       }},
      {"ItemCount",
       [](Engine& e, DbHandle db) {
         size_t count = 0;
         return admin::ItemCount(e, db, 4, &count);
       }},
      {"SpecialNote",
       [](Engine& e, DbHandle db) {
         NoteId id = 0;
         return admin::SpecialNote(e, db, NoteClass::Icon, &id);
       }},
      {"SpecialNotes",
       [](Engine& e, DbHandle db) {
         std::map<uint16_t, NoteId> slots;
         return admin::SpecialNotes(e, db, &slots);
       }},
      {"ReplicaId",
       [](Engine& e, DbHandle db) {
         TimeDate replica{};
         return admin::ReplicaId(e, db, &replica);
       }},
      {"ReadAcl",
       [](Engine& e, DbHandle db) {
         std::vector<store::AclEntry> entries;
         return admin::ReadAcl(e, db, &entries);
       }},
      {"IntegrityCheck",
       [](Engine& e, DbHandle db) {
         std::vector<std::string> problems;
         return admin::IntegrityCheck(e, db, &problems);
       }},
      {"NeedsFixup",
       [](Engine& e, DbHandle db) {
         bool needs = false;
         return admin::NeedsFixup(e, db, &needs);
       }},
      {"SetNeedsFixup", [](Engine& e, DbHandle db) { return admin::SetNeedsFixup(e, db, true); }},
      {"FixupInProgress",
       [](Engine& e, DbHandle db) {
         uint32_t opens = 0;
         return admin::FixupInProgress(e, db, &opens);
       }},
      {"SetFixupInProgress", [](Engine& e, DbHandle db) { return admin::SetFixupInProgress(e, db, 2); }},
      {"LastFixup",
       [](Engine& e, DbHandle db) {
         TimeDate last{};
         bool present = false;
         return admin::LastFixup(e, db, &last, &present);
       }},
      {"DesignIndexDropped",
       [](Engine& e, DbHandle db) {
         bool dropped = false;
         return admin::DesignIndexDropped(e, db, &dropped);
       }},
      {"CreateDesignIndex", [](Engine& e, DbHandle db) { return admin::CreateDesignIndex(e, db); }},
      {"DropDesignIndex", [](Engine& e, DbHandle db) { return admin::DropDesignIndex(e, db); }},
      {"SignedNotes",
       [](Engine& e, DbHandle db) {
         std::vector<NoteId> signedNotes;
         return admin::SignedNotes(e, db, &signedNotes);
       }},
  };
  return calls;
}

TEST_F(EngineAdminTest, CallsOnAHandleThatIsNoDatabaseFailWithInvalidHandle) {
  DbHandle db = CreateAndOpen("admin.nsf");
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(db, &note), 0);
  // Nothing is opened between this close and the loop, so the closed handle's number cannot have
  // been given to another object by then.
  DbHandle closed = CreateAndOpen("closed.nsf");
  ASSERT_EQ(Notes->DbClose(closed), 0);
  // Three ways to be no database: zero, a live handle of another kind, and a handle that was valid
  // once. The note stays open until after the loop, or the second case would become the third.
  const std::pair<const char*, DbHandle> handles[] = {{"none", 0}, {"a note", note}, {"a closed database", closed}};
  for (const auto& [call, run] : DatabaseCalls())
    for (const auto& [what, handle] : handles)
      EXPECT_EQ(StatusCode(run(*Notes, handle)), EngineErr::InvalidHandle) << call << " on " << what;
  store::StoredNote anyNote;
  std::string signer;
  // This call answers with a SignatureCheck instead of a status, so it cannot stand in the table.
  // A bad handle has to read as Unreadable.
  EXPECT_EQ(admin::CheckSignature(*Notes, note, anyNote, &signer), SignatureCheck::Unreadable);
  EXPECT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Notes->DbClose(db), 0);
}

// The match is exact: another case, a longer name, the bare prefix "$Dxl" and the empty name are
// all ordinary items.
TEST(EngineAdminItems, TheEngineRecordItemsAreTheSignatureTheSignerAndTheImportRecord) {
  const std::pair<const char*, bool> cases[] = {
      {"$Signature", true}, {"$Signer", true},   {"$DxlDigest", true}, {"$DxlSigned", true},
      {"$DxlItems", true},  {"$TITLE", false},   {"$signature", false}, {"$Signatures", false},
      {"", false},          {"$Dxl", false},
  };
  for (const auto& [name, record] : cases) EXPECT_EQ(admin::IsEngineRecordItem(name), record) << name;
}

// The digest of bytes as a reader gives them, at most piece at a time.
std::string DigestInPieces(const std::string& bytes, size_t piece) {
  // The lambda holds this position by reference, so it carries over from one call of the reader to
  // the next.
  size_t at = 0;
  return admin::ContentDigestOf([&](unsigned char* buffer, size_t size) {
    // The smallest of the piece, the room in the buffer and the bytes left. At the end this is 0,
    // which tells the digest that the stream is over: "abc" in pieces of 1 gives 1, 1, 1, 0.
    const size_t count = std::min({piece, size, bytes.size() - at});
    std::copy_n(bytes.data() + at, count, buffer);
    at += count;
    return count;
  });
}

TEST(EngineAdminDigest, TheContentDigestIsOfEveryPieceInOrder) {
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::tuple<std::string, size_t, std::string> cases[] = {
      {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", 1, abc},
      {"abc", 3, abc},
  };
  for (const auto& [bytes, piece, hex] : cases)
    EXPECT_EQ(DigestInPieces(bytes, piece), hex) << bytes.size() << " bytes in pieces of " << piece;
  // More bytes than the reader's buffer holds, in pieces that do not divide it.
  const std::string large(200000, 'x');
  // 200,000 bytes in pieces of 7 are 28,571 full pieces and a last one of 3. Both sides use the
  // same code, so this shows only that the piece size does not matter.
  EXPECT_EQ(DigestInPieces(large, 7), DigestInPieces(large, large.size()));
}

// Past its first ContentDigest::InlineBytes a stream is digested on a thread
// of its own: the digest is the same, whatever piece the stream crosses that
// bound in, and however far the thread is behind.
TEST(EngineAdminDigest, AGreatStreamDigestedOnAThreadOfItsOwnGivesTheSameDigest) {
  // The stream must be longer than InlineBytes, or substr below would cut the cases short and none
  // would cross the bound.
  std::string bytes(5u << 20, '\0');
  // A fixed seed gives the same bytes in every run. They vary, so a piece lost, doubled or out of
  // order changes the digest, where a run of one letter would hide a swap.
  uint32_t x = 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after a short period.
    c = static_cast<char>(x >> 24);
  }
  // The reference value comes from OpenSSL directly and shares no code with ContentDigest.
  const auto oneShot = [](const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr), 1);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
      // Two digits and the terminator fill the three bytes. The leading zero is kept, so byte 0x0A
      // gives "0a" and the text has two characters for each byte.
      snprintf(two, sizeof two, "%02x", digest[i]);
      hex += two;
    }
    return hex;
  };
  const size_t bound = ContentDigest::InlineBytes;
  // The first case ends exactly on the bound, the next two one byte past it. The odd sizes 7 and
  // 4099 vary where a piece meets the bound. In the last case the piece is the whole stream, which
  // DigestInPieces still cuts to the reader's buffer.
  const std::tuple<size_t, size_t> cases[] = {
      {bound, 65536}, {bound + 1, 65536}, {bound + 1, 7}, {bytes.size(), 65536}, {bytes.size(), 4099},
      {bytes.size(), bytes.size()},
  };
  for (const auto& [size, piece] : cases) {
    const std::string stream = bytes.substr(0, size);
    EXPECT_EQ(DigestInPieces(stream, piece), oneShot(stream)) << size << " bytes in pieces of " << piece;
  }
  // Bytes added once the digest is read change nothing, and start nothing.
  ContentDigest digest;
  digest.Add(bytes.data(), bytes.size());
  EXPECT_EQ(digest.Hex(), oneShot(bytes));
  digest.Add(bytes.data(), bytes.size());
  // Reading the digest uses it up: a second Hex gives an empty string, not the old value and not a
  // digest of the bytes added since.
  EXPECT_EQ(digest.Hex(), "");
}

}  // namespace
