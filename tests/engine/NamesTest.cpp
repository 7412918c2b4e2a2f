/*
 * Checks how user names convert between their labelled and short forms, and how settings are read
 * from and written to notes.ini. The settings tests write the file directly and then ask the
 * running engine, so they also show what the engine makes of a file changed under it.
 */
#include <string>

#include "engine/EngineErrors.h"
#include "tests/support/EngineTestBed.h"

namespace {

class NamesTest : public EngineTestBed {};

// The short form drops the labels, so the way back has to work them out by position: US becomes C=
// at the end of a four-part name but O= in "Box/US". A name without a slash gets no label at all.
struct NameCase {
  const char* Canonical;
  const char* Abbreviated;
};

// Both directions: the canonical form abbreviates to the other, and the
// abbreviated form canonicalises back.
constexpr NameCase NameCases[] = {
    {"CN=Jane Doe/OU=Sales/O=Acme/C=US", "Jane Doe/Sales/Acme/US"},
    {"CN=Srv/O=Org", "Srv/Org"},
    {"CN=A/OU=B/OU=C/O=D", "A/B/C/D"},
    {"CN=Box/O=US", "Box/US"},
    {"Local", "Local"},
    {"LocalDomainServers", "LocalDomainServers"},
};

TEST_F(NamesTest, HierarchicalNamesConvertBothWays) {
  for (const NameCase& c : NameCases) {
    SCOPED_TRACE(c.Canonical);
    char out[256];
    uint16_t length = 0;
    ASSERT_EQ(Notes->AbbreviateName(c.Canonical, out, sizeof out, &length), 0);
    EXPECT_STREQ(out, c.Abbreviated);
    EXPECT_EQ(length, strlen(c.Abbreviated));
    ASSERT_EQ(Notes->CanonicalizeName(c.Abbreviated, out, sizeof out, &length), 0);
    EXPECT_STREQ(out, c.Canonical);
    // A name that already has its labels must come through unchanged, not labelled twice.
    ASSERT_EQ(Notes->CanonicalizeName(c.Canonical, out, sizeof out, &length), 0);
    EXPECT_STREQ(out, c.Canonical);
  }
}

TEST_F(NamesTest, AShortBufferIsAFailureNotACutName) {
  char out[8] = "keep";
  // "Jane Doe/Acme" needs 13 characters and a terminator, and the buffer has 8. The length may be
  // passed as null when the caller does not want it.
  EXPECT_EQ(StatusCode(Notes->AbbreviateName("CN=Jane Doe/O=Acme", out, sizeof out, nullptr)),
            EngineErr::BufferTooSmall);
}

TEST_F(NamesTest, UserNameComesFromNotesIniAndIsEmptyWithoutIt) {
  char name[256] = "x";
  ASSERT_EQ(Notes->UserName(name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  // The file appears while the engine is running, so the name cannot come from a copy read at the
  // start.
  WriteIni("UserName=CN=Jane Doe/O=Acme\n");
  ASSERT_EQ(Notes->UserName(name, sizeof name), 0);
  EXPECT_STREQ(name, "CN=Jane Doe/O=Acme");
  char value[256];
  EXPECT_FALSE(Notes->ReadSetting("ServerKeyFileName", value, sizeof value));
  // Setting names are matched without regard to case.
  EXPECT_TRUE(Notes->ReadSetting("username", value, sizeof value));
}

TEST_F(NamesTest, ASettingThatWouldAddLinesOfItsOwnIsRefused) {
  WriteIni("UserName=CN=Jane Doe/O=Acme\n");
  // A line break in the value or the name would start a second setting, and an equals sign in the
  // name would move the split: "User=Name" would read back as User. The reads below show that the
  // refused calls changed nothing.
  EXPECT_FALSE(Notes->WriteSetting("UserName", "CN=Eve/O=Acme\nServerKeyFileName=server.id"));
  EXPECT_FALSE(Notes->WriteSetting("UserName", "CN=Eve/O=Acme\r"));
  EXPECT_FALSE(Notes->WriteSetting("User=Name", "x"));
  EXPECT_FALSE(Notes->WriteSetting("Key\nServerKeyFileName", "server.id"));
  char value[256];
  EXPECT_FALSE(Notes->ReadSetting("ServerKeyFileName", value, sizeof value));
  ASSERT_TRUE(Notes->ReadSetting("UserName", value, sizeof value));
  EXPECT_STREQ(value, "CN=Jane Doe/O=Acme");
  EXPECT_TRUE(Notes->WriteSetting("UserName", "CN=Joe/O=Acme"));
  ASSERT_TRUE(Notes->ReadSetting("UserName", value, sizeof value));
  EXPECT_STREQ(value, "CN=Joe/O=Acme");
}

}  // namespace
