// The system's DES services: the one-way password hash of crypt(3) and
// single 8-byte DES blocks in electronic-codebook mode.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

namespace DesCipher {

// crypt's whole answer for the password bytes and the setting, or none when
// crypt fails outright. A setting crypt does not accept gives its failure
// token (a text starting with "*"), which callers must refuse themselves.
std::optional<QByteArray> Crypt(const QByteArray& password, const QByteArray& setting);

inline constexpr int kBlockSize = 8;

// A DES key schedule. The key is the first eight bytes given, padded with
// zero bytes; as DES ignores the lowest bit of every key byte, 56 bits count.
class Key {
public:
    explicit Key(const QByteArray& key);
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Enciphers or deciphers one block of kBlockSize bytes in place.
    void encryptBlock(uint8_t* block) const;
    void decryptBlock(uint8_t* block) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
};

} // namespace DesCipher
