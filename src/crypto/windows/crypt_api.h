#pragma once

// Owners of the Windows crypto handles, and the provider every RSA operation runs in.

#include <cstddef>
#include <utility>

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

namespace reqlog::crypto {

// Owns one handle and gives it back to the system with `release` when it dies.
template <class Handle, auto release>
class Owned {
public:
    Owned() = default;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle get() const { return handle_; }
    // For a call that hands out a new handle: whatever was held before is released.
    Handle* receive() {
        reset();
        return &handle_;
    }

private:
    void reset() {
        if (handle_ != Handle{}) release(handle_);
        handle_ = Handle{};
    }

    Handle handle_{};
};

inline void releaseProvider(HCRYPTPROV provider) { CryptReleaseContext(provider, 0); }
inline void destroyKey(HCRYPTKEY key) { CryptDestroyKey(key); }
inline void freeLocal(void* memory) { LocalFree(memory); }
inline void closeAlgorithm(BCRYPT_ALG_HANDLE algorithm) { BCryptCloseAlgorithmProvider(algorithm, 0); }
inline void destroyHash(BCRYPT_HASH_HANDLE hash) { BCryptDestroyHash(hash); }

using CryptProvider = Owned<HCRYPTPROV, releaseProvider>;
using CryptKey = Owned<HCRYPTKEY, destroyKey>;
using LocalMemory = Owned<void*, freeLocal>;  // what a CRYPT_*_ALLOC_FLAG call allocated
using AlgorithmProvider = Owned<BCRYPT_ALG_HANDLE, closeAlgorithm>;
using HashObject = Owned<BCRYPT_HASH_HANDLE, destroyHash>;

// Opens a context of the RSA and AES provider that keeps its keys in memory only, so that
// nothing is written to the user's key store. False when the system refuses.
bool acquireProvider(CryptProvider& provider);

// The length of the key's modulus in bytes, or 0 when the provider does not tell it.
std::size_t modulusBytes(HCRYPTKEY key);

}  // namespace reqlog::crypto
