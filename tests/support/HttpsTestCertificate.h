// A self-signed certificate for 127.0.0.1 made at run time with the openssl
// tool, for the HTTPS test server (its certificate and key in one PEM file)
// and for a client that is to trust it (the certificate alone).
#pragma once

#include <string>

class HttpsTestCertificate {
 public:
  HttpsTestCertificate();
  ~HttpsTestCertificate();
  HttpsTestCertificate(const HttpsTestCertificate&) = delete;
  HttpsTestCertificate& operator=(const HttpsTestCertificate&) = delete;

  // "" when the certificate could not be made (no openssl tool).
  const std::string& ServerPem() const { return ServerPem_; }
  const std::string& CertificatePem() const { return CertificatePem_; }

 private:
  std::string Directory_;
  std::string ServerPem_;
  std::string CertificatePem_;
};
