/*
 * Checks the POSIX system services: texts for error codes, the last error, the clock and sleep,
 * and finding a library's functions by name. Calls that fail return zero or null and leave their
 * code in the last error. The tests of such failures set it to 0 beforehand, so that an older code
 * cannot pass for the new one. The HTTP client reports through the same object, which it is given
 * when constructed.
 */
#include "platform/posix/PosixSystemApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/HttpApi.h"
#include "platform/NotesLibrary.h"
#include "platform/posix/CurlHttpApi.h"
#include "platform/posix/PlatformMessages.h"

namespace {

// Text is the whole expected message, including the line break that ends it.
struct MessageCase {
  uint32_t Code;
  const char* Text;
};

TEST(PosixSystemApiTest, MessageTextGivesTheTableFirstThenTheErrnoTexts) {
  const MessageCase cases[] = {
      {HttpError::Timeout, "The operation timed out\r\n"},
      {HttpError::NameNotResolved, "The server name or address could not be resolved\r\n"},
      {HttpError::CannotConnect, "A connection with the server could not be established\r\n"},
      // 6 is also an errno value; the platform code's own text wins.
      {HttpError::InvalidHandle, "The handle is invalid.\r\n"},
      {2, "No such file or directory\r\n"},
  };
  PosixSystemApi system;
  for (const MessageCase& c : cases) {
    char text[512];
    size_t length = system.MessageText(c.Code, text, sizeof text);
    EXPECT_STREQ(c.Text, text) << c.Code;
    // The returned length leaves out the terminating null.
    EXPECT_EQ(strlen(c.Text), length) << c.Code;
  }
}

TEST(PosixSystemApiTest, EveryHttpCodeHasATextEndingInALineBreak) {
  const uint32_t codes[] = {HttpError::Timeout,           HttpError::InvalidUrl,
                            HttpError::UnrecognizedScheme, HttpError::NameNotResolved,
                            HttpError::OperationCancelled, HttpError::IncorrectHandleState,
                            HttpError::ConnectionError,    HttpError::CannotConnect,
                            HttpError::InvalidServerResponse, HttpError::SecureFailure,
                            HttpError::HeaderNotFound,     HttpError::OutOfMemory,
                            HttpError::InvalidParameter,   HttpError::InvalidHandle};
  for (uint32_t code : codes) {
    const char* text = PlatformMessageText(code);
    // Stops here on null, since a std::string cannot be built from it.
    ASSERT_NE(nullptr, text) << code;
    std::string s(text);
    // More than two characters, so a line break with no words before it does not pass.
    EXPECT_GT(s.size(), 2u);
    EXPECT_EQ("\r\n", s.substr(s.size() - 2)) << code;
  }
}

TEST(PosixSystemApiTest, AnUnknownCodeHasNoTextAndSaysWhy) {
  PosixSystemApi system;
  // Filled beforehand, so the empty string below shows that the failing call cleared the buffer.
  char text[512] = "unchanged";
  system.SetLastError(0);
  EXPECT_EQ(0u, system.MessageText(0x7FFF1234u, text, sizeof text));
  EXPECT_STREQ("", text);
  EXPECT_EQ(SystemError::MessageNotFound, system.LastError());
  // The code for a missing message has a message itself, so a caller can always show why the
  // lookup failed.
  EXPECT_NE(0u, system.MessageText(system.LastError(), text, sizeof text));
}

TEST(PosixSystemApiTest, MessageTextIsCutToTheBuffer) {
  PosixSystemApi system;
  char text[8];
  // Seven characters and the terminating null fill the 8 bytes. The result is the length of the
  // cut text, not of the full message.
  EXPECT_EQ(7u, system.MessageText(HttpError::Timeout, text, sizeof text));
  EXPECT_STREQ("The ope", text);
}

TEST(PosixSystemApiTest, AFailedHttpCallLeavesItsCodeForTheSystemServices) {
  PosixSystemApi system;
  CurlHttpApi http(system);
  system.SetLastError(0);
  // No client was opened, so 12345 is not a handle of this object and Connect fails before any
  // network use.
  EXPECT_EQ(0u, http.Connect(12345, "host", 80));
  EXPECT_EQ(HttpError::InvalidHandle, system.LastError());
}

TEST(PosixSystemApiTest, TheClockNeverGoesBackAndSleepWaits) {
  PosixSystemApi system;
  int64_t before = system.MonotonicMilliseconds();
  system.Sleep(20);
  int64_t after = system.MonotonicMilliseconds();
  EXPECT_GE(after - before, 20);
}

// The two functions return different numbers, so a lookup that gave the wrong one would show.
class SevenLibrary final : public NotesLibrary {
 public:
  NotesStatus NSFDbSetSpecialNoteID(DbHandle, uint16_t, NoteId) override { return 7; }
  NotesStatus NSFDbFileSummary(DbHandle, uint32_t, MemHandle*) override { return 8; }
};

TEST(PosixSystemApiTest, FindFunctionLooksANameUpInTheLoadedLibrary) {
  PosixSystemApi system;
  SevenLibrary library, other;
  void* found = system.FindFunction(&library, "NSFDbSetSpecialNoteID");
  ASSERT_NE(nullptr, found);
  // The call passes no library, yet it must reach the override of the one it was looked up in.
  // That is why the same name in another library has to give a different pointer.
  EXPECT_EQ(7, reinterpret_cast<SetSpecialNoteIdFunction>(found)(1, 8, 2));
  EXPECT_NE(found, system.FindFunction(&other, "NSFDbSetSpecialNoteID")) << "each library has functions of its own";
  system.SetLastError(0);
  EXPECT_EQ(nullptr, system.FindFunction(&library, "NoSuchFunctionAnywhere"));
  EXPECT_EQ(SystemError::ProcedureNotFound, system.LastError());
  system.SetLastError(0);
  // A null library fails like an unknown name, even for a function that libraries do have.
  EXPECT_EQ(nullptr, system.FindFunction(nullptr, "NSFDbFileSummary"));
  EXPECT_EQ(SystemError::ProcedureNotFound, system.LastError());
}

}  // namespace
