#pragma once
// The TLS identity of kiv-platform: a certificate authority of its own and a
// server certificate it signs, made with OpenSSL on the first start in the
// data folder and reused on later starts. "<data>/ca.pem" is what the
// installer trusts; the server certificate names every bind address and
// "localhost".
#include <string>
#include <vector>

namespace kiv_platform {

struct TlsFiles {
  std::string caCert;      // <data>/ca.pem
  std::string caKey;       // <data>/ca-key.pem
  std::string serverCert;  // <data>/server.pem
  std::string serverKey;   // <data>/server-key.pem
};

TlsFiles TlsFilesIn(const std::string& dataFolder);

// Reuses the CA when both of its files load; otherwise makes a new one
// (and a new server certificate). Reuses the server certificate when it
// loads, was signed by the CA and names every address of `ipNames`;
// otherwise makes a new one. False, with `error`, when a file can not be
// made. Key files are readable by their owner only.
bool EnsureTlsFiles(const std::string& dataFolder, const std::vector<std::string>& ipNames, TlsFiles* files,
                    std::string* error);

}  // namespace kiv_platform
