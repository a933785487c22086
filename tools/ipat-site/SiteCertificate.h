#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1, made in
// memory when the fake site starts. The authority's PEM is what a client trusts.
#include <QByteArray>
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

class TSiteCertificate {
public:
    // Makes a new authority and a server certificate (throws std::runtime_error).
    TSiteCertificate();
    ~TSiteCertificate();
    TSiteCertificate(const TSiteCertificate &) = delete;
    TSiteCertificate &operator=(const TSiteCertificate &) = delete;

    QByteArray CaPem() const { return caPem_; }
    X509 *ServerCert() const { return serverCert_; }
    EVP_PKEY *ServerKey() const { return serverKey_; }

private:
    X509 *caCert_ = nullptr;
    EVP_PKEY *caKey_ = nullptr;
    X509 *serverCert_ = nullptr;
    EVP_PKEY *serverKey_ = nullptr;
    QByteArray caPem_;
};
