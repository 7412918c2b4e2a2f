// verify DB [--server NAME]: checks the database file (the store's
// integrity check) and the signature of every signed note against its
// signer's public key recorded in the data directory. One line per
// problem, then a summary; exit 0 when all is well, 1 otherwise. A file that
// the engine does not open for its schema (a trigger, view, table or index
// from elsewhere) gets a line per difference of its schema instead.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/sign/NoteSignature.h"
#include "engine/store/StoreDatabase.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"

namespace {

struct Findings {
  std::vector<std::string> Problems;
  size_t Notes = 0;
  size_t Signed = 0;
};

NotesStatus Verify(Engine& engine, store::Database& db, Findings* out) {
  NotesStatus status = db.IntegrityCheck(&out->Problems);
  if (status != 0) return status;
  std::vector<store::NoteSummary> notes;
  status = db.ListNotes(NoteClass::All, &notes);
  if (status != 0) return status;
  out->Notes = notes.size();
  for (const store::NoteSummary& summary : notes) {
    store::StoredNote note;
    status = db.ReadNote(summary.Id, &note);
    if (status != 0) return status;
    std::string signer;
    char line[512];
    switch (CheckNoteSignature(engine.DataDirectory(), note, &signer)) {
      case SignatureCheck::Unsigned:
        continue;
      case SignatureCheck::Valid:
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
  for (const std::string& difference : differences) printf("%s\n", difference.c_str());
  printf("%s: not opened, %zu problems\n", args.Positional[0].c_str(), differences.size());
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
  NotesStatus status = Verify(engine, *engine.DbStore(db), &findings);
  engine.DbClose(db);
  if (status != 0) {
    PrintStatusError(engine, args.Positional[0].c_str(), status);
    return 1;
  }
  for (const std::string& problem : findings.Problems) PrintLine("%s", problem.c_str());
  PrintLine("%s: %zu notes, %zu signed, %zu problems", args.Positional[0].c_str(), findings.Notes, findings.Signed,
         findings.Problems.size());
  return findings.Problems.empty() ? 0 : 1;
}
