/*
 * Supplies a stable identifier for the device, an encrypted digest of a text, and the hardware
 * name reported by the system. The identifier comes from the settings if one is given there and
 * otherwise from the machine id; by default it is also the text that uidInfo encrypts. The
 * configured values are read at each call, while the derived identifier and the hardware facts are
 * worked out once and kept for the life of the process.
 */
#include "Vexo/Network/VexoDevice.h"

#include <fstream>

#include <sys/utsname.h>

#include "Platform/Crypto.h"
#include "Vexo/Network/VexoAppSettings.h"

namespace {

std::string lowerHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // Made unsigned first, because a plain char may be negative and would then index outside
        // the digit table. 0xAF gives "af".
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// A file that is missing or cannot be read gives an empty line, which sends uniqueIdentifier on to
// its next source.
std::string firstLineOf(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::string VexoDevice::uniqueIdentifier()
{
    const std::string& configured = VexoAppSettings::values().deviceIdentifier;
    if (!configured.empty()) return configured;
    // Worked out on first need and then kept, even when the result is empty.
    static const std::string derived = [] {
        std::string machineId = firstLineOf("/etc/machine-id");
        if (machineId.empty()) machineId = firstLineOf("/var/lib/dbus/machine-id");
        if (machineId.empty()) return std::string();
        // Keyed by the machine id, so the id itself never leaves the machine
        // and other programs' identifiers cannot be matched with ours.
        return lowerHex(Platform::Crypto::hmacSha1(machineId, VexoAppSettings::kApplicationIdentifier));
    }();
    return derived;
}

std::string VexoDevice::uidInfo(const std::string& text)
{
    const std::string& key = VexoAppSettings::values().deviceDigestKey;
    // AES-128 takes a key of exactly 16 bytes.
    if (key.size() != 16) return std::string();
    std::string padded = text;
    // Rounds up to whole blocks: 40 characters give 55 / 16 = 3 blocks, so 48 bytes and 96 digits.
    // A text of exactly 16 bytes gains no extra block, and an empty one stays empty.
    padded.resize((text.size() + 15) / 16 * 16, '\0');
    std::string encrypted;
    if (!Platform::Crypto::aes128EcbEncrypt(key, padded, encrypted)) return std::string();
    return lowerHex(encrypted);
}

const std::string& VexoDevice::machineIdentifier()
{
    static const std::string machine = [] {
        struct utsname names {};
        // The name is copied into a string because the structure ends with this function; a failed
        // uname gives an empty name.
        return uname(&names) == 0 ? std::string(names.machine) : std::string();
    }();
    return machine;
}

bool VexoDevice::isFirstGeneration()
{
    static const bool first = [] {
        const std::string& m = machineIdentifier();
        return m == "iPhone1,1" || m == "iPhone1,2" || m == "iPod1,1";
    }();
    return first;
}
