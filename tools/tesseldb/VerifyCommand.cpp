// verify DB [--server NAME]: checks the database file (the store's
// integrity check) and the signature of every signed note against its
// signer's public key recorded in the data directory, and that every note
// the database records as signed still is. One line per problem, a line per
// signature of the earlier form (no problem), then a summary; exit 0 when
// all is well, 1 otherwise. A file that the engine does not open for its
// schema (a trigger, view, table or index from elsewhere) gets a line per
// difference of its schema instead.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "engine/EngineErrors.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

struct Findings {
  std::vector<std::string> Problems;
  std::vector<std::string> Notices;  // lines that are no problem
  size_t Notes = 0;
  size_t Signed = 0;
};

// Values longer than this, and every value once those read come to the
// budget, are checked in pieces from the store.
constexpr size_t InlineValueBytes = 64u << 10;
constexpr size_t InlineBudgetBytes = 1u << 20;

NotesStatus Verify(Engine& engine, DbHandle db, Findings* out) {
  NotesStatus status = admin::IntegrityCheck(engine, db, &out->Problems);
  if (status != 0) return status;
  std::vector<store::NoteSummary> notes;
  status = admin::ListNotes(engine, db, NoteClass::All, &notes);
  if (status != 0) return status;
  std::vector<NoteId> recorded;
  status = admin::SignedNotes(engine, db, &recorded);
  if (status != 0) return status;
  out->Notes = notes.size();
  char line[512];
  for (NoteId id : recorded) {
    bool present = std::any_of(notes.begin(), notes.end(), [id](const store::NoteSummary& n) { return n.Id == id; });
    if (present) continue;
    snprintf(line, sizeof line, "note 0x%08X: recorded as signed, but the note is gone", id);
    out->Problems.push_back(line);
  }
  for (const store::NoteSummary& summary : notes) {
    store::StoredNote note;
    status = admin::ReadNoteDeferring(engine, db, summary.Id, InlineValueBytes, InlineBudgetBytes, &note);
    if (status != 0) return status;
    std::string signer;
    switch (admin::CheckSignature(engine, db, note, &signer)) {
      case SignatureCheck::Unsigned:
        if (std::find(recorded.begin(), recorded.end(), note.Id) == recorded.end()) continue;
        snprintf(line, sizeof line, "note 0x%08X: recorded as signed, but its signature is gone", note.Id);
        out->Problems.push_back(line);
        break;
      case SignatureCheck::Valid:
        break;
      case SignatureCheck::ValidEarlierForm:
        // Not a problem: the note is as it was signed. Signing it again covers the rest.
        snprintf(line, sizeof line,
                 "note 0x%08X: the signature by '%s' is of the earlier form, which leaves out the note's class and "
                 "universal ID",
                 note.Id, signer.c_str());
        out->Notices.push_back(line);
        break;
      case SignatureCheck::Invalid:
        snprintf(line, sizeof line, "note 0x%08X: the signature by '%s' does not verify", note.Id, signer.c_str());
        out->Problems.push_back(line);
        break;
      case SignatureCheck::UnknownSigner:
        snprintf(line, sizeof line, "note 0x%08X: no public key is recorded for the signer '%s'", note.Id,
                 signer.c_str());
        out->Problems.push_back(line);
        break;
      case SignatureCheck::Unreadable:
        return EngineErr::StoreIo;
    }
    ++out->Signed;
  }
  return 0;
}

// After a refused open: the differences of the file's schema, if that was the cause.
int ReportSchema(Engine& engine, const CommandArguments& args) {
  std::string path;
  if (!CommandTarget(engine, args.Positional[0], args.Value("server"), &path)) return 1;
  std::vector<std::string> differences;
  if (engine.DbSchemaDifferences(path.c_str(), &differences) == 0 || differences.empty()) return 1;
  for (const std::string& difference : differences) PrintLine("%s", difference.c_str());
  PrintLine("%s: not opened, %zu problems", args.Positional[0].c_str(), differences.size());
  return 1;
}

}  // namespace

int VerifyCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server"}, {}, &args) || args.Positional.size() != 1) {
    fprintf(stderr, "usage: tesseldb verify DB [--server NAME]\n");
    return 2;
  }
  DbHandle db = OpenForReading(engine, args.Positional[0], args.Value("server"));
  if (db == 0) return ReportSchema(engine, args);
  Findings findings;
  NotesStatus status = Verify(engine, db, &findings);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  for (const std::string& problem : findings.Problems) PrintLine("%s", problem.c_str());
  for (const std::string& notice : findings.Notices) PrintLine("%s", notice.c_str());
  PrintLine("%s: %zu notes, %zu signed, %zu problems", args.Positional[0].c_str(), findings.Notes, findings.Signed,
         findings.Problems.size());
  return findings.Problems.empty() ? 0 : 1;
}
