#include "DesCipher.h"

#include <crypt.h>
#include <nettle/des.h>

#include <algorithm>
#include <cstring>

namespace DesCipher {

std::optional<QByteArray> Crypt(const QByteArray& password, const QByteArray& setting) {
    // crypt_data is large and holds the password's traces after the call:
    // keep it off the stack, start it zeroed as crypt_r asks, and clear it
    // again before it is freed.
    const auto data = std::make_unique<crypt_data>();
    const char* const hash = crypt_r(password.constData(), setting.constData(), data.get());
    std::optional<QByteArray> result;
    if (hash)
        result = QByteArray(hash);
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

struct Key::Schedule {
    des_ctx context;
};

Key::Key(const QByteArray& key) : m_schedule(std::make_unique<Schedule>()) {
    uint8_t bytes[DES_KEY_SIZE] = {};
    std::memcpy(bytes, key.constData(), size_t(std::min<qsizetype>(key.size(), DES_KEY_SIZE)));
    // des_set_key answers 0 for the few weak keys (the all-zero key of an
    // empty password among them) but fills the schedule all the same; the
    // cipher must work with them like any other key.
    des_set_key(&m_schedule->context, bytes);
    explicit_bzero(bytes, sizeof bytes);
}

Key::~Key() {
    explicit_bzero(&m_schedule->context, sizeof m_schedule->context);
}

void Key::encryptBlock(uint8_t* block) const {
    des_encrypt(&m_schedule->context, kBlockSize, block, block);
}

void Key::decryptBlock(uint8_t* block) const {
    des_decrypt(&m_schedule->context, kBlockSize, block, block);
}

} // namespace DesCipher
