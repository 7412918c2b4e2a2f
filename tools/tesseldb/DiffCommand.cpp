// diff DB1 DB2 [--server1 NAME] [--server2 NAME] [--json]: compares the
// designs of two databases element by element. Elements are matched by
// universal ID, then by class and title; for elements in both, items are
// matched by name (and their order among items of that name). What differs
// by nature is left out: note IDs, sequences, modification times and
// signatures. Exit 0 when the designs are the same, 1 when they differ, 2 on
// an error. Notes are read a pair at a time.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineAdmin.h"
#include "tools/tesseldb/CommandSupport.h"
#include "tools/tesseldb/Commands.h"
#include "tools/tesseldb/NoteDisplay.h"

namespace {

// Values longer than this are shortened in the report.
constexpr size_t ValueLimit = 60;

// Kept for the whole run, so it holds only what pairing and the report need, not the item values.
// Match stays -1 until an element is paired; after pairing it is an index into the other design's
// vector, so neither vector may be reordered or shortened from then on.
struct Head {
  NoteId Id = 0;
  uint16_t Class = 0;
  std::string Unid;
  std::string Title;   // the whole "$TITLE", aliases included
  std::string Key;     // class and title proper, ASCII letters folded
  std::string Element;  // the design element, or the class in hexadecimal
  long Match = -1;      // the index of the matching element of the other design
};

struct ItemDifference {
  std::string Name;
  std::string What;  // "only1", "only2", "type", "flags", "value"
  std::string First, Second;
};

// Both pointers lead into the vectors of Head that DiffCommand owns; those must outlive this and
// must not grow once a difference has been recorded.
struct ElementDifference {
  const Head* First;
  const Head* Second;
  std::vector<ItemDifference> Items;
};

// Works by exclusion: a class not named here counts as design. The mask drops the bits outside
// NoteClass::All first, and a note left with no class bit is no design note.
bool IsDesignNote(uint16_t noteClass) {
  const uint16_t c = noteClass & NoteClass::All;
  return c != NoteClass::Document && c != NoteClass::Design && c != NoteClass::Acl && c != NoteClass::Private &&
         c != 0;
}

// Changes the letters A to Z only, so the bytes of other characters stay as they are, whatever the
// locale.
std::string Folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Appends in the order ListNotes gives. The first failing read ends the loop and its status is
// returned, with the heads found so far left in out; the caller must not pair them then.
NotesStatus Collect(Engine& engine, DbHandle db, std::vector<Head>* out) {
  std::vector<store::NoteSummary> notes;
  NotesStatus status = admin::ListNotes(engine, db, NoteClass::All, &notes);
  for (size_t i = 0; status == 0 && i < notes.size(); ++i) {
    if (!IsDesignNote(notes[i].Class)) continue;
    store::StoredNote note, flags;
    status = admin::ReadNoteItems(engine, db, notes[i].Id, "$TITLE", &note);
    if (status == 0) status = admin::ReadNoteItems(engine, db, notes[i].Id, "$Flags", &flags);
    if (status != 0) break;
    // The title and the flags come from separate reads; joined in one note, they are both there
    // for DesignElementOf.
    note.Items.insert(note.Items.end(), flags.Items.begin(), flags.Items.end());
    Head h;
    h.Id = note.Id;
    h.Class = note.Class & NoteClass::All;
    h.Unid = UnidText(note.Unid);
    h.Title = NoteTitle(note);
    char classText[16];
    snprintf(classText, sizeof classText, "%04X ", h.Class);
    // Four hexadecimal digits and a blank, then the folded title up to its first "|": class 0x0008
    // with "Main View|mv" gives "0008 main view". Without a "|", find gives npos and substr takes
    // the whole title. The fixed width keeps class and title from running into each other.
    h.Key = classText + Folded(h.Title.substr(0, h.Title.find('|')));
    const char* element = admin::DesignElementOf(note);
    // The buffer can be used again because Key has already copied its text.
    snprintf(classText, sizeof classText, "0x%04X", h.Class);
    h.Element = element != nullptr ? element : classText;
    out->push_back(std::move(h));
  }
  return status;
}

// Pairs the elements: by universal ID first, then the rest by class and
// title, in the order of their universal IDs.
void Match(std::vector<Head>& first, std::vector<Head>& second) {
  std::map<std::string, long> byUnid;
  for (size_t i = 0; i < second.size(); ++i) byUnid[second[i].Unid] = static_cast<long>(i);
  for (size_t i = 0; i < first.size(); ++i) {
    auto it = byUnid.find(first[i].Unid);
    if (it == byUnid.end()) continue;
    first[i].Match = it->second;
    second[static_cast<size_t>(it->second)].Match = static_cast<long>(i);
  }
  // The universal ID is the second part of the key, so elements of one class and title lie next to
  // each other, sorted by ID.
  std::multimap<std::pair<std::string, std::string>, long> byKey;
  for (size_t i = 0; i < second.size(); ++i)
    if (second[i].Match < 0) byKey.insert({{second[i].Key, second[i].Unid}, static_cast<long>(i)});
  std::vector<size_t> rest;
  for (size_t i = 0; i < first.size(); ++i)
    if (first[i].Match < 0) rest.push_back(i);
  // Sorting makes the pairing independent of the order in which the notes were listed.
  std::sort(rest.begin(), rest.end(), [&](size_t a, size_t b) { return first[a].Unid < first[b].Unid; });
  for (size_t i : rest) {
    // An empty ID sorts before every other, so this finds the lowest free ID under the key, or
    // else the entry of a later key, which the next line rejects. With IDs A1 and B1 here and C1
    // and D1 there, all of one key, A1 gets C1 and B1 gets D1.
    auto it = byKey.lower_bound({first[i].Key, std::string()});
    if (it == byKey.end() || it->first.first != first[i].Key) continue;
    first[i].Match = it->second;
    second[static_cast<size_t>(it->second)].Match = static_cast<long>(i);
    // Taken out so that the next element with this key gets the next ID and no element is paired
    // twice.
    byKey.erase(it);
  }
}

// Signatures and the import's own record differ by nature.
bool Ignored(const store::StoredItem& item) {
  return admin::IsEngineRecordItem(item.Name);
}

// The items of each name in their order, signatures left out.
std::map<std::string, std::vector<const store::StoredItem*>> ByName(const store::StoredNote& note) {
  // The pointers lead into the note's own items, so the note must outlive the map and stay
  // unchanged.
  std::map<std::string, std::vector<const store::StoredItem*>> out;
  for (const store::StoredItem& item : note.Items)
    if (!Ignored(item)) out[item.Name].push_back(&item);
  return out;
}

// Gives at most one entry for each position of a name: type is checked before flags, and flags
// before value, so a later difference at that position is not listed. An empty result means that
// nothing compared differs.
std::vector<ItemDifference> CompareItems(const store::StoredNote& a, const store::StoredNote& b) {
  std::vector<ItemDifference> out;
  auto first = ByName(a), second = ByName(b);
  std::vector<std::string> names;
  for (const auto& [name, items] : first) names.push_back(name);
  for (const auto& [name, items] : second)
    if (!first.count(name)) names.push_back(name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Indexing adds an empty list for a name the note lacks, so an item on one side only goes
    // through the same loop.
    const auto& x = first[name];
    const auto& y = second[name];
    // With three items of a name in the first note and two in the second, positions 0 and 1 are
    // compared and position 2 is "only1".
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
      if (i >= y.size()) {
        out.push_back({name, "only1", ItemValueText(*x[i], ValueLimit), ""});
      } else if (i >= x.size()) {
        out.push_back({name, "only2", "", ItemValueText(*y[i], ValueLimit)});
      } else if (x[i]->Type != y[i]->Type) {
        out.push_back({name, "type", ItemTypeName(x[i]->Type), ItemTypeName(y[i]->Type)});
      } else if (x[i]->Flags != y[i]->Flags) {
        out.push_back({name, "flags", ItemFlagsText(x[i]->Flags), ItemFlagsText(y[i]->Flags)});
      } else if (x[i]->Value != y[i]->Value) {
        // The whole values are compared but shortened texts are shown, so the two can read alike
        // when the difference lies past the cut.
        out.push_back({name, "value", ItemValueText(*x[i], ValueLimit), ItemValueText(*y[i], ValueLimit)});
      }
    }
  }
  return out;
}

