/*
 * Sorts libcurl's result codes into the smaller set of HTTP error codes with one stateless switch.
 * CURLE_OK has no case and would come out as ConnectionError, so a caller has to rule success out
 * first, as CurlTransfer::FinishedError does.
 */
#include "platform/posix/CurlErrors.h"

#include "platform/HttpApi.h"

uint32_t HttpErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return HttpError::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::Timeout;
    // Handshake, certificate and local CA file trouble share one code, so an unreadable CA file
    // looks the same to the caller as a rejected server.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
      return HttpError::SecureFailure;
    case CURLE_URL_MALFORMAT:
      return HttpError::InvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpError::UnrecognizedScheme;
    case CURLE_OUT_OF_MEMORY:
      return HttpError::OutOfMemory;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpError::OperationCancelled;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpError::InvalidServerResponse;
    default:
      // A reset, a cut in the middle of the body, nothing received: the
      // connection ended under the transfer.
      return HttpError::ConnectionError;
  }
}
