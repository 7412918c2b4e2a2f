// The files beside the databases as the real programs meet them: notes.ini
// values that would add lines or servers of their own, a notes.ini that
// cannot be read or starts with a byte-order mark, symbolic links in place
// of the logs and settings, the modes of what the programs make under any
// umask, tesseldb init run at once or over a key bound to another name, and
// tesseldb's read commands on a missing data directory or a full output.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sign/UserKey.h"
#include "tests/support/EngineTestBed.h"
#include "tests/support/ProgramRun.h"

namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

struct ShellRun {
  int ExitCode = -1;
  Lines Output;
  Lines Errors;
};

std::string Read(const std::string& file);

// Runs a shell command (the test's NOTESDATA inherited), @BIN@ standing for
// the built programs' folder.
ShellRun Shell(std::string command) {
  for (size_t at; (at = command.find("@BIN@")) != std::string::npos;) command.replace(at, 5, TESSELD_BIN_DIR);
  ShellRun run;
  std::string errors = (fs::temp_directory_path() / "tesseld-shell-XXXXXX").string();
  int fd = mkstemp(errors.data());
  if (fd < 0) return run;
  close(fd);
  FILE* out = popen(("(" + command + ") 2>" + errors).c_str(), "r");
  if (out != nullptr) {
    std::string text;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
    int status = pclose(out);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Output = OutputLines(text);
    run.Errors = OutputLines(Read(errors));
  }
  unlink(errors.c_str());
  return run;
}

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SettingsFilesTest : public EngineTestBed {
 protected:
  // A manifest of one form, read from files.
  std::string PublishDesign() {
    std::ofstream(Root + "/form.dxl") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";
    std::ofstream(Root + "/design.xml") << "<DESIGNMANIFEST NAME=\"Settings\" VERSION=\"1.0\">\n"
                                           "<DESIGNSET NAME=\"Forms\">\n<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\n"
                                           "file://" + Root + "/form.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n"
                                           "</DESIGNMANIFEST>\n";
    return "file://" + Root + "/design.xml";
  }

  // Whether notes.ini names a user whose key is the one user.id holds.
  bool UserNameMatchesTheKey() {
    char name[256];
    if (Notes->UserName(name, sizeof name) != 0 || name[0] == '\0') return false;
    PkeyPtr key;
    std::vector<unsigned char> recorded, own(32);
    size_t length = own.size();
    return LoadUserKey(DataDir, &key) == 0 && EVP_PKEY_get_raw_public_key(key.get(), own.data(), &length) == 1 &&
           FindSignerKey(DataDir, name, &recorded) && recorded == own;
  }
};

TEST_F(SettingsFilesTest, ServerAddRefusesAFieldThatWouldNotReadBackAndChangesNothing) {
  ASSERT_EQ(Shell("@BIN@/tesseldb server add Srv1/Acme " + Root + "/srv1").ExitCode, 0);
  const std::string before = Read(DataDir + "/notes.ini");
  struct Case {
    std::string Name;
    std::string Directory;
    std::string Problem;
  } cases[] = {
      {"\"$(printf 'CN=Srv2/O=Acme\\nServerKeyFileName=x')\"", Root + "/srv2", "the server name holds a line end"},
      {"\"$(printf 'CN=Srv2/O=Acme\\r')\"", Root + "/srv2", "the server name holds a line end"},
      {"'CN=Srv2|/etc|1/O=Acme'", Root + "/srv2", "the server name holds the field separator '|'"},
      {"'junk=x'", Root + "/srv2", "the server name is not in canonical form"},
      {"' Srv2'", Root + "/srv2", "the server name is not in canonical form"},
      {"Srv2/Acme", "'" + Root + "/a|b'", "the directory holds the field separator '|'"},
      {"Srv2/Acme", "\"$(printf '" + Root + "/a\\nServer.9=CN=X')\"", "the directory holds a line end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + " " + c.Directory);
    ShellRun run = Shell("@BIN@/tesseldb server add " + c.Name + " " + c.Directory);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, (Lines{"tesseldb: the server is not registered: " + c.Problem}));
    EXPECT_EQ(Read(DataDir + "/notes.ini"), before);
  }
  // Nothing was made for the directories refused.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root), fs::directory_iterator()), 2);
  EXPECT_FALSE(Notes->ReadSetting("ServerKeyFileName", nullptr, 0));
}

