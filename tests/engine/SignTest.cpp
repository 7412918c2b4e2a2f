// Signing notes with the user's ID and checking the signatures.
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "engine/EngineErrors.h"
#include "engine/sign/NoteSignature.h"
#include "engine/sign/SignStatus.h"
#include "engine/sign/UserKey.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

constexpr const char* Jane = "CN=Jane Doe/O=Acme";

std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SignTest : public EngineDbTest {
 protected:
  void SetUp() override {
    EngineDbTest::SetUp();
    ASSERT_TRUE(Notes->WriteSetting("UserName", Jane));
    ASSERT_EQ(CreateUserKeyPair(DataDir, Jane), 0);
  }
  // A saved note with a few items, signed unless told otherwise.
  NoteId MakeNote(bool sign) {
    NoteHandle note = 0;
    EXPECT_EQ(Notes->NoteCreate(Db, &note), 0);
    EXPECT_EQ(Notes->ItemSetText(note, "Subject", "Hello", 0xFFFF), 0);
    double number = 4.5;
    EXPECT_EQ(Notes->ItemAppend(note, ItemFlagSummary, "Count", ItemType::Number, &number, sizeof number), 0);
    if (sign) {
      EXPECT_EQ(Notes->NoteSign(note), 0);
    }
    EXPECT_EQ(Notes->NoteUpdate(note, 0), 0);
    NoteId id = 0;
    Notes->NoteGetInfo(note, NoteField::Id, &id);
    EXPECT_EQ(Notes->NoteClose(note), 0);
    return id;
  }
  store::StoredNote Read(NoteId id) {
    store::StoredNote note;
    EXPECT_EQ(Store().ReadNote(id, &note), 0);
    return note;
  }
  SignatureCheck Check(const store::StoredNote& note, std::string* signer = nullptr) {
    std::string name;
    SignatureCheck check = CheckNoteSignature(DataDir, note, &name);
    if (signer) *signer = name;
    return check;
  }
};

