/*
 * Makes a self-signed certificate for the given DNS names and IP addresses. It uses a fresh P-256
 * key and names the first DNS name (or localhost) as both subject and issuer. A subjectAltName
 * lists every name and address, the certificate is signed with SHA-256, and the certificate and
 * key are returned as PEM. OpenSSL objects sit in unique_ptrs with their free functions, so a
 * throw from Require at any step releases what was made so far.
 */
#include "deployment/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace deployment {
namespace {

// Binds the OpenSSL free function at compile time, so the unique_ptr aliases below need no deleter
// argument.
template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
    void operator()(T* object) const { Free(object); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

void Require(bool ok, const char* step)
{
    if (!ok) {
        throw std::runtime_error(std::string("making the TLS certificate failed at ") + step);
    }
}

// Runs a PEM writer into a memory BIO and copies out what it holds; a writer not returning 1
// throws.
std::string ToPem(const std::function<int(BIO*)>& write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    Require(bio && write(bio.get()) == 1, "PEM output");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// Builds the OpenSSL text form of subjectAltName, e.g. DNS names a and b with one address give
// "DNS:a,DNS:b,IP:<address>"; with no names and no addresses the text is empty.
std::string SubjectAltNames(const std::vector<std::string>& dnsNames, const std::vector<std::string>& addresses)
{
    std::string names;
    for (const auto& name : dnsNames) {
        names += (names.empty() ? "DNS:" : ",DNS:") + name;
    }
    for (const auto& address : addresses) {
        names += (names.empty() ? "IP:" : ",IP:") + address;
    }
    return names;
}

}  // namespace

SelfSignedCertificate SelfSignedCertificate::Make(const std::vector<std::string>& dnsNames,
                                                  const std::vector<std::string>& addresses)
{
    KeyPtr key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key generation");

    CertificatePtr certificate(X509_new());
    Require(certificate != nullptr, "certificate allocation");
    // The value 2 stands for X.509 version 3, which the subjectAltName extension requires.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // The certificate is valid from a day back to a year ahead, so a client whose clock is
    // slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());

    X509_NAME* name = X509_get_subject_name(certificate.get());
    const std::string commonName = dnsNames.empty() ? "localhost" : dnsNames.front();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // Issuer equals subject because the certificate is signed with its own key.
    X509_set_issuer_name(certificate.get(), name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // This certificate is both issuer and subject for the extension context; no request or CRL is
    // involved.
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    ExtensionPtr altNames(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, SubjectAltNames(dnsNames, addresses).c_str()));
    Require(altNames != nullptr && X509_add_ext(certificate.get(), altNames.get(), -1) == 1, "subject names");
    Require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signing");

    SelfSignedCertificate result;
    result.certificatePem = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    result.privateKeyPem = ToPem(
        [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return result;
}

}  // namespace deployment
