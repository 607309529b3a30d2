#pragma once

// Owners of OpenSSL's key objects, and the padding both directions of RSA use.

#include <memory>

#include <openssl/evp.h>

namespace reqlog::crypto {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Sets OAEP with SHA-1 for the digest and for MGF1 on a context already initialised for
// encryption or decryption. False when OpenSSL refuses.
bool useOaepSha1(EVP_PKEY_CTX* ctx);

}  // namespace reqlog::crypto
