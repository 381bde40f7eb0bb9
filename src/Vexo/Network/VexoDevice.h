#pragma once

#include <string>

// What the backend client says about the device: its stable identifier, the
// digest of it that travels as "token_info", and the hardware's name.
class VexoDevice {
public:
    // A stable per-device text: 40 lower-case hexadecimal digits derived
    // from the machine id (never the machine id itself); the configured
    // device identifier when there is one; empty when neither exists.
    static std::string uniqueIdentifier();

    // The device digest of a text: its UTF-8 bytes zero-padded to a multiple
    // of 16, encrypted with AES-128-ECB (no padding) under the configured
    // device digest key, in lower-case hexadecimal. Empty ("nothing") when no
    // key is configured or the encryption fails.
    static std::string uidInfo(const std::string& text);
    // The digest of this device's identifier.
    static std::string uidInfo() { return uidInfo(uniqueIdentifier()); }

    // The hardware's machine name (uname's machine, e.g. "x86_64"), read once.
    static const std::string& machineIdentifier();
    static bool isFirstGeneration();
};
