// The built tesseld with nobody reading its output (a pipe into "head -1"
// that has gone): every line fails to be written, and the run still builds
// the whole database and ends with its own exit code.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDataDir.h"

namespace {

// Matches text anywhere within a line, so callers can leave out whatever surrounds it; no lines at
// all gives false.
bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(ClosedOutputTest, ARunWhoseReaderHasGoneStillBuildsTheWholeDatabase) {
  TempDataDir data;
  ASSERT_EQ(0, RunBuiltProgram("tesseldb", {"init", "--user", "CN=Pipe User/O=Quorvane"}, data.Path()).ExitCode);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before tesseld reads it.
  std::ofstream(data.Path() + "/order.dxl")
      << "<form name=\"Order\"><item name=\"Body\"><text>An order.</text></item></form>\n";
  std::ofstream(data.Path() + "/m.xml") << "<DESIGNMANIFEST NAME=\"Pipe\" VERSION=\"1.0\">\n<DESIGNSET NAME=\"Forms\">\n"
                                           "<DESIGNELEMENT NAME=\"Order\" TYPE=\"FORM\">\nfile://"
                                        << data.Path()
                                        << "/order.dxl\n</DESIGNELEMENT>\n</DESIGNSET>\n</DESIGNMANIFEST>\n";

  StartedProgram started = StartBuiltProgram(
      "tesseld", {"Local", "pipe.nsf", "file://" + data.Path() + "/m.xml", "-V"}, {"NOTESDATA=" + data.Path()});
  ASSERT_GE(started.Pid, 0);
  // Must come before waitpid: with the read end gone a write fails with EPIPE, whereas an open but
  // unread pipe could fill up and block the run forever.
  close(started.Output);
  int status = 0;
  ASSERT_EQ(started.Pid, waitpid(started.Pid, &status, 0));
  // SIGPIPE's default action would end the process here by signal; WEXITSTATUS means something
  // only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));

  // The run's own lines are lost, so the database is examined by separate tesseldb processes. The
  // manifest's NAME Pipe and VERSION 1.0 reappear in the expected title.
  ProgramRunResult info = RunBuiltProgram("tesseldb", {"info", "pipe.nsf"}, data.Path());
  EXPECT_TRUE(Holds(info.Lines, "Title: New Pipe v1.0 Database")) << "the title was not set";
  ProgramRunResult notes = RunBuiltProgram("tesseldb", {"notes", "pipe.nsf"}, data.Path());
  EXPECT_TRUE(Holds(notes.Lines, "Order")) << "the form was not imported";
}

}  // namespace