TEST_F(SettingsFilesTest, AByteOrderMarkIsSkippedAndAnUnreadableNotesIniStopsTheRun) {
  std::string manifest = PublishDesign();
  WriteIni("\xEF\xBB\xBFUserName=CN=Jane Doe/O=Acme\n");
  ShellRun run = Shell("@BIN@/tesseld Local bom.nsf " + manifest);
  ASSERT_EQ(run.ExitCode, 0);
  ShellRun acl = Shell("@BIN@/tesseldb acl bom.nsf");
  ASSERT_EQ(acl.ExitCode, 0);
  ASSERT_FALSE(acl.Output.empty());
  EXPECT_EQ(acl.Output[0], "1. CN=Jane Doe/O=Acme  level 6 (Manager)  flags 0x0020  roles -");

  const Lines refused = {"Quorvane (Tesseld) Version: 2.1.0 Build 59 is starting.",
                         "KVR0006S: Unable to start the Notes runtime.",
                         "API ERROR: LCL (0x0270 - PKG_NSF+112), means: The settings file notes.ini of the data "
                         "directory cannot be read",
                         "QMB0030S: Unable to start program execution."};
  // A directory, then a link to a readable file: neither is read.
  fs::remove(DataDir + "/notes.ini");
  fs::create_directory(DataDir + "/notes.ini");
  run = Shell("@BIN@/tesseld Local unread.nsf " + manifest);
  EXPECT_EQ(run.ExitCode, 16);
  EXPECT_EQ(run.Output, refused);
  fs::remove(DataDir + "/notes.ini");
  std::ofstream(Root + "/elsewhere.ini") << "UserName=CN=Mallory/O=Acme\n";
  fs::create_symlink(Root + "/elsewhere.ini", DataDir + "/notes.ini");
  run = Shell("@BIN@/tesseld Local linked.nsf " + manifest);
  EXPECT_EQ(run.ExitCode, 16);
  EXPECT_EQ(run.Output, refused);
  EXPECT_FALSE(fs::exists(DataDir + "/unread.nsf"));
  EXPECT_FALSE(fs::exists(DataDir + "/linked.nsf"));
  // tesseldb neither reads nor replaces it.
  run = Shell("@BIN@/tesseldb init --user Eve/Acme");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(Read(Root + "/elsewhere.ini"), "UserName=CN=Mallory/O=Acme\n");
  EXPECT_TRUE(fs::is_symlink(DataDir + "/notes.ini"));
}

TEST_F(SettingsFilesTest, LogsAndKeysAreNotReadOrWrittenThroughALink) {
  std::string manifest = PublishDesign();
  ASSERT_EQ(Shell("@BIN@/tesseldb init --user Jane/Acme --server-identity").ExitCode, 0);
  std::ofstream(Root + "/target.log") << "kept\n";
  fs::create_symlink(Root + "/target.log", DataDir + "/console.log");
  ShellRun run = Shell("@BIN@/tesseld Local console.nsf " + manifest);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Read(Root + "/target.log"), "kept\n");

  // signers.keys as a link: the signature's signer is not known.
  ASSERT_EQ(Shell("@BIN@/tesseld Local signed.nsf " + manifest + " -S").ExitCode, 0);
  ASSERT_EQ(Shell("@BIN@/tesseldb verify signed.nsf").ExitCode, 0);
  fs::rename(DataDir + "/signers.keys", Root + "/signers.keys");
  fs::create_symlink(Root + "/signers.keys", DataDir + "/signers.keys");
  run = Shell("@BIN@/tesseldb verify signed.nsf");
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_FALSE(run.Output.empty());
  EXPECT_NE(run.Output[0].find("no public key is recorded for the signer 'CN=Jane/O=Acme'"), std::string::npos)
      << run.Output[0];
}

TEST_F(SettingsFilesTest, WhatTheProgramsMakeIsPrivateWhateverTheUmask) {
  std::string manifest = PublishDesign();
  for (mode_t mask : {mode_t(000), mode_t(0222), mode_t(0777)}) {
    SCOPED_TRACE(mask);
    std::string data = Root + "/data" + std::to_string(mask) + "/notes";
    mode_t saved = umask(mask);
    ShellRun init = Shell("NOTESDATA=" + data + " @BIN@/tesseldb init --user Jane/Acme --server-identity");
    ShellRun server = Shell("NOTESDATA=" + data + " @BIN@/tesseldb server add Srv/Acme " + data + "/srv/one");
    ShellRun run = Shell("NOTESDATA=" + data + " @BIN@/tesseld Local apps/crm.nsf " + manifest + " -S");
    umask(saved);
    EXPECT_EQ(init.ExitCode, 0);
    EXPECT_EQ(server.ExitCode, 0);
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_TRUE(fs::exists(data + "/console.log"));
    ASSERT_TRUE(fs::exists(data + "/apps/crm.nsf"));
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root + "/data" + std::to_string(mask))) {
      struct stat st;
      ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u);
      ++files;
    }
    EXPECT_GE(files, 10u);  // data, notes.ini, its lock, user.id, signers.keys, names.nsf, console.log, srv, apps, crm.nsf ...
  }
}

