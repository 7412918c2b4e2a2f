// The shape of the operation lists of NotesApi, HttpApi and SystemApi
// (NOTES_API_OPERATIONS and the others): each entry is
//   X(failure, result, name, (parameters), (arguments))
// and every class that implements or wraps a whole interface is generated
// from its list, so an operation is added in one place. failure says how a
// wrapper fails the call without reaching the implementation:
//   Status  the code is the status returned (NotesApi)
//   Value   0, false or nullptr is returned (NotesApi)
//   Error   the code becomes the last error and 0, false or nullptr is returned
//   Code    the code is the result (SystemApi::LastError)
//   Expect  false, and the client holds no list (HttpApi::ExpectRequests)
//   Void    the call is skipped
#pragma once

// An operation as an interface's pure virtual function, and as an override.
#define PLATFORM_PURE(failure, result, name, parameters, arguments) virtual result name parameters = 0;
#define PLATFORM_OVERRIDE(failure, result, name, parameters, arguments) result name parameters override;
// An operation's name as an enumerator, and as a string.
#define PLATFORM_ENUMERATOR(failure, result, name, parameters, arguments) name,
#define PLATFORM_NAME(failure, result, name, parameters, arguments) #name,
