#include "tools/kiv_platform/certificate_maker.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kiv_platform {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;

KeyPtr NewKey() { return KeyPtr(EVP_RSA_gen(2048), EVP_PKEY_free); }

KeyPtr ReadKey(const std::string& path) {
  std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(path.c_str(), "rb"), fclose);
  return KeyPtr(file ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
}

CertPtr ReadCert(const std::string& path) {
  std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(path.c_str(), "rb"), fclose);
  return CertPtr(file ? PEM_read_X509(file.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
}

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(path.c_str(), "wb"), fclose);
  if (!file) return false;
  if (key != nullptr) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ignored);
    return PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  }
  return PEM_write_X509(file.get(), cert) == 1;
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (extension == nullptr) return false;
  bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `commonName`, valid from now for `days`,
// without extensions and not yet signed.
CertPtr NewCert(EVP_PKEY* key, const char* commonName, long days) {
  CertPtr cert(X509_new(), X509_free);
  unsigned char serial[16];
  if (!cert || RAND_bytes(serial, sizeof(serial)) != 1) return CertPtr(nullptr, X509_free);
  serial[0] &= 0x7F;  // a positive serial number
  std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(serial, sizeof(serial), nullptr), BN_free);
  X509_set_version(cert.get(), 2);
  BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get()));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("kiv-platform"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

bool MakeCa(const TlsFiles& files, std::string* error) {
  KeyPtr key = NewKey();
  CertPtr cert = key ? NewCert(key.get(), "kiv-platform local CA", kCaDays) : CertPtr(nullptr, X509_free);
  bool ok = cert && X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) == 1 &&
            AddExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
            AddExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
            AddExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash") &&
            X509_sign(cert.get(), key.get(), EVP_sha256()) > 0 && WritePem(files.caKey, nullptr, key.get()) &&
            WritePem(files.caCert, cert.get(), nullptr);
  if (!ok) *error = "can not make the CA in " + files.caCert;
  return ok;
}

std::string AltNames(const std::vector<std::string>& ipNames) {
  std::string names = "DNS:localhost";
  for (const std::string& ip : ipNames) names += ",IP:" + ip;
  return names;
}

bool MakeServerCert(const TlsFiles& files, X509* ca, EVP_PKEY* caKey, const std::vector<std::string>& ipNames,
                    std::string* error) {
  KeyPtr key = NewKey();
  CertPtr cert = key ? NewCert(key.get(), "localhost", kServerDays) : CertPtr(nullptr, X509_free);
  bool ok = cert && X509_set_issuer_name(cert.get(), X509_get_subject_name(ca)) == 1 &&
            AddExtension(cert.get(), ca, NID_basic_constraints, "critical,CA:FALSE") &&
            AddExtension(cert.get(), ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
            AddExtension(cert.get(), ca, NID_ext_key_usage, "serverAuth") &&
            AddExtension(cert.get(), ca, NID_authority_key_identifier, "keyid") &&
            AddExtension(cert.get(), ca, NID_subject_alt_name, AltNames(ipNames).c_str()) &&
            X509_sign(cert.get(), caKey, EVP_sha256()) > 0 && WritePem(files.serverKey, nullptr, key.get()) &&
            WritePem(files.serverCert, cert.get(), nullptr);
  if (!ok) *error = "can not make the server certificate " + files.serverCert;
  return ok;
}

bool NamesEveryAddress(X509* cert, const std::vector<std::string>& ipNames) {
  for (const std::string& ip : ipNames) {
    if (X509_check_ip_asc(cert, ip.c_str(), 0) != 1) return false;
  }
  return true;
}

// The server certificate and key load, belong together, were signed by the
// CA, are still valid for a day and name every address.
bool ServerCertUsable(const TlsFiles& files, EVP_PKEY* caKey, const std::vector<std::string>& ipNames) {
  CertPtr cert = ReadCert(files.serverCert);
  KeyPtr key = ReadKey(files.serverKey);
  if (!cert || !key || X509_verify(cert.get(), caKey) != 1 || X509_check_private_key(cert.get(), key.get()) != 1) {
    return false;
  }
  time_t tomorrow = time(nullptr) + 24 * 3600;
  return X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) > 0 && NamesEveryAddress(cert.get(), ipNames);
}

}  // namespace

TlsFiles TlsFilesIn(const std::string& dataFolder) {
  return {dataFolder + "/ca.pem", dataFolder + "/ca-key.pem", dataFolder + "/server.pem",
          dataFolder + "/server-key.pem"};
}

bool EnsureTlsFiles(const std::string& dataFolder, const std::vector<std::string>& ipNames, TlsFiles* files,
                    std::string* error) {
  *files = TlsFilesIn(dataFolder);
  CertPtr ca = ReadCert(files->caCert);
  KeyPtr caKey = ReadKey(files->caKey);
  if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
    if (!MakeCa(*files, error)) return false;
    ca = ReadCert(files->caCert);
    caKey = ReadKey(files->caKey);
    if (!ca || !caKey) {
      *error = "the new CA does not read back";
      return false;
    }
  }
  if (ServerCertUsable(*files, caKey.get(), ipNames)) return true;
  return MakeServerCert(*files, ca.get(), caKey.get(), ipNames, error);
}

}  // namespace kiv_platform