TEST_F(SettingsFilesTest, InitNamesTheUserOnlyOnceItsKeyIsRecorded) {
  // A dangling link in place of user.id: no key can be made, and no name written.
  fs::create_symlink(Root + "/nowhere.id", DataDir + "/user.id");
  ShellRun run = Shell("@BIN@/tesseldb init --user Jane/Acme");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(Notes->ReadSetting("UserName", nullptr, 0));
  EXPECT_FALSE(fs::exists(Root + "/nowhere.id"));
  fs::remove(DataDir + "/user.id");

  // Inits at once, each for another user: one binds the new key, the others
  // are refused, and notes.ini names the one whose key is recorded.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (const char* file : {"/notes.ini", "/user.id", "/signers.keys"}) fs::remove(DataDir + file);
    std::string all;
    for (int i = 0; i < 6; ++i)
      all += "@BIN@/tesseldb init --user User" + std::to_string(i) + "/Acme >/dev/null 2>&1; echo $? & ";
    ShellRun inits = Shell(all + "wait");
    EXPECT_EQ(std::count(inits.Output.begin(), inits.Output.end(), "0"), 1);
    EXPECT_EQ(std::count(inits.Output.begin(), inits.Output.end(), "1"), 5);
    EXPECT_TRUE(UserNameMatchesTheKey());
  }

  // With --force each binds the key to its name as well, and whichever
  // comes last is named with it.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::string all;
    for (int i = 0; i < 6; ++i)
      all += "@BIN@/tesseldb init --force --user Forced" + std::to_string(i) + "/Acme >/dev/null 2>&1; echo $? & ";
    ShellRun inits = Shell(all + "wait");
    EXPECT_EQ(std::count(inits.Output.begin(), inits.Output.end(), "0"), 6);
    EXPECT_TRUE(UserNameMatchesTheKey());
  }
}

TEST_F(SettingsFilesTest, AKeyIsBoundToAnotherNameOnlyWithForce) {
  ASSERT_EQ(Shell("@BIN@/tesseldb init --user Jane/Acme").ExitCode, 0);
  const std::string signers = Read(DataDir + "/signers.keys");
  ShellRun run = Shell("@BIN@/tesseldb init --user Eve/Acme");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, (Lines{"Data directory: " + DataDir}));
  EXPECT_EQ(run.Errors, (Lines{"tesseldb: user.id is the key of 'CN=Jane/O=Acme'; --force binds it to "
                               "'CN=Eve/O=Acme' as well"}));
  EXPECT_EQ(Read(DataDir + "/signers.keys"), signers);
  char name[256];
  ASSERT_EQ(Notes->UserName(name, sizeof name), 0);
  EXPECT_STREQ(name, "CN=Jane/O=Acme");

  run = Shell("@BIN@/tesseldb init --user Eve/Acme --force");
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(Notes->UserName(name, sizeof name), 0);
  EXPECT_STREQ(name, "CN=Eve/O=Acme");
  EXPECT_TRUE(UserNameMatchesTheKey());
  // What Jane signed still verifies: her record stays.
  std::vector<unsigned char> jane, eve;
  ASSERT_TRUE(FindSignerKey(DataDir, "CN=Jane/O=Acme", &jane));
  ASSERT_TRUE(FindSignerKey(DataDir, "CN=Eve/O=Acme", &eve));
  EXPECT_EQ(jane, eve);
  // The same name again is no rebinding.
  EXPECT_EQ(Shell("@BIN@/tesseldb init --user Eve/Acme").ExitCode, 0);
}

TEST_F(SettingsFilesTest, ReadCommandsNeedTheDataDirectoryAndAWritableOutput) {
  const std::string missing = Root + "/missing/notesdata";
  for (const char* command : {"info x.nsf", "acl x.nsf", "notes x.nsf", "show x.nsf 0x4", "verify x.nsf"}) {
    SCOPED_TRACE(command);
    ShellRun run = Shell("NOTESDATA=" + missing + " @BIN@/tesseldb " + command);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, (Lines{"tesseldb: cannot start the engine: The data directory does not exist (0x0271)"}));
    run = Shell("unset NOTESDATA; HOME=" + missing + " @BIN@/tesseldb " + command);
    EXPECT_EQ(run.ExitCode, 1);
  }
  EXPECT_FALSE(fs::exists(Root + "/missing"));

  ASSERT_EQ(Shell("@BIN@/tesseldb init --user Jane/Acme").ExitCode, 0);
  for (const char* command : {"info names.nsf", "acl names.nsf --json", "notes names.nsf", "verify names.nsf"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Shell(std::string("@BIN@/tesseldb ") + command + " >/dev/null").ExitCode, 0);
    ShellRun run = Shell(std::string("@BIN@/tesseldb ") + command + " >/dev/full");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors, (Lines{"tesseldb: cannot write the output: No space left on device"}));
  }
}

}  // namespace