TEST_F(SignTest, UserIdIsPrivateAndKeptOnASecondInit) {
  struct stat info {};
  ASSERT_EQ(stat((DataDir + "/user.id").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  std::string key = FileText(DataDir + "/user.id");
  EXPECT_EQ(key.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  std::string signers = FileText(DataDir + "/signers.keys");
  EXPECT_EQ(signers.size(), 44 + 1 + strlen(Jane) + 1);
  EXPECT_EQ(signers.substr(45), std::string(Jane) + "\n");

  ASSERT_EQ(CreateUserKeyPair(DataDir, Jane), 0);
  EXPECT_EQ(FileText(DataDir + "/user.id"), key);
  EXPECT_EQ(FileText(DataDir + "/signers.keys"), signers);
  EXPECT_EQ(StatusCode(CreateUserKeyPair(DataDir, "")), SignErr::NoUser);
}

TEST_F(SignTest, SignedNoteVerifiesWithItsSigner) {
  store::StoredNote note = Read(MakeNote(true));
  std::string signer;
  EXPECT_EQ(Check(note, &signer), SignatureCheck::Valid);
  EXPECT_EQ(signer, Jane);
  const store::StoredItem* signature = FindItem(note, "$Signature");
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ(signature->Type, ItemType::Raw);
  EXPECT_EQ(signature->Value.size(), 65u);
  EXPECT_EQ(Check(Read(MakeNote(false))), SignatureCheck::Unsigned);
}

TEST_F(SignTest, SigningAgainAfterAChangeReplacesTheSignature) {
  NoteId id = MakeNote(true);
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  ASSERT_EQ(Notes->ItemSetText(note, "Subject", "Changed", 0xFFFF), 0);
  ASSERT_EQ(Notes->NoteSign(note), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  store::StoredNote stored = Read(id);
  EXPECT_EQ(Check(stored), SignatureCheck::Valid);
  size_t signatures = 0;
  for (const auto& item : stored.Items) signatures += item.Name == "$Signature";
  EXPECT_EQ(signatures, 1u);
}

TEST_F(SignTest, ChangeSavedWithoutSigningAgainLeavesTheNoteUnsigned) {
  NoteId id = MakeNote(true);
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, id, 0, &note), 0);
  ASSERT_EQ(Notes->ItemSetText(note, "Subject", "Changed", 0xFFFF), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  store::StoredNote stored = Read(id);
  EXPECT_EQ(Check(stored), SignatureCheck::Unsigned);
  EXPECT_EQ(FindItem(stored, "$Signer"), nullptr);

  // Saving a signed note whose items did not change keeps its signature.
  NoteId kept = MakeNote(true);
  ASSERT_EQ(Notes->NoteOpen(Db, kept, 0, &note), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  EXPECT_EQ(Check(Read(kept)), SignatureCheck::Valid);
}

TEST_F(SignTest, EveryChangeToTheItemsBreaksTheSignature) {
  // A second signer, so that a forged signer name finds a key that does not fit.
  PkeyPtr other;
  {
    EVP_PKEY* made = nullptr;
    PkeyContextPtr context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    ASSERT_EQ(EVP_PKEY_keygen_init(context.get()), 1);
    ASSERT_EQ(EVP_PKEY_keygen(context.get(), &made), 1);
    other.reset(made);
    std::vector<unsigned char> raw(32);
    size_t length = raw.size();
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(made, raw.data(), &length), 1);
    ASSERT_EQ(RegisterSigner(DataDir, "CN=Mallory/O=Acme", raw), 0);
  }
  const store::StoredNote signed_ = Read(MakeNote(true));
  auto item = [](store::StoredNote& n, const char* name) -> store::StoredItem& {
    for (auto& i : n.Items)
      if (i.Name == name) return i;
    throw std::runtime_error(name);
  };
  struct Tamper {
    const char* What;
    void (*Apply)(store::StoredNote&, decltype(item)&);
  } tampers[] = {
      {"value", [](store::StoredNote& n, decltype(item)& i) { i(n, "Subject").Value.back() ^= 1; }},
      {"type", [](store::StoredNote& n, decltype(item)& i) { i(n, "Count").Type = ItemType::Text; }},
      {"flags", [](store::StoredNote& n, decltype(item)& i) { i(n, "Subject").Flags ^= ItemFlagSummary; }},
      {"name", [](store::StoredNote& n, decltype(item)& i) { i(n, "Subject").Name = "Subjekt"; }},
      {"added item", [](store::StoredNote& n, decltype(item)&) { n.Items.push_back({"Extra", ItemType::Text, 0, {}}); }},
      {"removed item", [](store::StoredNote& n, decltype(item)&) { n.Items.erase(n.Items.begin()); }},
      {"class", [](store::StoredNote& n, decltype(item)&) { n.Class = NoteClass::Form; }},
      {"universal ID", [](store::StoredNote& n, decltype(item)&) { n.Unid.Note[0] ^= 1; }},
      {"signature", [](store::StoredNote& n, decltype(item)& i) { i(n, "$Signature").Value[10] ^= 0x80; }},
      {"short signature", [](store::StoredNote& n, decltype(item)& i) { i(n, "$Signature").Value.resize(63); }},
      {"signer", [](store::StoredNote& n, decltype(item)& i) {
         std::string forged = "CN=Mallory/O=Acme";
         i(n, "$Signer").Value.assign(forged.begin(), forged.end());
       }},
  };
  for (const Tamper& t : tampers) {
    SCOPED_TRACE(t.What);
    store::StoredNote changed = signed_;
    t.Apply(changed, item);
    EXPECT_EQ(Check(changed), SignatureCheck::Invalid);
  }
  // The order the items are kept in is not part of what is signed.
  store::StoredNote reordered = signed_;
  std::reverse(reordered.Items.begin(), reordered.Items.end());
  EXPECT_EQ(Check(reordered), SignatureCheck::Valid);
}

TEST_F(SignTest, AGreatNoteIsSignedWithItsValuesLeftInTheStore) {
  // Values over 64 KiB stay in the store while the note is open: signing
  // reads them in pieces, and the save writes only what changed.
  std::vector<unsigned char> great(3u << 20);
  for (size_t i = 0; i < great.size(); ++i) great[i] = static_cast<unsigned char>(i * 7 + i / 4099);
  store::StoredNote made;
  made.Class = NoteClass::Form;
  made.Items = {{"$TITLE", ItemType::Text, ItemFlagSummary, {'G'}}, {"Body", ItemType::Raw, 0, great},
                {"Tail", ItemType::Raw, 0, std::vector<unsigned char>(70000, 'T')}};
  ASSERT_EQ(Store().WriteNote(&made), 0);

  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, made.Id, 0, &note), 0);
  uint32_t length = 0;
  ASSERT_EQ(Notes->ItemInfo(note, "Body", nullptr, nullptr, nullptr, &length), 0);
  EXPECT_EQ(length, 2 + great.size());
  ASSERT_EQ(Notes->NoteSign(note), 0);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  // Locking a value brings it from the store; the note saves again as it is.
  BlockId tail{};
  ASSERT_EQ(Notes->ItemInfo(note, "Tail", nullptr, nullptr, &tail, nullptr), 0);
  const auto* bytes = static_cast<const unsigned char*>(Notes->BlockLock(tail));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[2], 'T');
  Notes->BlockUnlock(tail);
  ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
  ASSERT_EQ(Notes->NoteClose(note), 0);

  store::StoredNote stored = Read(made.Id);
  std::vector<std::string> names;
  for (const auto& item : stored.Items) names.push_back(item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"$TITLE", "Body", "Tail", "$Signer", "$Signature"}));
  EXPECT_TRUE(stored.Items[1].Value == great);
  EXPECT_EQ(stored.Items[2].Value, std::vector<unsigned char>(70000, 'T'));
  EXPECT_EQ(Check(stored), SignatureCheck::Valid);
  std::vector<NoteId> recorded;
  ASSERT_EQ(Store().SignedNotes(&recorded), 0);
  EXPECT_EQ(recorded, std::vector<NoteId>{made.Id});
}