nlohmann::ordered_json HeadJson(const Head& h) {
  return {{"element", h.Element}, {"class", h.Class}, {"title", h.Title}, {"unid", h.Unid}};
}

std::string HeadText(const Head& h) { return h.Element + " \"" + h.Title + "\" (UNID " + h.Unid + ")"; }

}  // namespace

int DiffCommand(Engine& engine, int argc, char** argv) {
  CommandArguments args;
  if (!ParseArguments(argc, argv, {"server1", "server2"}, {"json"}, &args) || args.Positional.size() != 2) {
    fprintf(stderr, "usage: tesseldb diff DB1 DB2 [--server1 NAME] [--server2 NAME] [--json]\n");
    return 2;
  }
  const std::string& name1 = args.Positional[0];
  const std::string& name2 = args.Positional[1];
  DbHandle db1 = OpenForReading(engine, name1, args.Value("server1"));
  if (db1 == 0) return 2;
  DbHandle db2 = OpenForReading(engine, name2, args.Value("server2"));
  if (db2 == 0) {
    // This early return does not reach the closing of both handles further down.
    engine.DbClose(db1);
    return 2;
  }
  std::vector<Head> first, second;
  NotesStatus status = Collect(engine, db1, &first);
  // Follows whichever database was read last, so that an error is printed with the right name.
  const char* failing = name1.c_str();
  if (status == 0) {
    status = Collect(engine, db2, &second);
    failing = name2.c_str();
  }
  std::vector<ElementDifference> differences;
  if (status == 0) {
    Match(first, second);
    for (const Head& h : first) {
      if (h.Match < 0) continue;
      const Head& other = second[static_cast<size_t>(h.Match)];
      store::StoredNote a, b;
      status = admin::ReadNote(engine, db1, h.Id, &a);
      failing = name1.c_str();
      if (status == 0) {
        status = admin::ReadNote(engine, db2, other.Id, &b);
        failing = name2.c_str();
      }
      if (status != 0) break;
      std::vector<ItemDifference> items = CompareItems(a, b);
      // The entries hold texts of their own, so both notes can be freed at the end of each turn.
      if (!items.empty()) differences.push_back({&h, &other, std::move(items)});
    }
  }
  // Closed before the status is looked at, which covers success and failure alike; the report
  // below needs only what is in memory.
  engine.DbClose(db1);
  engine.DbClose(db2);
  if (status != 0) {
    PrintStatusError(engine, failing, status);
    return 2;
  }

  size_t only1 = 0, only2 = 0;
  for (const Head& h : first) only1 += h.Match < 0 ? 1 : 0;
  for (const Head& h : second) only2 += h.Match < 0 ? 1 : 0;
  const bool same = only1 == 0 && only2 == 0 && differences.empty();
  if (args.Has("json")) {
    // Made as arrays from the start, so that a list without entries is written as [] and not as
    // null.
    nlohmann::ordered_json onlyFirst = nlohmann::ordered_json::array(), onlySecond = nlohmann::ordered_json::array(),
                           differ = nlohmann::ordered_json::array();
    for (const Head& h : first)
      if (h.Match < 0) onlyFirst.push_back(HeadJson(h));
    for (const Head& h : second)
      if (h.Match < 0) onlySecond.push_back(HeadJson(h));
    for (const ElementDifference& d : differences) {
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (const ItemDifference& i : d.Items)
        items.push_back({{"name", i.Name}, {"difference", i.What}, {"first", i.First}, {"second", i.Second}});
      differ.push_back({{"first", HeadJson(*d.First)}, {"second", HeadJson(*d.Second)}, {"items", items}});
    }
    PrintJson({{"first", name1},
               {"second", name2},
               {"same", same},
               {"onlyInFirst", onlyFirst},
               {"onlyInSecond", onlySecond},
               {"differ", differ}});
    return same ? 0 : 1;
  }
  PrintLine("Comparing the designs of %s and %s", name1.c_str(), name2.c_str());
  for (const Head& h : first)
    if (h.Match < 0) PrintLine("Only in %s: %s", name1.c_str(), HeadText(h).c_str());
  for (const Head& h : second)
    if (h.Match < 0) PrintLine("Only in %s: %s", name2.c_str(), HeadText(h).c_str());
  for (const ElementDifference& d : differences) {
    // Names the first database's element only; one paired by class and title has another universal
    // ID in the second.
    PrintLine("Differs: %s", HeadText(*d.First).c_str());
    for (const ItemDifference& i : d.Items) {
      if (i.What == "only1")
        PrintLine("  item %s: only in %s: %s", i.Name.c_str(), name1.c_str(), i.First.c_str());
      else if (i.What == "only2")
        PrintLine("  item %s: only in %s: %s", i.Name.c_str(), name2.c_str(), i.Second.c_str());
      else
        PrintLine("  item %s: %s %s | %s", i.Name.c_str(), i.What.c_str(), i.First.c_str(), i.Second.c_str());
    }
  }
  // Here every element is paired, so the first design's count is also the second's.
  if (same)
    PrintLine("The designs are the same: %zu elements.", first.size());
  else
    PrintLine("The designs differ: %zu elements only in %s, %zu only in %s, %zu in both that differ.", only1,
              name1.c_str(), only2, name2.c_str(), differences.size());
  return same ? 0 : 1;
}
