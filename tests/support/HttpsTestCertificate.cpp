/*
 * Has a shell run openssl in a new temporary directory, writing key and certificate to separate
 * files and then appending the certificate to the key's file. The two paths are set only when the
 * whole command succeeds, while the destructor cleans up whenever the directory was made.
 */
#include "tests/support/HttpsTestCertificate.h"

#include <unistd.h>

#include <cstdlib>

HttpsTestCertificate::HttpsTestCertificate() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tls-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return;
  Directory_ = pattern;
  std::string server = Directory_ + "/server.pem";
  std::string certificate = Directory_ + "/certificate.pem";
  std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + server +
                        "' -out '" + certificate + "' >/dev/null 2>&1 && cat '" + certificate + "' >> '" + server +
                        "'";
  if (system(command.c_str()) == 0) {
    ServerPem_ = server;
    CertificatePem_ = certificate;
  }
}

HttpsTestCertificate::~HttpsTestCertificate() {
  if (Directory_.empty()) return;
  unlink((Directory_ + "/server.pem").c_str());
  unlink((Directory_ + "/certificate.pem").c_str());
  rmdir(Directory_.c_str());
}
