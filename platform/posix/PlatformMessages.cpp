/*
 * Finds the fixed text of an error code in a constant table. The texts are string literals, so a
 * returned pointer stays valid for the whole run and must not be freed.
 */
#include "platform/posix/PlatformMessages.h"

#include "platform/HttpApi.h"

namespace {

struct PlatformMessage {
  uint32_t Code;
  const char* Text;
};

// The order is free, since the lookup scans from the top; were a code listed twice, the first text
// would win. A new entry must carry its own line ending, because MessageText copies table texts as
// they stand.
constexpr PlatformMessage Messages[] = {
    {HttpError::InvalidHandle, "The handle is invalid.\r\n"},
    {HttpError::OutOfMemory, "Not enough memory is available to complete this operation.\r\n"},
    {HttpError::InvalidParameter, "The parameter is incorrect.\r\n"},
    {SystemError::ProcedureNotFound, "The specified procedure could not be found.\r\n"},
    {SystemError::MessageNotFound, "The system cannot find message text for the message number.\r\n"},
    {SystemError::ResourceTypeNotFound, "The specified resource type cannot be found in the program.\r\n"},
    {SystemError::ResourceNameNotFound, "The specified resource name cannot be found in the program.\r\n"},
    {HttpError::Timeout, "The operation timed out\r\n"},
    {HttpError::InvalidUrl, "The URL is invalid\r\n"},
    {HttpError::UnrecognizedScheme, "The URL does not use a recognized protocol\r\n"},
    {HttpError::NameNotResolved, "The server name or address could not be resolved\r\n"},
    {HttpError::OperationCancelled, "The operation was cancelled\r\n"},
    {HttpError::IncorrectHandleState, "The handle is not in the correct state for the requested operation\r\n"},
    {HttpError::CannotConnect, "A connection with the server could not be established\r\n"},
    {HttpError::ConnectionError, "The connection with the server was reset or terminated\r\n"},
    {HttpError::HeaderNotFound, "The requested header could not be found\r\n"},
    {HttpError::InvalidServerResponse, "The server returned an invalid or unrecognized response\r\n"},
    {HttpError::SecureFailure, "A security error occurred while connecting to the server\r\n"},
};

}  // namespace

// A null result is an ordinary answer, not an error: PosixSystemApi::MessageText then tries the
// system's own description of the code.
const char* PlatformMessageText(uint32_t code) {
  for (const PlatformMessage& message : Messages) {
    if (message.Code == code) return message.Text;
  }
  return nullptr;
}
