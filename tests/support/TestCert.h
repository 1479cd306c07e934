// A throw-away certificate authority and a server certificate it signed, for https tests on
// 127.0.0.1: the server certificate names IP 127.0.0.1 and DNS localhost. Files are PEM.
// Suites that use it link OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// makeTestCert() fills in the paths only after both certificates are signed; if it fails before
// that, they keep their old values.
struct TestCert {
  std::filesystem::path caFile;    // the authority's certificate: what a client trusts
  std::filesystem::path certFile;  // the server's certificate
  std::filesystem::path keyFile;   // the server's private key
};

namespace certdetail {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// The value uses OpenSSL's configuration syntax. The issuer is passed along because an authority
// key identifier is taken from the issuer's certificate; for a self-signed one, cert and issuer
// are the same.
inline bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so this one must be freed whether or not the call succeeded.
  X509_EXTENSION_free(ext);
  return ok;
}

// The result has no issuer, extensions or signature yet. The caller adds them in that order,
// signing last because the signature covers everything else.
inline Cert makeCert(EVP_PKEY* key, const char* commonName, long serial) {
  Cert cert(X509_new(), X509_free);
  // The field counts from zero: 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, so a clock slightly behind doesn't reject it, until seven days from
  // now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

// A non-null cert is written and key is ignored; a null cert selects the key, which is stored
// without a passphrase.
inline bool writePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = cert ? PEM_write_X509(f, cert) == 1
                 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closing comes first so that it happens even after a failed write. Its result counts too, as
  // buffered data may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace certdetail

// Writes ca.pem, cert.pem and key.pem into dir; false when any step fails.
inline bool makeTestCert(const std::filesystem::path& dir, TestCert& out) {
  using namespace certdetail;
  Key caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!caKey || !key) return false;

  Cert ca = makeCert(caKey.get(), "gameshell test CA", 1);
  // Issuer and subject are the same name: this certificate signs itself. Its subject key
  // identifier must be in place before the server certificate asks for it through "keyid:always".
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  if (!addExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !addExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
    return false;

  Cert cert = makeCert(key.get(), "127.0.0.1", 2);
  // The issuer name must equal the authority's subject for a client to link the two, and the
  // signature below is made with the authority's key, not the server's own.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  if (!addExt(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !addExt(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
      !addExt(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !addExt(cert.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !addExt(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      X509_sign(cert.get(), caKey.get(), EVP_sha256()) == 0)
    return false;

  out.caFile = dir / "ca.pem";
  out.certFile = dir / "cert.pem";
  out.keyFile = dir / "key.pem";
  // Writing stops at the first failure, so earlier files may remain in dir.
  return writePem(out.caFile, ca.get(), nullptr) && writePem(out.certFile, cert.get(), nullptr) &&
         writePem(out.keyFile, nullptr, key.get());
}

}  // namespace testsupport
