#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace zanfo {

// The one home of every key and every byte of plain text: storage of a size
// fixed when it is made, in whole pages of its own that are kept out of core
// dumps, and wiped whole when it goes. No owner counts what it used: every
// page that was ever written is overwritten before it is given back (a page
// never touched holds nothing, and is not touched to be wiped).
class SecretBytes {
public:
    SecretBytes() = default;
    // `size` bytes, all zero. Raises std::bad_alloc.
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<std::uint8_t> span() { return {bytes_, size_}; }
    std::span<const std::uint8_t> span() const { return {bytes_, size_}; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

    // Wipes every byte that can hold anything, keeping the storage.
    void Wipe();
    // Wipes it and gives it back now; it is empty after.
    void Release();
    void Swap(SecretBytes& other) noexcept;

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Keeps this process's secrets out of the reach of dumps and debuggers of
// the same user: the process is made undumpable and secret storage is marked
// to be left out of any dump. With `forDebugging` (the user asked for core
// dumps), neither: dumps then hold everything. Called once, first thing.
void GuardSecrets(bool forDebugging);

// GuardSecrets, for debugging when the environment says ZANFO_CORE_DUMPS=1.
void GuardSecretsUnlessDebugging();

// Whether GuardSecrets has made the process undumpable.
bool SecretsGuarded();

}  // namespace zanfo
