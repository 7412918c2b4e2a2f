// The importer reads nothing but its input: no entity is declared or
// expanded, no DTD is loaded, nothing is fetched over the network, and
// nesting is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/dxl/DxlStatus.h"
#include "tests/engine/DxlTestFixture.h"

namespace {

// A TCP port on the loopback interface that records whether anyone connected.
class Listener {
 public:
  // The zeroed address leaves the port at 0, so bind takes a free port that the system picks and
  // parallel runs do not collide. Only getsockname tells which one, so it must come after bind and
  // before Port_ is set.
  Listener() {
    Fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (Fd_ < 0 || bind(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(Fd_, 4) != 0 ||
        getsockname(Fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no listening socket";
    Port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(Fd_); }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(Port_) + path; }
  // A listening socket polls as readable once a connection waits in its queue, so nothing has to
  // accept it. The timeout of 0 makes this a look at the present moment: ask only after the import
  // has returned.
  bool Connected() const {
    pollfd p{Fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  int Fd_ = -1;
  uint16_t Port_ = 0;
};

class DxlSafetyTest : public DxlImporterTest {
 protected:
  // A local file the documents try to reach.
  std::string SecretFile() {
    std::string file = DataDir + "/secret.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path goes into a document.
    std::ofstream(file) << "TOP-SECRET";
    return file;
  }
  bool AnyItemHolds(const std::string& text) {
    for (const auto& note : ImportedNotes())
      for (const auto& item : note.Items)
        if (ValueText(item).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DxlSafetyTest, EntityDeclarationsAreRefusedBeforeTheParserSeesThem) {
  Listener listener;
  // The three cases share their first two lines, so one expected log serves all of them. In
  // "<!DOCTYPE form [" the bracket that opens the subset is character 16, which is the column
  // reported.
  const std::string cases[] = {
      "<?xml version='1.0'?>\n<!DOCTYPE form [\n<!ENTITY x SYSTEM 'file://" + SecretFile() +
          "'>\n]>\n<form name='A'><item name='T'><text>&x;</text></item></form>",
      "<?xml version='1.0'?>\n<!DOCTYPE form [\n<!ENTITY x SYSTEM '" + listener.Url("/x") +
          "'>\n]>\n<form name='A'><item name='T'><text>&x;</text></item></form>",
      "<?xml version='1.0'?>\n<!DOCTYPE form [\n<!ENTITY % p SYSTEM '" + listener.Url("/p.dtd") +
          "'> %p;\n]>\n<form name='A'/>",
  };
  for (const std::string& dxl : cases) {
    SCOPED_TRACE(dxl);
    // Pieces of 7 bytes split the nine characters of "<!DOCTYPE" over at least two reads, so the
    // refusal cannot depend on seeing the declaration whole.
    EXPECT_EQ(StatusCode(Import(dxl, 7)), DxlErr::Unreadable);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Error at line 2, column 16: a document type declaration with an internal subset is "
                              "not accepted",
                              "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                          }));
  }
  EXPECT_FALSE(AnyItemHolds("TOP-SECRET"));
  EXPECT_TRUE(ImportedNotes().empty());
  EXPECT_FALSE(listener.Connected());
}

TEST_F(DxlSafetyTest, BillionLaughsEndsAtOnce) {
  std::string dxl = "<?xml version='1.0'?>\n<!DOCTYPE lolz [\n <!ENTITY lol 'lol'>\n";
  for (int i = 1; i <= 9; ++i) {
    dxl += " <!ENTITY lol" + std::to_string(i) + " '";
    // Each entity holds ten references to the one before it, and lol1 refers to the plain lol.
    // Expanded, lol9 would be 10^9 copies of three letters, about 3 GB, so a test that ends
    // quickly shows that nothing was expanded.
    for (int k = 0; k < 10; ++k) dxl += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    dxl += "'>\n";
  }
  dxl += "]>\n<form name='&lol9;'><item name='T'><text>&lol9;</text></item></form>\n";
  EXPECT_EQ(StatusCode(Import(dxl)), DxlErr::Unreadable);
  EXPECT_EQ(LogLines().front(),
            "Error at line 2, column 16: a document type declaration with an internal subset is not accepted");
  EXPECT_TRUE(ImportedNotes().empty());
}

TEST_F(DxlSafetyTest, AnExternalDtdIsNeitherFetchedNorRead) {
  Listener listener;
  // An external identifier without a bracketed subset is accepted: the note is imported and the
  // DTD's address is left alone.
  ASSERT_EQ(Import("<!DOCTYPE form SYSTEM '" + listener.Url("/dxl.dtd") + "'>\n<form name='Plain'/>"), 0);
  EXPECT_FALSE(Notes->DXLImporterLoggedError(Importer)) << LogText();
  EXPECT_EQ(ImportedNotes().size(), 1u);
  EXPECT_FALSE(listener.Connected());

  // Entities the external DTD would declare stay unknown.
  std::string dtd = DataDir + "/entities.dtd";
  std::ofstream(dtd) << "<!ENTITY secret SYSTEM 'file://" << SecretFile() << "'>\n";
  // The name is 'secret' only in the DTD file, so the reference is an undefined entity. Column 48
  // is just past it: 18 characters of form tag, 15 of item tag, 6 of text tag and 8 of reference
  // make 47. The call still returns 0, and the failure shows in the log.
  EXPECT_EQ(Import("<!DOCTYPE form SYSTEM 'file://" + dtd +
                   "'>\n<form name='Leak'><item name='T'><text>&secret;</text></item></form>"),
            0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Error at line 2, column 48: the document is not well-formed XML: Entity 'secret' not "
                            "defined",
                            "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                        }));
  EXPECT_FALSE(AnyItemHolds("TOP-SECRET"));
  // The one note is 'Plain' from the first import; 'Leak' added nothing.
  EXPECT_EQ(ImportedNotes().size(), 1u);
}

TEST_F(DxlSafetyTest, NestingIsBounded) {
  std::string dxl = "<form name='Deep'><item name='X'>";
  // The nth <a> has depth n + 1, so the 127th has depth 128, the first one outside 0 to 127. The
  // two tags before take 33 characters and 126 times "<a>" takes 378, which puts the 127th at
  // column 412.
  for (int i = 0; i < 300; ++i) dxl += "<a>";
  for (int i = 0; i < 300; ++i) dxl += "</a>";
  dxl += "</item></form>";
  EXPECT_EQ(Import(dxl), 0);
  // The form is depth 0, the item 1, the first <a> 2: the 127th <a> is too deep.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Error at line 1, column 412: elements are nested deeper than 128 levels",
                            "Imported 0 notes (0 replaced), 1 errors, 0 warnings.",
                        }));
  EXPECT_TRUE(ImportedNotes().empty());
}

}  // namespace
