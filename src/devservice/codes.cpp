/*
 * Makes the random tokens, user codes and passwords, and brings typed codes and tokens into the
 * form they are compared in. The randomness comes from the operating system's generator, so no
 * seed can repeat a value.
 */
#include "devservice/codes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cctype>
#include <string_view>

namespace devservice {
namespace {

std::string randomFrom(std::string_view alphabet, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        // bounded(n) gives 0 to n - 1, so the alphabet must not be empty.
        out += alphabet[QRandomGenerator::system()->bounded(static_cast<quint32>(alphabet.size()))];
    }
    return out;
}

constexpr std::string_view kUserCodeLetters = "BCDFGHJKLMNPQRSTVWXZ";

}  // namespace

std::string randomToken(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Three bytes become four characters: 32 bytes give 43, once the single "=" is dropped.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

std::string randomUserCode() {
    return randomFrom(kUserCodeLetters, 4) + "-" + randomFrom(kUserCodeLetters, 4);
}

std::string randomPassword(int length) {
    // I, O, l, 0 and 1 are left out, as they are easily mistaken for each other.
    return randomFrom("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789", length);
}

std::string normalizeUserCode(const std::string& typed) {
    std::string letters;
    for (const unsigned char c : typed) {
        if (std::isalnum(c)) letters += static_cast<char>(std::toupper(c));
    }
    // "bcdf ghjk" becomes "BCDF-GHJK". With any other number of characters no hyphen goes in, so
    // the result equals no code from randomUserCode.
    if (letters.size() == 8) letters.insert(4, "-");
    return letters;
}

std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

}  // namespace devservice