TEST_F(SignTest, ANoteOfManyValuesIsSignedAndSavedAgainWithMostOfThemLeftInTheStore) {
  // An open reads values while they come to 1 MiB; the others, the signer
  // and the signature among them, stay in the store. The note is signed,
  // and saved again still signed, every value in its place.
  store::StoredNote made;
  made.Class = NoteClass::Form;
  for (int i = 0; i < 40; ++i)
    made.Items.push_back({"Piece" + std::to_string(i), ItemType::Raw, 0,
                          std::vector<unsigned char>(60000, static_cast<unsigned char>('a' + i % 26))});
  const std::vector<store::StoredItem> parts = made.Items;
  ASSERT_EQ(Store().WriteNote(&made), 0);
  for (bool sign : {true, false}) {
    SCOPED_TRACE(sign ? "signed" : "saved again");
    NoteHandle note = 0;
    ASSERT_EQ(Notes->NoteOpen(Db, made.Id, 0, &note), 0);
    if (sign) {
      ASSERT_EQ(Notes->NoteSign(note), 0);
    }
    ASSERT_EQ(Notes->NoteUpdate(note, 0), 0);
    ASSERT_EQ(Notes->NoteClose(note), 0);

    store::StoredNote stored = Read(made.Id);
    ASSERT_EQ(stored.Items.size(), parts.size() + 2);
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(stored.Items[i].Name, parts[i].Name);
      EXPECT_TRUE(stored.Items[i].Value == parts[i].Value) << parts[i].Name;
    }
    EXPECT_EQ(stored.Items[parts.size()].Name, SignerItemName);
    EXPECT_EQ(Check(stored), SignatureCheck::Valid);
    std::vector<NoteId> recorded;
    ASSERT_EQ(Store().SignedNotes(&recorded), 0);
    EXPECT_EQ(recorded, std::vector<NoteId>{made.Id});
  }
}

TEST_F(SignTest, AGreatNoteDeletedWhileOpenIsNotSavedWithoutItsValues) {
  store::StoredNote made;
  made.Class = NoteClass::Form;
  made.Items = {{"Body", ItemType::Raw, 0, std::vector<unsigned char>(100000, 'B')}};
  ASSERT_EQ(Store().WriteNote(&made), 0);
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteOpen(Db, made.Id, 0, &note), 0);
  ASSERT_EQ(Store().DeleteNote(made.Id), 0);
  EXPECT_EQ(StatusCode(Notes->NoteUpdate(note, 0)), Err::NoteMissing);
  ASSERT_EQ(Notes->NoteClose(note), 0);
  store::StoredNote gone;
  EXPECT_EQ(StatusCode(Store().ReadNote(made.Id, &gone)), Err::NoteMissing);
}

TEST_F(SignTest, SignerWithoutARecordedKeyIsUnknown) {
  store::StoredNote note = Read(MakeNote(true));
  ASSERT_EQ(remove((DataDir + "/signers.keys").c_str()), 0);
  EXPECT_EQ(Check(note), SignatureCheck::UnknownSigner);
}

TEST_F(SignTest, SigningNeedsANamedUserAndTheirId) {
  NoteHandle note = 0;
  ASSERT_EQ(Notes->NoteCreate(Db, &note), 0);
  ASSERT_EQ(remove((DataDir + "/user.id").c_str()), 0);
  EXPECT_EQ(StatusCode(Notes->NoteSign(note)), SignErr::NoKey);
  ASSERT_TRUE(Notes->WriteSetting("UserName", ""));
  EXPECT_EQ(StatusCode(Notes->NoteSign(note)), SignErr::NoUser);
  EXPECT_EQ(StatusCode(Notes->NoteSign(note + 1000)), EngineErr::InvalidHandle);
  char text[200];
  for (NotesStatus code : {SignErr::NoUser, SignErr::NoKey, SignErr::Crypto, SignErr::KeyStore})
    EXPECT_GT(Notes->ErrorText(code, text, sizeof(text)), 0) << code;
  EXPECT_EQ(Notes->NoteClose(note), 0);
}

}  // namespace
