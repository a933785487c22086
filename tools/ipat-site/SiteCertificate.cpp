/*
 * Makes a self-signed authority and a server certificate signed by it, using OpenSSL, and keeps
 * the authority's certificate as PEM text. The constructor must build the authority first, because
 * the server certificate takes its issuer name, key identifier and signature from it. The object
 * owns both keys and both certificates until it is destroyed, so pointers from its accessors must
 * not outlive it.
 */
#include "tools/ipat-site/SiteCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

EVP_PKEY *NewKey() {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("cannot make a key");
    return key;
}

// The context links the certificate and its issuer, which "hash" and "keyid" need to work out
// their values. X509_add_ext stores a copy, so the extension is freed here.
void AddExt(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509 *NewCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool ca) {
    X509 *cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial within 16 bytes when encoded, since DER would put a
    // zero byte before a first byte such as 0xFF.
    serial[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Starting an hour in the past tolerates a client clock that runs slightly behind; the
    // certificate ends seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    // Without an issuer the certificate stands as its own, which makes the authority self-signed.
    X509 *iss = issuer ? issuer : cert;
    if (ca) {
        AddExt(cert, iss, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(cert, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
        // Derived from the public key, so the key must be set before this; the server
        // certificate's "keyid" later copies this value.
        AddExt(cert, iss, NID_subject_key_identifier, "hash");
    } else {
        AddExt(cert, iss, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(cert, iss, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExt(cert, iss, NID_ext_key_usage, "serverAuth");
        // Clients that connect by IP address match it against this entry rather than the common
        // name.
        AddExt(cert, iss, NID_subject_alt_name, "IP:127.0.0.1");
        AddExt(cert, iss, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256())) {
        X509_free(cert);
        throw std::runtime_error("cannot sign a certificate");
    }
    return cert;
}

} // namespace

TSiteCertificate::TSiteCertificate() {
    caKey_ = NewKey();
    caCert_ = NewCert(caKey_, "IPAT test authority", nullptr, nullptr, true);
    serverKey_ = NewKey();
    serverCert_ = NewCert(serverKey_, "127.0.0.1", caCert_, caKey_, false);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, caCert_);
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the bytes are copied before it is freed.
    caPem_ = QByteArray(data, static_cast<qsizetype>(len));
    BIO_free(bio);
}

TSiteCertificate::~TSiteCertificate() {
    X509_free(serverCert_);
    EVP_PKEY_free(serverKey_);
    X509_free(caCert_);
    EVP_PKEY_free(caKey_);
}
